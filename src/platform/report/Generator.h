#pragma once
#include "BandLayout.h"
#include "Page.h"
#include <optional>
#include <vector>

namespace report {

class Band;
class Group;
class Report;

// One pass over the data: bands are laid out as rows arrive and placed on pages, which
// go to the sink (none in a counting pass) as soon as they are finished. Only the page
// being filled is held, plus the bands of a group kept together (at most a page's worth).
class Generator {
public:
    Generator(Report &report, int pageCount, PageSink *sink);
    // Returns the number of pages.
    int run();

private:
    void openPage();
    void closePage();
    void closeBody();
    void startGroup(size_t index);
    void endGroup(size_t index);
    bool prepare(Band &band);   // runs the band's handler; true when it prints
    // Prepares and lays out a body band; nothing when it does not print.
    std::optional<LaidOutBand> layoutBody(Band &band);
    bool breaksBefore(double height) const;
    void emitBody(Band &band);
    // A row that ends groups keeping their footer with it: the row and the footers go on
    // one page.
    void emitLastRow(const std::vector<bool> &ends);
    bool keepsFooterWithRow(const std::vector<bool> &ends) const;
    void place(LaidOutBand &&band, bool body);
    void put(LaidOutBand &band);
    void flushKept();
    bool pageHasContent() const { return m_y > m_bodyTop + 1e-6; }

    Report &m_report;
    int m_pageCount;
    PageSink *m_sink;
    LayoutContext m_context;
    std::vector<Group *> m_groups;
    std::vector<int> m_breakColumns;

    Page m_page;
    size_t m_itemsOfLastPage = 0;
    int m_pageNumber = 0;
    double m_pageTop = 0, m_pageBottom = 0;   // printable area
    double m_footerHeight = 0, m_pageSummaryHeight = 0;
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    double m_pageCapacity = 0;   // body height of a page without the title
    bool m_bodyPlaced = false;
    bool m_pageSummaryDone = false;

    std::vector<OutlineEntry> m_pendingOutline;
    // The outermost group: between its start and the end of its footer; the page its
    // outline entry went to (0 until placed).
    bool m_outerGroupOpen = false;
    int m_outerGroupPage = 0;
    const Group *m_keptGroup = nullptr;
    std::vector<LaidOutBand> m_kept;
    double m_keptHeight = 0;
};

} // namespace report
