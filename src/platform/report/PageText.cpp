/*
 * Searches the text of report pages and locates the hits. PageTextIndex packs the searchable runs
 * of a page into one entry; countPerPage() unpacks the entries in turn and counts matches, while
 * hitBoxes() matches on the page itself and measures where they print. Both go through
 * searchable() and forEachMatch(), which keeps counts and boxes in step. SearchHits turns the
 * counts into running totals, from which a hit number leads to its page and its position there.
 */
#include "PageText.h"
#include "TextMetrics.h"
#include <algorithm>

namespace report {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isNumberMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Whether the occurrence at `at` stands as a word: no letter or digit joins its ends, nor
// a digit across a thousands or decimal mark ("2" is no word of "2.500,00"). An end of the
// needle that is no letter or digit needs nothing.
bool standsAlone(const QString &text, qsizetype at, const QString &needle)
{
    // Needs a needle that is not empty, since its first and last characters are read;
    // forEachMatch() sees to that.
    const qsizetype end = at + needle.size();
    // "500" in "2.500,00" fails here: a mark precedes it, and a digit precedes the mark. "5" in
    // "A.5" passes, as "A" is no digit.
    if (isWordChar(needle.front()) && at > 0) {
        const QChar before = text.at(at - 1);
        if (isWordChar(before) ||
            (isNumberMark(before) && needle.front().isDigit() && at > 1 && text.at(at - 2).isDigit()))
            return false;
    }
    if (isWordChar(needle.back()) && end < text.size()) {
        const QChar after = text.at(end);
        if (isWordChar(after) ||
            (isNumberMark(after) && needle.back().isDigit() && end + 1 < text.size() && text.at(end + 1).isDigit()))
            return false;
    }
    return true;
}

// Occurrences of `needle` in `text`, not overlapping, case-insensitive.
template <class Visit>
void forEachMatch(const QString &text, const QString &needle, SearchMatch match, Visit visit)
{
    // An empty needle would match at the same place over and over, and the loop would not end.
    if (needle.isEmpty())
        return;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;) {
        if (match == SearchMatch::Anywhere || standsAlone(text, at, needle)) {
            visit(at);
            at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive);
        } else {
            // One character on, not a whole needle: for "1 1" in "11 1 1" the match at 1 is
            // rejected, and the good one at 3 overlaps it.
            at = text.indexOf(needle, at + 1, Qt::CaseInsensitive);
        }
    }
}

// The texts of a page that a search reads, joined by line breaks.
QString searchedText(const Page &page)
{
    QString text;
    for (const Primitive &p : page.items)
        if (const auto *run = std::get_if<TextRun>(&p); run && run->searchable) {
            text += run->text;
            text += QLatin1Char('\n');
        }
    return text;
}

} // namespace

QString PageTextIndex::searchable(const QString &needle)
{
    return needle.section(QLatin1Char('\n'), 0, 0);
}

QString PageTextIndex::pageText(const Page &page)
{
    // Takes runs with the searchable flag off as well, which searchedText() leaves out.
    QString text;
    for (const Primitive &p : page.items)
        if (const auto *run = std::get_if<TextRun>(&p)) {
            text += run->text;
            text += QLatin1Char('\n');
        }
    return text;
}

void PageTextIndex::append(const Page &page)
{
    // A page without text still gets an entry, so entry i stays page i.
    m_pages.push_back(qCompress(searchedText(page).toUtf8(), 1));
}

std::vector<int> PageTextIndex::countPerPage(const QString &needle, SearchMatch match) const
{
    const QString wanted = searchable(needle);
    std::vector<int> counts(m_pages.size(), 0);
    if (wanted.isEmpty())
        return counts;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const QString text = QString::fromUtf8(qUncompress(m_pages[i]));
        forEachMatch(text, wanted, match, [&](qsizetype) { ++counts[i]; });
    }
    return counts;
}

std::vector<QRectF> PageTextIndex::hitBoxes(const Page &page, const QString &needle, SearchMatch match)
{
    const QString wanted = searchable(needle);
    std::vector<QRectF> boxes;
    for (const Primitive &p : page.items) {
        const auto *run = std::get_if<TextRun>(&p);
        if (!run || !run->searchable)
            continue;
        // Matching run by run agrees with the joined text: a line break there bounds a word just
        // as the end of a run does here.
        forEachMatch(run->text, wanted, match, [&](qsizetype at) {
            // The whole width places the line in its box. Right-aligned to 500 with a width of 120
            // it starts at 380; a match after 30 units of text starts at 410.
            const double whole = metrics::textWidth(run->font, run->text);
            double left = run->rect.left();
            if (run->alignment & Qt::AlignRight)
                left = run->rect.right() - whole;
            else if (run->alignment & Qt::AlignHCenter)
                left = run->rect.center().x() - whole / 2;
            left += metrics::textWidth(run->font, run->text.left(at));
            const double width = metrics::textWidth(run->font, run->text.mid(at, wanted.size()));
            boxes.emplace_back(left, run->rect.top(), width, metrics::lineHeight(run->font));
        });
    }
    return boxes;
}

SearchHits::SearchHits(QString needle, const std::vector<int> &perPage) : m_needle(std::move(needle))
{
    m_cumulative.reserve(perPage.size());
    // Counts 2, 0, 3 become 2, 2, 5.
    int sum = 0;
    for (int c : perPage)
        m_cumulative.push_back(sum += c);
}

int SearchHits::pageOf(int n) const
{
    // The first page whose running total reaches n.
    const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), n);
    // With totals 2, 2, 5, hit 2 is on page 1 and hit 3 on page 3; the empty page 2 is passed
    // over. A hit past the total gives 0.
    return it == m_cumulative.end() ? 0 : int(it - m_cumulative.begin()) + 1;
}

int SearchHits::indexOnPage(int n) const
{
    const int page = pageOf(n);
    if (page == 0)
        return 0;
    // Hit 4 of totals 2, 2, 5 is on page 3: 4 - 1 - 2 = 1, the second there.
    return n - 1 - (page >= 2 ? m_cumulative[page - 2] : 0);
}

int SearchHits::firstFrom(int pageNo) const
{
    if (total() == 0)
        return 0;
    // Hits before the page. For totals 2, 2, 5, page 2 gives 2 and so hit 3; page 4 gives 5, the
    // total, and wraps to hit 1.
    const int before = pageNo >= 2 && pageNo - 2 < int(m_cumulative.size()) ? m_cumulative[pageNo - 2] : 0;
    return before < total() ? before + 1 : 1;
}

} // namespace report
