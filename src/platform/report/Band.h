#pragma once
#include "Elements.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace report {

class Group;
class Report;

enum class BandKind {
    Header,         // top of every page
    Title,          // once, under the header of the first page
    GroupHeader,    // before the first row of each group
    Detail,         // once per row
    GroupFooter,    // after the last row of each group
    PageSummary,    // closes the body of every page, after its last detail or group band
    Footer,         // bottom of every page
    Summary,        // once, after the last row
};

// A horizontal strip of the page holding elements. Its height is in millimetres; it
// grows when a stretching memo needs more room. The page footer and the page summary
// keep their height (room for them is kept free on every page): their memos print what fits.
class Band {
public:
    Band(Report *report, BandKind kind, const QString &name, Group *group = nullptr);
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    BandKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Report *report() const { return m_report; }
    Group *group() const { return m_group; }   // group bands only

    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    // Page summary only: sit directly above the page footer instead of right after the
    // page's last band.
    bool alignToBottom() const { return m_alignToBottom; }
    void setAlignToBottom(bool on) { m_alignToBottom = on; }

    // Body bands: when the band turns out to open a new page, its handler runs again with
    // the same row (Report::atPageTop then true) and the band is laid out anew. The
    // handler must then give the same result for the same row but for what atPageTop
    // changes. Off: the band prints as first prepared.
    bool preparesAgainAtPageTop() const { return m_preparesAgainAtPageTop; }
    void setPreparesAgainAtPageTop(bool on) { m_preparesAgainAtPageTop = on; }

    // Runs every time the band is about to print, with the current row of the data
    // (for a group footer: the group's last row). It may hide or show elements and the
    // band itself and change texts and pictures; visibility is read after it returns.
    std::function<void(Band &)> beforePrint;

    // Creates an element owned by the band.
    template <class T>
    T &add(const QString &name)
    {
        auto element = std::make_unique<T>(this, name);
        T &ref = *element;
        m_elements.push_back(std::move(element));
        m_found.clear();
        return ref;
    }

    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }
    Element *find(const QString &name) const;   // case-insensitive; nullptr when none

private:
    Report *m_report;
    BandKind m_kind;
    QString m_name;
    Group *m_group;
    double m_height = 0;
    bool m_visible = true;
    bool m_alignToBottom = false;
    bool m_preparesAgainAtPageTop = false;
    std::vector<std::unique_ptr<Element>> m_elements;
    // Names as callers spell them -> element (nullptr: none): handlers look the same
    // names up for every row.
    mutable QHash<QString, Element *> m_found;
};

// Rows with the same value of the break field (and of every outer group's) form a
// group, with a header band before its first row and a footer band after its last.
// A group kept together moves to the next page when it does not fit the rest of the
// current one but fits a page of its own.
class Group {
public:
    Group(Report *report, const QString &name, const QString &breakField);
    const QString &name() const { return m_name; }
    const QString &breakField() const { return m_breakField; }
    void setBreakField(const QString &field) { m_breakField = field; }
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool on) { m_keepTogether = on; }
    // Each group starts on a new page.
    bool newPage() const { return m_newPage; }
    void setNewPage(bool on) { m_newPage = on; }
    // The footer never starts a page alone: when it does not fit under the group's last
    // row, that row moves to the next page with it.
    bool keepFooterWithLastRow() const { return m_keepFooterWithLastRow; }
    void setKeepFooterWithLastRow(bool on) { m_keepFooterWithLastRow = on; }

    // Text of the group's outline entry, from its first row; unset: the break field's value.
    std::function<QString(const DataPipeline &)> outlineText;

    Band &header() { return m_header; }
    Band &footer() { return m_footer; }

private:
    QString m_name;
    QString m_breakField;
    bool m_keepTogether = false;
    bool m_newPage = false;
    bool m_keepFooterWithLastRow = false;
    Band m_header;
    Band m_footer;
};

} // namespace report
