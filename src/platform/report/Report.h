#pragma once
#include "Band.h"
#include "PageSetup.h"
#include "PdfMetadata.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace report {

class DataPipeline;
class PageSink;
class Viewer;

enum class DeviceType { Screen, Printer, PdfFile };

// A banded report: page setup, bands, groups, a data pipeline and event handlers.
// Generation (generate) walks the pipeline once per pass and hands finished pages to a
// sink; print sends them to the report's device.
class Report {
public:
    explicit Report(const QString &name = QString());
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    const QString &name() const { return m_name; }

    PageSetup &pageSetup() { return m_pageSetup; }
    const PageSetup &pageSetup() const { return m_pageSetup; }

    // The data the detail band prints, once per row (not owned). Without one the
    // detail band prints once.
    DataPipeline *dataPipeline() const { return m_pipeline; }
    void setDataPipeline(DataPipeline *pipeline) { m_pipeline = pipeline; }

    // Bands other than the detail band (which every report has) are added; adding a
    // kind that exists returns the existing band renamed and resized.
    Band &addBand(BandKind kind, const QString &name, double heightMm);
    Band *band(BandKind kind) const;   // nullptr when the report has none of that kind
    Band &detail() { return *m_detail; }
    // Groups nest in the order they are added (the first is the outermost).
    Group &addGroup(const QString &name, const QString &breakField);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    // Lookup by name over every band, case-insensitive; nullptr when none.
    Element *findElement(const QString &name) const;
    template <class T>
    T *find(const QString &name) const { return dynamic_cast<T *>(findElement(name)); }
    Band *findBand(const QString &name) const;
    std::vector<Band *> allBands() const;

    // Two passes give the page count to system variables; a report holding a page-count
    // variable is generated in two passes whatever this says.
    int passes() const { return m_passes; }
    void setPasses(int passes) { m_passes = passes == 2 ? 2 : 1; }
    bool usesTwoPasses() const;

    // Outline entries (one per page and per group) in the generated pages.
    bool outlineEnabled() const { return m_outline; }
    void setOutlineEnabled(bool on) { m_outline = on; }

    // Output settings read by print().
    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }
    // "Screen", "Printer" or "PDFFile" (case-insensitive); throws report::Error otherwise.
    void setDeviceType(const QString &name);
    const QString &documentName() const { return m_documentName; }
    void setDocumentName(const QString &name) { m_documentName = name; }
    // What a PDF file of the report calls itself (a viewer's title bar): the title when
    // set (the report's own title with its filters), otherwise the document name.
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QString &pdfTitle() const { return m_title.isEmpty() ? m_documentName : m_title; }
    // Target of the "PDFFile" device.
    const QString &textFileName() const { return m_textFileName; }
    void setTextFileName(const QString &path) { m_textFileName = path; }
    // What a PDF file of the report says about itself besides its title (its metadata).
    const DocumentProperties &documentProperties() const { return m_documentProperties; }
    void setDocumentProperties(const DocumentProperties &p) { m_documentProperties = p; }
    // Asked for those properties when a PDF file of the report begins, in place of
    // documentProperties() (a run's fingerprint, read only when a file is written).
    using PropertiesSource = std::function<DocumentProperties()>;
    void setDocumentPropertiesSource(PropertiesSource source) { m_propertiesSource = std::move(source); }
    DocumentProperties pdfDocumentProperties() const
    {
        return m_propertiesSource ? m_propertiesSource() : m_documentProperties;
    }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setShowPrintDialog(bool on) { m_showPrintDialog = on; }
    // Whether the print dialog offers printing to a file.
    bool allowPrintToFile() const { return m_allowPrintToFile; }
    void setAllowPrintToFile(bool on) { m_allowPrintToFile = on; }

    // Events. beforePrint runs once each time the report starts generating, before any
    // data is read; afterPrint once after the last page. Band events are on the bands.
    std::function<void(Report &)> beforePrint;
    std::function<void(Report &)> afterPrint;
    // Called as a print (on paper or to a file) has sent each page, with the pages sent so
    // far: a window shows how far the print got.
    std::function<void(int pagesPrinted)> pagePrinted;

    // Generates every page into `sink`. Errors (of the data, of a handler) propagate.
    void generate(PageSink &sink);
    // Sends the report to its device: the viewer showing it (Screen), the printer with
    // the print dialog when on (Printer), or the file textFileName (PDFFile). Returns
    // false when the user cancelled the print dialog.
    bool print(QWidget *parent = nullptr);

    // State while generating, for handlers.
    int pass() const { return m_pass; }                  // 1 or 2
    int pageNumber() const { return m_pageNumber; }      // page being filled
    int pageCount() const { return m_pageCount; }        // in the second pass; 0 before
    // While a body band's handler runs: whether the band will be the first of the body on
    // its page (a row that continues a group there may repeat what the group is). For the
    // bands of a group kept together it tells the page being filled when they were laid out.
    bool atPageTop() const { return m_atPageTop; }
    const QDateTime &printDateTime() const { return m_printDateTime; }

    // The viewer that shows this report (set by Viewer::setReport).
    Viewer *viewer() const { return m_viewer; }
    void setViewer(Viewer *viewer) { m_viewer = viewer; }

private:
    friend class Generator;
    QString m_name;
    PageSetup m_pageSetup;
    DataPipeline *m_pipeline = nullptr;
    std::vector<std::unique_ptr<Band>> m_bands;   // every band except group bands
    Band *m_detail = nullptr;
    std::vector<std::unique_ptr<Group>> m_groups;
    int m_passes = 1;
    bool m_outline = true;
    DeviceType m_deviceType = DeviceType::Screen;
    QString m_documentName = QStringLiteral("Report");
    QString m_title;
    QString m_textFileName;
    DocumentProperties m_documentProperties;
    PropertiesSource m_propertiesSource;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = false;
    int m_pass = 0;
    int m_pageNumber = 0;
    int m_pageCount = 0;
    bool m_atPageTop = false;
    QDateTime m_printDateTime;
    Viewer *m_viewer = nullptr;
};

} // namespace report
