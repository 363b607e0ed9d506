/*
 * Turns a report into numbered pages, passing each finished one to the sink if there is one. run
 * walks the rows: it compares neighbouring rows to find which groups start and end, and emits
 * headers, detail and footers as bands. A body band is first laid out, which runs its handler, and
 * gets its position only later, in place, which breaks or splits pages before put advances the
 * shared cursor m_y. Bands of a group kept together wait in m_kept, and outline entries wait in
 * m_pendingOutline until a printing band takes them to its page.
 */
#include "Generator.h"
#include "Band.h"
#include "DataPipeline.h"
#include "Report.h"
#include "Units.h"
#include "platform/db/FormatSettings.h"

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;

bool sameValue(const db::Value &a, const db::Value &b)
{
    if (a.type() == b.type() || a.isNull() || b.isNull())
        return a == b;
    return a.toText() == b.toText();   // e.g. 5 and 5.0 from a dynamically typed column
}

} // namespace

Generator::Generator(Report &report, int pageCount, PageSink *sink)
    : m_report(report), m_pageCount(pageCount), m_sink(sink)
{
    const PageSetup &setup = report.pageSetup();
    m_context.left = mmToUnits(setup.margins.left());
    m_context.pipeline = report.dataPipeline();
    m_context.formats = &db::FormatSettings::module();
    m_context.printDateTime = report.printDateTime();
    m_pageTop = mmToUnits(setup.margins.top());
    m_pageBottom = mmToUnits(setup.paperSizeMm().height() - setup.margins.bottom());
    // The designed heights of the footer and page summary are set aside on each page, even on one
    // where beforePrint hides the band.
    if (const Band *footer = report.band(BandKind::Footer))
        m_footerHeight = mmToUnits(footer->height());
    if (const Band *summary = report.band(BandKind::PageSummary))
        m_pageSummaryHeight = mmToUnits(summary->height());
    for (const auto &g : report.groups())
        m_groups.push_back(g.get());
}

int Generator::run()
{
    DataPipeline *pipeline = m_report.dataPipeline();
    if (pipeline) {
        pipeline->open();
        for (Group *g : m_groups)
            m_breakColumns.push_back(pipeline->requireField(g->breakField()));
    }
    openPage();
    if (!pipeline) {
        emitBody(m_report.detail());
    } else {
        const size_t n = m_groups.size();
        std::vector<bool> ends(n);
        while (!pipeline->eof()) {
            // A break in one group also starts the groups inside it, so outer stays true once set.
            // With groups customer and month, going from customer A, month 5 to customer B, month
            // 5 starts both. The first row has no previous one and starts them all.
            bool outer = !pipeline->hasPrevious();
            for (size_t i = 0; i < n; ++i) {
                const int c = m_breakColumns[i];
                outer = outer || !sameValue(pipeline->previousValue(c), pipeline->value(c));
                if (outer)
                    startGroup(i);
            }
            // Same rule looking ahead: the last row ends each group. The ends are settled before
            // the detail prints, because emitLastRow must know which footers to keep with it.
            outer = !pipeline->hasNext();
            for (size_t i = 0; i < n; ++i) {
                const int c = m_breakColumns[i];
                outer = outer || !sameValue(pipeline->value(c), pipeline->nextValue(c));
                ends[i] = outer;
            }
            if (keepsFooterWithRow(ends)) {
                emitLastRow(ends);
            } else {
                emitBody(m_report.detail());
                for (size_t i = n; i-- > 0;)
                    if (ends[i])
                        endGroup(i);
            }
            if (!pipeline->hasNext())
                break;   // the report summary prints with the last row current
            pipeline->next();
        }
    }
    // The page summary goes out right after the body, ahead of the report summary. Passing false
    // to place keeps m_bodyPlaced unset on a page that holds only the report summary, so closeBody
    // prints no page summary there.
    closeBody();
    if (Band *summary = m_report.band(BandKind::Summary); summary && prepare(*summary))
        place(layoutBand(*summary, m_context, false), false);
    closePage();
    return m_pageNumber;
}

bool Generator::prepare(Band &band)
{
    if (band.beforePrint)
        band.beforePrint(band);
    return band.visible();
}

void Generator::openPage()
{
    ++m_pageNumber;
    m_report.m_pageNumber = m_pageNumber;
    m_page = Page();
    m_page.number = m_pageNumber;
    m_page.continuesGroup = m_outerGroupOpen && m_outerGroupPage > 0 && m_outerGroupPage < m_pageNumber;
    const QSizeF paper = m_report.pageSetup().paperSizeMm();
    m_page.size = QSizeF(mmToUnits(paper.width()), mmToUnits(paper.height()));
    m_page.items.reserve(m_itemsOfLastPage);
    if (m_report.outlineEnabled())
        m_page.outline.push_back(OutlineEntry{QStringLiteral("Página %1").arg(m_pageNumber), m_pageNumber, 0, 0});
    m_bodyPlaced = false;
    m_pageSummaryDone = false;
    m_y = m_pageTop;
    if (Band *header = m_report.band(BandKind::Header); header && prepare(*header)) {
        LaidOutBand b = layoutBand(*header, m_context, false);
        put(b);
    }
    const double afterHeader = m_y;
    if (Band *title = m_report.band(BandKind::Title); title && m_pageNumber == 1 && prepare(*title)) {
        LaidOutBand b = layoutBand(*title, m_context, false);
        put(b);
    }
    m_bodyTop = m_y;
    m_bodyBottom = m_pageBottom - m_footerHeight - m_pageSummaryHeight;
    // Measured below the header, not below the title, so on page 1 it stands for the room of a
    // page without title. With the header ending at 100 and the body at 720 it is 620, even if the
    // title leaves only 500.
    m_pageCapacity = m_bodyBottom - afterHeader;
}

void Generator::closeBody()
{
    // run and closePage may both get here for one page; the flag lets the page summary print once.
    if (m_pageSummaryDone || !m_bodyPlaced)
        return;
    m_pageSummaryDone = true;
    Band *summary = m_report.band(BandKind::PageSummary);
    if (!summary || !prepare(*summary))
        return;
    LaidOutBand b = layoutBand(*summary, m_context, true);
    if (summary->alignToBottom())
        m_y = m_pageBottom - m_footerHeight - b.height;
    put(b);
}

void Generator::closePage()
{
    closeBody();
    // Entries that no band has taken by now are recorded at the cursor of this page, before the
    // footer moves m_y.
    for (OutlineEntry &entry : m_pendingOutline) {
        if (entry.level == 1)
            m_outerGroupPage = m_pageNumber;
        entry.page = m_pageNumber;
        entry.top = m_y;
        m_page.outline.push_back(std::move(entry));
    }
    m_pendingOutline.clear();
    if (Band *footer = m_report.band(BandKind::Footer); footer && prepare(*footer)) {
        LaidOutBand b = layoutBand(*footer, m_context, true);
        m_y = m_pageBottom - m_footerHeight;
        put(b);
    }
    m_itemsOfLastPage = m_page.items.size();
    if (m_sink)
        m_sink->page(std::move(m_page));
    m_page = Page();
}

void Generator::startGroup(size_t index)
{
    Group &group = *m_groups[index];
    // A page without body is used as it is, so the first group leaves no empty page behind. The
    // break comes before this group's entry is queued below, as closePage would record it on the
    // page being left.
    if (group.newPage() && m_bodyPlaced && !m_keptGroup) {
        closePage();
        openPage();
    }
    if (index == 0) {
        m_outerGroupOpen = true;
        m_outerGroupPage = 0;
    }
    if (m_report.outlineEnabled()) {
        const DataPipeline &pipeline = *m_report.dataPipeline();
        const QString text = group.outlineText ? group.outlineText(pipeline)
                                               : pipeline.value(m_breakColumns[index]).toText();
        m_pendingOutline.push_back(OutlineEntry{text, 0, int(index) + 1, 0});
    }
    if (group.keepTogether() && !m_keptGroup) {
        m_keptGroup = &group;
        m_kept.clear();
        m_keptHeight = 0;
    }
    emitBody(group.header());
}

void Generator::endGroup(size_t index)
{
    Group &group = *m_groups[index];
    emitBody(group.footer());
    // A group that printed nothing (its rows hidden, no header or footer) has nowhere to
    // point to: its entry, and those of groups inside it, go instead of landing on the
    // next group's first row.
    std::erase_if(m_pendingOutline, [&](const OutlineEntry &e) { return e.level > int(index); });
    if (m_keptGroup == &group)
        flushKept();
    if (index == 0)
        m_outerGroupOpen = false;
}

std::optional<LaidOutBand> Generator::layoutBody(Band &band)
{
    m_report.m_atPageTop = !pageHasContent();
    const bool prints = prepare(band);
    m_report.m_atPageTop = false;
    if (!prints)
        return std::nullopt;
    LaidOutBand b = layoutBand(band, m_context, false);
    // A band with no height and no items counts as not printed, so it takes no outline entries
    // along.
    if (b.height <= kEpsilon && b.items.empty())
        return std::nullopt;
    return b;
}

bool Generator::breaksBefore(double height) const
{
    // Without the content check, a band taller than an empty page would leave a blank page behind.
    return height > m_bodyBottom - m_y + kEpsilon && pageHasContent();
}

void Generator::emitBody(Band &band)
{
    std::optional<LaidOutBand> laid = layoutBody(band);
    if (!laid)
        return;
    // Taken out before closePage can run, which would record them on the old page instead of the
    // one where this band lands.
    std::vector<OutlineEntry> outline = std::move(m_pendingOutline);
    m_pendingOutline.clear();
    if (!m_keptGroup && band.preparesAgainAtPageTop() && breaksBefore(laid->height)) {
        // It opens the next page: its handler runs again knowing that.
        closePage();
        openPage();
        laid = layoutBody(band);
        if (!laid) {
            m_pendingOutline = std::move(outline);
            return;
        }
    }
    LaidOutBand b = std::move(*laid);
    b.outline = std::move(outline);
    if (!m_keptGroup) {
        place(std::move(b), true);
        return;
    }
    m_keptHeight += b.height;
    m_kept.push_back(std::move(b));
    // With a capacity of 620, bands of 600 and then 30 make 630: the buffer is placed at once and,
    // as m_keptGroup is cleared, the group's later bands go straight to place.
    if (m_keptHeight > m_pageCapacity + kEpsilon) {
        // Larger than a page: it cannot be kept together; it flows from here on.
        std::vector<LaidOutBand> kept = std::move(m_kept);
        m_kept.clear();
        m_keptGroup = nullptr;
        for (LaidOutBand &k : kept)
            place(std::move(k), true);
    }
}

bool Generator::keepsFooterWithRow(const std::vector<bool> &ends) const
{
    if (m_keptGroup)
        return false;   // a group kept together keeps its footer already
    for (size_t i = 0; i < ends.size(); ++i)
        if (ends[i] && m_groups[i]->keepFooterWithLastRow())
            return true;
    return false;
}

void Generator::emitLastRow(const std::vector<bool> &ends)
{
    Band &detail = m_report.detail();
    std::vector<OutlineEntry> outline = std::move(m_pendingOutline);
    m_pendingOutline.clear();
    std::optional<LaidOutBand> row = layoutBody(detail);
    std::vector<LaidOutBand> footers;
    double height = row ? row->height : 0;
    for (size_t i = ends.size(); i-- > 0;) {
        if (!ends[i])
            continue;
        if (std::optional<LaidOutBand> f = layoutBody(m_groups[i]->footer())) {
            height += f->height;
            footers.push_back(std::move(*f));
        }
    }
    // Row and footers move together only if an empty page can hold them; otherwise they stay, and
    // place breaks between them where needed.
    if (breaksBefore(height) && height <= m_pageCapacity + kEpsilon) {
        closePage();
        openPage();
        if (detail.preparesAgainAtPageTop())
            row = layoutBody(detail);   // it opens the page now
    }
    if (row) {
        row->outline = std::move(outline);
        place(std::move(*row), true);
    } else if (!footers.empty()) {
        footers.front().outline = std::move(outline);
    } else {
        m_pendingOutline = std::move(outline);
    }
    for (LaidOutBand &f : footers)
        place(std::move(f), true);
}

void Generator::flushKept()
{
    std::vector<LaidOutBand> kept = std::move(m_kept);
    m_kept.clear();
    m_keptGroup = nullptr;
    // Decided only now because endGroup has just added the group's footer, whose height counts
    // too.
    if (m_keptHeight > m_bodyBottom - m_y + kEpsilon && pageHasContent() && m_keptHeight <= m_pageCapacity + kEpsilon) {
        closePage();
        openPage();
    }
    for (LaidOutBand &b : kept)
        place(std::move(b), true);
}

void Generator::place(LaidOutBand &&band, bool body)
{
    if (band.height > m_bodyBottom - m_y + kEpsilon && pageHasContent()) {
        closePage();
        openPage();
    }
    // Taller than the room of a whole page: split it over pages.
    while (band.height > m_bodyBottom - m_y + kEpsilon && m_bodyBottom - m_y > kEpsilon) {
        // A band of 1500 on pages with room for 620 prints as 620, 620 and 260, if each split
        // fills the room. The loop's second test stops it when a page has no body room, where
        // splitting would never end.
        LaidOutBand rest = band.splitAt(m_bodyBottom - m_y);
        put(band);
        // Set before closePage, whose closeBody skips the page summary on a page without body.
        m_bodyPlaced = m_bodyPlaced || body;
        closePage();
        openPage();
        band = std::move(rest);
    }
    put(band);
    m_bodyPlaced = m_bodyPlaced || body;
}

void Generator::put(LaidOutBand &band)
{
    for (const OutlineEntry &entry : band.outline)
        if (entry.level == 1)
            m_outerGroupPage = m_pageNumber;
    band.placeOn(m_page, m_y, m_pageNumber, m_pageCount);
    m_y += band.height;
}

} // namespace report
