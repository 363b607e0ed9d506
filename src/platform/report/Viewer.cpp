/*
 * Shows a report one page at a time in a scrolling area, from a store that may still be filling.
 * generate() runs the report into a sink that appends pages and their text, and publishPages()
 * makes them visible in batches, announcing either a new set or an addition; setPages() replaces
 * the whole set at once. Navigation goes through showPage(), which clamps the index and asks for a
 * repaint. Painting reuses the last rendered page while page, scale and page colour stay the same,
 * and lays the search hits over it. m_current counts from 0, page numbers and hits from 1.
 */
#include "Viewer.h"
#include "platform/db/FormatSettings.h"
#include "Error.h"
#include "platform/db/CancellableWork.h"
#include <QCoreApplication>
#include "PageRenderer.h"
#include "PrinterDevice.h"
#include "Report.h"
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace report {

// Takes the pages of a generation into the viewer as they come: page 1 is shown at once,
// the others join the shown set at every pause of the work (about every 50 ms), where the
// window handles its events; a cancel asked meanwhile stops the generation there.
class ViewerSink : public PageSink {
public:
    explicit ViewerSink(Viewer &viewer) : m_viewer(viewer) {}
    void counted(int pageNumber) override
    {
        if (db::CancellableWork::msUntilPause() == 0)
            m_viewer.setStatus(QStringLiteral("Contando as páginas: %1...").arg(pageNumberText(pageNumber)));
        db::CancellableWork::checkCancel();
    }
    void page(Page &&page) override
    {
        // Store and text index grow together, so an index means the same page in both.
        m_viewer.m_pages.append(page);
        m_viewer.m_text.append(page);
        const bool first = m_viewer.m_pages.count() == 1;
        if (first || db::CancellableWork::msUntilPause() == 0)
            m_viewer.publishPages();
        else
            m_viewer.updateStatus();   // the count so far
        db::CancellableWork::checkCancel(first);
    }

private:
    Viewer &m_viewer;
};

Viewer::Viewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    m_background = palette().color(QPalette::Dark);
    m_pageColor = palette().color(QPalette::Base);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

Viewer::~Viewer()
{
    if (m_report && m_report->viewer() == this)
        m_report->setViewer(nullptr);
}

// Events are handled while generate() is still on the stack, so a user action can call back into
// this object. The methods that would replace or print the half-built set call this before they
// change anything.
void Viewer::refuseWhileGenerating() const
{
    if (m_generating)
        throw Error(QStringLiteral("As páginas do relatório ainda estão sendo geradas: aguarde o fim ou cancele."));
}

void Viewer::setReport(Report *report)
{
    refuseWhileGenerating();
    // The report may have been given to another viewer since; only a link to this one is cut.
    if (m_report && m_report->viewer() == this)
        m_report->setViewer(nullptr);
    m_report = report;
    if (m_report)
        m_report->setViewer(this);
    setPages({});
}

void Viewer::generate()
{
    if (!m_report)
        throw Error(QStringLiteral("Nenhum relatório foi indicado ao visualizador."));
    refuseWhileGenerating();
    // Joins the work of the caller (a report window's run) or opens one of its own.
    db::CancellableWork work;
    // Done before the flag goes up, so that updateStatus() clears the old text and the progress
    // message set below is the one that stays.
    showPages({}, {});
    m_generating = true;
    m_published = 0;
    setStatus(QStringLiteral("Gerando as páginas..."));
    ViewerSink sink(*this);
    try {
        m_report->generate(sink);
    } catch (...) {
        // Failed or cancelled: no half-built set of pages stays.
        m_generating = false;
        // With the flag already down, updateStatus() empties the status; while generating it would
        // keep the progress text for an empty set.
        showPages({}, {});
        throw;
    }
    m_generating = false;
    // Pages that came after the last pause are stored but not yet announced.
    publishPages();
    if (!m_hits.needle().isEmpty()) {
        // A search made while the pages came counts them all now.
        m_hits = SearchHits(m_hits.needle(), m_text.countPerPage(m_hits.needle(), m_match));
        // Keeps the user's hit number within the new total. A search that had found nothing (0)
        // moves to hit 1 if there are hits now, and stays at 0 if there are none.
        m_hit = std::clamp(m_hit, m_hits.total() > 0 ? 1 : 0, m_hits.total());
        m_hitBoxesPage = -1;
        viewport()->update();
        emit searchChanged();
    }
    updateStatus();
}

// Makes the pages that arrived since the last call part of the shown set.
void Viewer::publishPages()
{
    // With 1 page published and 30 stored, this emits pagesAdded(1), the index of the first new
    // page. The first pages of a set go through showNewSet() instead, which resets position and
    // scrolling.
    const int from = m_published;
    m_published = m_pages.count();
    if (from == 0 && m_published > 0) {
        showNewSet();
        return;
    }
    updateStatus();
    if (m_published > from)
        emit pagesAdded(from);
}

void Viewer::setPages(PageStore pages)
{
    refuseWhileGenerating();
    // Unlike the sink, which indexes each page as it comes, this reads every page back from the
    // store to build the text index.
    PageTextIndex text;
    for (int i = 0; i < pages.count(); ++i)
        text.append(pages.page(i));
    showPages(std::move(pages), std::move(text));
}

void Viewer::showPages(PageStore pages, PageTextIndex text)
{
    m_pages = std::move(pages);
    m_text = std::move(text);
    m_published = m_pages.count();
    // Hits refer to the old set's pages, so the search goes with them. All the state is replaced
    // before the first signal goes out.
    m_hits = SearchHits();
    m_hit = 0;
    m_hitBoxesPage = -1;
    showNewSet();
    emit searchChanged();
}

// Shows page 1 of a new set of pages.
void Viewer::showNewSet()
{
    m_current = 0;
    // The cache is keyed by page index, and the new page 1 has the same index as the old one.
    m_cachePage = -1;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    updateStatus();
    emit pagesChanged();
    emit pageChanged(absolutePageNo());
}

void Viewer::firstPage() { showPage(0); }
void Viewer::priorPage() { showPage(m_current - 1); }
void Viewer::nextPage() { showPage(m_current + 1); }
void Viewer::lastPage() { showPage(pageCount() - 1); }
void Viewer::gotoPage(int pageNo) { showPage(pageNo - 1); }

void Viewer::showPage(int index)
{
    // Must precede the clamp, which is undefined when its upper bound is below its lower one.
    if (m_pages.isEmpty())
        return;
    // Lets the callers pass any index: with 40 pages, gotoPage(99) asks for 98 and gets 39, and
    // priorPage() on the first page asks for -1 and stays at 0.
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_current)
        return;
    m_current = index;
    updateScrollBars();
    // Only the vertical bar returns to the start, so a reader zoomed in on one column stays in it
    // from page to page.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    updateStatus();
    emit pageChanged(absolutePageNo());
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    updateScrollBars();
    viewport()->update();
}

void Viewer::setZoomPercentage(int percent)
{
    m_zoomPercentage = std::clamp(percent, 1, 1000);
    setZoomSetting(ZoomSetting::Percentage);
}

namespace {

QSizeF pageUnits(const PageStore &pages, int index)
{
    if (pages.isEmpty())
        return QSizeF(21000, 29700);   // an empty A4 sheet
    return pages.pageSize(index);
}

} // namespace

// Pixels per layout unit. In PageWidth, a viewport 1090 pixels wide with a dead space of 20 shows
// a 21000-unit page at 1050 / 21000 = 0.05, which makes 29700 units 1485 pixels high. The floor of
// 1 keeps the scale positive when the window is smaller than its margins.
double Viewer::scale() const
{
    const QSizeF page = pageUnits(m_pages, m_current);
    const double width = std::max(1, viewport()->width() - 2 * m_deadSpace);
    const double height = std::max(1, viewport()->height() - 2 * m_deadSpace);
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return width / page.width();
    case ZoomSetting::WholePage:
        return std::min(width / page.width(), height / page.height());
    case ZoomSetting::Percentage:
        break;
    }
    return deviceScale(logicalDpiX()) * m_zoomPercentage / 100.0;
}

QSize Viewer::pageSizePixels() const
{
    const QSizeF page = pageUnits(m_pages, m_current);
    const double s = scale();
    return QSize(std::max(1, qRound(page.width() * s)), std::max(1, qRound(page.height() * s)));
}

QRect Viewer::pageRect() const
{
    const QSize size = pageSizePixels();
    const int contentWidth = size.width() + 2 * m_deadSpace;
    int x = m_deadSpace - horizontalScrollBar()->value();
    // A page narrower than the view is centred: 600 pixels in a view of 1000 start at x = 200.
    // Vertically it stays at the top margin.
    if (contentWidth < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    const int y = m_deadSpace - verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

// Has to run after a change of page, zoom, dead space or viewport size, as all of them alter the
// ranges. A page 1485 pixels high with a dead space of 20 in a view of 800 can scroll 1525 - 800 =
// 725.
void Viewer::updateScrollBars()
{
    const QSize size = pageSizePixels();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() + 2 * m_deadSpace - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() + 2 * m_deadSpace - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void Viewer::setDeadSpace(int pixels)
{
    m_deadSpace = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

void Viewer::setBackgroundColor(const QColor &c)
{
    m_background = c;
    viewport()->update();
}

void Viewer::setPageColor(const QColor &c)
{
    m_pageColor = c;
    // The colour is painted into the cached image, unlike the background, which is filled at every
    // paint.
    m_cachePage = -1;
    viewport()->update();
}

void Viewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_background);
    const QRect target = pageRect();
    if (m_pages.isEmpty()) {
        painter.fillRect(target, m_pageColor);
        return;
    }
    const double s = scale();
    if (m_cachePage != m_current || m_cacheScale != s) {
        try {
            m_cache = pageImage(m_pages.page(m_current), s, m_pageColor, devicePixelRatioF());
        } catch (const Error &e) {
            // Never let an error out of a paint event: show a blank page and say why.
            painter.fillRect(target, m_pageColor);
            // The cache keys stay as they were, so the next paint tries the page again;
            // setStatus() ignores a repeated message.
            setStatus(e.message());
            return;
        }
        m_cachePage = m_current;
        m_cacheScale = s;
    }
    painter.drawImage(target.topLeft(), m_cache);
    if (m_hits.total() == 0)
        return;
    const std::vector<QRectF> &boxes = hitBoxes();
    // -1 matches no box, so when the current hit lies on another page all the boxes here get the
    // plain colour.
    const int current = m_hits.pageOf(m_hit) == absolutePageNo() ? m_hits.indexOnPage(m_hit) : -1;
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF &b = boxes[i];
        // Boxes are in layout units from the page's corner, so they are scaled first and then
        // moved to where the page sits in the viewport.
        const QRectF onScreen(target.left() + b.left() * s, target.top() + b.top() * s, b.width() * s, b.height() * s);
        painter.setBrush(int(i) == current ? QColor(255, 140, 0, 130) : QColor(255, 230, 0, 110));
        painter.drawRect(onScreen.adjusted(-1, 0, 1, 0));
    }
}

const std::vector<QRectF> &Viewer::hitBoxes() const
{
    // Worked out once per shown page. Whatever changes the hits or the match rule must set
    // m_hitBoxesPage to -1, or the old boxes remain. The returned reference holds the boxes of
    // m_current only until the next page or search.
    if (m_hitBoxesPage != m_current) {
        m_hitBoxes.clear();
        if (m_hits.total() > 0 && !m_pages.isEmpty())
            m_hitBoxes = PageTextIndex::hitBoxes(m_pages.page(m_current), m_hits.needle(), m_match);
        m_hitBoxesPage = m_current;
    }
    return m_hitBoxes;
}

QImage Viewer::thumbnail(int pageNo, int width) const
{
    const Page p = page(pageNo);
    // Rendered apart from m_cache, so drawing thumbnails does not push out the shown page.
    return pageImage(p, double(std::max(1, width)) / p.size.width(), m_pageColor);
}

int Viewer::find(const QString &text, SearchMatch match)
{
    const QString wanted = PageTextIndex::searchable(text);
    // Kept because hitBoxes() must search the page by the same rule that gave the counts.
    m_match = match;
    m_hits = SearchHits(wanted, m_text.countPerPage(wanted, match));
    m_hitBoxesPage = -1;
    // The search starts at the page being read, not at the start of the report.
    m_hit = m_hits.firstFrom(absolutePageNo());
    showHit();
    return m_hits.total();
}

void Viewer::findNext()
{
    if (m_hits.total() == 0)
        return;
    // Hits run from 1 to the total, so after hit 12 of 12 comes hit 1; findPrevious() wraps the
    // other way.
    m_hit = m_hit >= m_hits.total() ? 1 : m_hit + 1;
    showHit();
}

void Viewer::findPrevious()
{
    if (m_hits.total() == 0)
        return;
    m_hit = m_hit <= 1 ? m_hits.total() : m_hit - 1;
    showHit();
}

void Viewer::clearSearch()
{
    m_hits = SearchHits();
    m_hit = 0;
    m_hitBoxesPage = -1;
    viewport()->update();
    emit searchChanged();
}

void Viewer::showHit()
{
    if (m_hit > 0) {
        // The page must turn first, since hitBoxes() works on the shown page.
        gotoPage(m_hits.pageOf(m_hit));
        const std::vector<QRectF> &boxes = hitBoxes();
        const int index = m_hits.indexOnPage(m_hit);
        // The counts come from the text index and the boxes from the page itself; should there be
        // fewer boxes, the page is shown without scrolling to the hit.
        if (index < int(boxes.size()))
            scrollToBox(boxes[size_t(index)]);
    }
    // Needed even when the page did not turn, as the highlighted box moves between hits of one
    // page.
    viewport()->update();
    emit searchChanged();
}

// Scrolls the shown page so that `box` (layout units) is in view.
void Viewer::scrollToBox(const QRectF &box)
{
    const double s = scale();
    // Leaves the bar alone while the box is at least 10 pixels inside the view. Otherwise a box
    // above ends up a third of the way down and one below two thirds: in a view of 600 at 0, a box
    // from 900 to 920 sets the bar to 920 - 400 = 520. The bar itself limits the value to its
    // range.
    const auto reveal = [](QScrollBar *bar, double from, double to, int view) {
        const int value = bar->value();
        if (from < value + 10)
            bar->setValue(int(from) - view / 3);
        else if (to > value + view - 10)
            bar->setValue(int(to) - 2 * view / 3);
    };
    reveal(verticalScrollBar(), m_deadSpace + box.top() * s, m_deadSpace + box.bottom() * s, viewport()->height());
    reveal(horizontalScrollBar(), m_deadSpace + box.left() * s, m_deadSpace + box.right() * s, viewport()->width());
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void Viewer::scrollContentsBy(int, int)
{
    // Replaces the base class's handling: pageRect() reads the bars at each paint, so a repaint is
    // all that scrolling needs.
    viewport()->update();
}

bool Viewer::print()
{
    if (!m_report)
        throw Error(QStringLiteral("Nenhum relatório foi indicado ao visualizador."));
    refuseWhileGenerating();
    return printReport(*m_report, this, pageCount());
}

void Viewer::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(m_status);
}

void Viewer::updateStatus()
{
    if (m_pages.isEmpty()) {
        // Before the first page arrives, the progress or counting message stays.
        setStatus(m_generating ? m_status : QString());
        return;
    }
    // A report of two passes knows its page count from the first: it is not counted again.
    const int known = m_generating && m_report ? m_report->pageCount() : 0;
    // With 31 pages so far and no known total this reads "Página 1 de 31 (contando...)"; with a
    // known total of 250 it reads "Página 1 de 250" from the first page on.
    const QString status =
        QStringLiteral("Página %1 de %2").arg(pageNumberText(absolutePageNo()), pageNumberText(known > 0 ? known : m_pages.count()));
    setStatus(m_generating && known == 0 ? status + QStringLiteral(" (contando...)") : status);
}

QString pageNumberText(int pageNo)
{
    const QString digits = QString::number(pageNo);
    const QChar separator = db::FormatSettings::module().thousandSeparator;
    // A minus sign would be counted as a digit in the grouping below, so negative numbers are
    // returned ungrouped.
    if (separator.isNull() || digits.size() <= 3 || pageNo < 0)
        return digits;
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in where a multiple of three digits remains: 1234567 gets one before
        // the 2 (6 left) and one before the 5 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

} // namespace report
