#pragma once
#include "Page.h"
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <vector>

namespace report {

// How a searched text matches: anywhere, or only as whole words (a code or a document
// number is a word: "14900" does not match in "149003").
enum class SearchMatch { Anywhere, WholeWords };

// The text of generated pages, for searching: one entry per page, its texts joined by
// line breaks and kept compressed (a few KB a page), so a search over thousands of pages
// reads no page back from the page store. Matching is case-insensitive and never crosses
// from one text of the page into the next; the texts the report engine writes itself
// (page numbers, the print time) are not searched.
class PageTextIndex {
public:
    void clear() { m_pages.clear(); }
    void append(const Page &page);
    int count() const { return int(m_pages.size()); }
    // Occurrences of `needle` on each page (0-based pages), in page order.
    std::vector<int> countPerPage(const QString &needle, SearchMatch match = SearchMatch::Anywhere) const;

    // The texts of a page joined by line breaks, as the index keeps them.
    static QString pageText(const Page &page);
    // Where `needle` prints on `page`: one box (layout units) per occurrence, in the order
    // the index counts them.
    static std::vector<QRectF> hitBoxes(const Page &page, const QString &needle,
                                        SearchMatch match = SearchMatch::Anywhere);
    // A searched text as matched: line breaks cannot match, so they end it.
    static QString searchable(const QString &needle);

private:
    std::vector<QByteArray> m_pages;   // compressed UTF-8
};

// The hits of one search over a report's pages, as counts per page: hit n (1-based, in
// page order) is found without listing every hit.
class SearchHits {
public:
    SearchHits() = default;
    SearchHits(QString needle, const std::vector<int> &perPage);

    const QString &needle() const { return m_needle; }
    int total() const { return m_cumulative.empty() ? 0 : m_cumulative.back(); }
    // 1-based page of hit `n` (1..total) and its 0-based position among the page's hits.
    int pageOf(int n) const;
    int indexOnPage(int n) const;
    // First hit on page `pageNo` or after it (wrapping to the first hit); 0 without hits.
    int firstFrom(int pageNo) const;

private:
    QString m_needle;
    std::vector<int> m_cumulative;   // hits on pages 1..i+1
};

} // namespace report
