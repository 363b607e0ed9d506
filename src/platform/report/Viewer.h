#pragma once
#include "Page.h"
#include "PageStore.h"
#include "PageText.h"
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <vector>

namespace report {

class Report;

// The Screen device: shows the pages of a report one at a time, with page navigation,
// zoom and a status text. It has no window of its own; a preview window embeds it.
// Generated pages are kept by the viewer in a page store (a temporary file, so a report
// of thousands of pages does not fill the memory), so paging never re-reads the data;
// printing generates the report again for the printer.
class Viewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    Report *report() const { return m_report; }
    // Shows `report` from now on (its Screen device); drops the pages shown before.
    void setReport(Report *report);
    // The report generates its pages into the viewer. Page 1 shows as soon as it is laid
    // out; the window handles its events about every 50 ms meanwhile (paging, zoom,
    // search and the panes work on the pages there are; the status says the pages are
    // still being counted), inside the caller's db::CancellableWork or one of its own.
    // Errors and a cancel (db::Cancelled) propagate and leave no pages. While it runs,
    // generate, setReport, setPages and print are refused (report::Error).
    void generate();
    bool generating() const { return m_generating; }
    // Shows pages generated elsewhere.
    void setPages(PageStore pages);
    // The pages shown: while the report is generated, those published at the last pause,
    // which the outline and the thumbnails show too (the status counts every page laid out).
    int pageCount() const { return m_published; }
    // A page by its 1-based number (read back from the store).
    Page page(int pageNo) const { return m_pages.page(pageNo - 1); }
    // Outline entries of every page, in order.
    const std::vector<OutlineEntry> &outline() const { return m_pages.outline(); }
    // Page `pageNo` drawn `width` pixels wide on the page colour (a thumbnail).
    QImage thumbnail(int pageNo, int width) const;

    // Text search over every page (case-insensitive). find counts the hits and shows the
    // first one on the shown page or after it (wrapping round); the next and previous hits
    // wrap round too. The hits of the shown page are highlighted, the current one apart.
    int find(const QString &text, SearchMatch match = SearchMatch::Anywhere);
    SearchMatch searchMatch() const { return m_match; }
    void findNext();
    void findPrevious();
    void clearSearch();
    const QString &searchText() const { return m_hits.needle(); }
    int hitCount() const { return m_hits.total(); }
    int currentHit() const { return m_hit; }   // 1-based; 0 without hits
    int hitPage(int n) const { return m_hits.pageOf(n); }
    // Boxes of the hits on the shown page (layout units), in order.
    const std::vector<QRectF> &hitBoxes() const;

    // 1-based number of the page shown; 0 without pages.
    int absolutePageNo() const { return m_pages.isEmpty() ? 0 : m_current + 1; }
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Numbers beyond the pages go to the first or last page.
    void gotoPage(int pageNo);

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    // Percent of the page's real size on screen; selects the Percentage setting.
    int zoomPercentage() const { return m_zoomPercentage; }
    void setZoomPercentage(int percent);
    // Screen pixels per layout unit at the current zoom.
    double scale() const;

    QString statusText() const { return m_status; }

    // Prints the report on a printer (the report's print dialog and settings apply).
    bool print();

    int deadSpace() const { return m_deadSpace; }
    void setDeadSpace(int pixels);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &c);
    QColor pageColor() const { return m_pageColor; }
    void setPageColor(const QColor &c);

    // Rectangle of the shown page in viewport coordinates.
    QRect pageRect() const;

signals:
    void pageChanged(int pageNo);
    void statusChanged(const QString &text);
    // A new set of pages is shown (page 1 of a generation, or pages set).
    void pagesChanged();
    // Pages from `from` (0-based) on joined the shown set while the report generates.
    void pagesAdded(int from);
    // The search text, its hits or the current hit changed.
    void searchChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ViewerSink;
    void showPage(int index);
    void showPages(PageStore pages, PageTextIndex text);
    void publishPages();
    void showNewSet();
    void refuseWhileGenerating() const;
    void updateScrollBars();
    void setStatus(const QString &text);
    QSize pageSizePixels() const;
    void updateStatus();
    void showHit();
    void scrollToBox(const QRectF &box);

    Report *m_report = nullptr;
    PageStore m_pages;
    bool m_generating = false;
    int m_published = 0;   // pages the panes were told of
    int m_current = 0;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercentage = 100;
    int m_deadSpace = 30;
    QColor m_background;
    QColor m_pageColor;
    QString m_status;
    PageTextIndex m_text;
    SearchHits m_hits;
    SearchMatch m_match = SearchMatch::Anywhere;
    int m_hit = 0;
    mutable std::vector<QRectF> m_hitBoxes;   // of page m_hitBoxesPage
    mutable int m_hitBoxesPage = -1;
    QImage m_cache;   // the shown page at the current zoom, drawn from the store
    int m_cachePage = -1;
    double m_cacheScale = 0;
};

// A page number as the module writes it (the thousands grouped: "2.015").
QString pageNumberText(int pageNo);

} // namespace report
