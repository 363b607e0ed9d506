#pragma once
#include "Page.h"
#include <QHash>
#include <QImage>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace report {

// Generated pages kept off the heap: each page is serialized, compressed and appended
// to a temporary file as it arrives; pictures (shared by many pages, such as a logo)
// are kept once in memory. A page read back equals the page stored. Sizes and outline
// entries stay in memory for the viewer's scroll ranges and tree.
class PageStore {
public:
    PageStore();
    ~PageStore();
    PageStore(PageStore &&) noexcept;
    PageStore &operator=(PageStore &&) noexcept;

    void clear();
    // Throws report::Error when the temporary file cannot be written.
    void append(const Page &page);
    int count() const { return int(m_offsets.size()); }
    bool isEmpty() const { return m_offsets.empty(); }
    // 0-based; throws report::Error when the file cannot be read back.
    Page page(int index) const;
    QSizeF pageSize(int index) const { return m_sizes.at(index); }
    const std::vector<OutlineEntry> &outline() const { return m_outline; }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    std::vector<qint64> m_offsets;
    std::vector<QSizeF> m_sizes;
    std::vector<OutlineEntry> m_outline;
    std::vector<size_t> m_outlineBegin;   // first outline entry of each page
    QHash<qint64, QImage> m_images;   // by QImage::cacheKey
};

} // namespace report
