/*
 * Appends report pages to a temporary file as compressed blocks and rebuilds one of them by index.
 * append() streams a page's header, fonts and items, packs them and notes where the block starts;
 * page() reads from that offset to the next and decodes the fields in the same order, so the two
 * must change together. Pictures stay in m_images, with their cache keys in the file. The offsets,
 * sizes and outline starts are parallel vectors that grow by one entry per page.
 */
#include "PageStore.h"
#include "Error.h"
#include <QDataStream>
#include <QFile>
#include <QTemporaryFile>
#include <unistd.h>

namespace report {

namespace {

// Set on both the writing and the reading streams, because the encoding of types such as QFont and
// QColor depends on it.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// The byte written before an item, which tells page() which fields follow.
enum class Kind : quint8 { Text, Line, Shape, Image };

Error storeError(const QTemporaryFile &file)
{
    return Error(QStringLiteral("Não foi possível guardar as páginas do relatório em \"%1\": %2")
                     .arg(file.fileName(), file.errorString()));
}

} // namespace

// Defaulted here, where QTemporaryFile is a complete type, as deleting it through the unique_ptr
// requires.
PageStore::PageStore() = default;
PageStore::~PageStore() = default;
PageStore::PageStore(PageStore &&) noexcept = default;
PageStore &PageStore::operator=(PageStore &&) noexcept = default;

void PageStore::clear()
{
    // Closing the unlinked file gives its disk space back; the next append() starts a new one.
    m_file.reset();
    m_offsets.clear();
    m_sizes.clear();
    m_outline.clear();
    m_outlineBegin.clear();
    m_images.clear();
}

void PageStore::append(const Page &page)
{
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>();
        if (!m_file->open())
            throw storeError(*m_file);
        // Gone from the folder at once (the owner's only until then): the open file lives as
        // long as the pages, and a killed process leaves nothing behind.
        ::unlink(QFile::encodeName(m_file->fileName()).constData());
        // The name is free for other files by now, so the destructor must not remove whatever
        // bears it.
        m_file->setAutoRemove(false);
    }
    // Fonts of the page once, then the items referring to them.
    std::vector<QFont> fonts;
    // Runs in fonts A, B, A get the indexes 0, 1, 0. The index is stored in 16 bits.
    auto fontIndex = [&fonts](const QFont &f) {
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == f)
                return quint16(i);
        fonts.push_back(f);
        return quint16(fonts.size() - 1);
    };
    // Kept apart because the font table must come first in the block, yet is complete only after
    // the last item.
    QByteArray items;
    QDataStream out(&items, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    for (const Primitive &p : page.items) {
        if (const auto *t = std::get_if<TextRun>(&p)) {
            out << quint8(Kind::Text) << t->rect << t->text << fontIndex(t->font) << t->color << t->background
                << quint32(t->alignment) << t->searchable;
        } else if (const auto *l = std::get_if<LineItem>(&p)) {
            out << quint8(Kind::Line) << l->line << l->width << l->color << qint32(l->style);
        } else if (const auto *s = std::get_if<ShapeItem>(&p)) {
            out << quint8(Kind::Shape) << quint8(s->type) << s->rect << s->radius << s->penWidth << s->penColor
                << qint32(s->penStyle) << s->fill;
        } else if (const auto *i = std::get_if<ImageItem>(&p)) {
            // Inserting a key again replaces its entry, so a logo on a hundred pages takes one
            // place.
            m_images.insert(i->image.cacheKey(), i->image);
            out << quint8(Kind::Image) << i->rect << i->image.cacheKey() << i->source;
        }
    }
    QByteArray data;
    QDataStream head(&data, QIODevice::WriteOnly);
    head.setVersion(kStreamVersion);
    head << qint32(page.number) << page.size << page.continuesGroup << quint32(page.items.size()) << quint32(fonts.size());
    for (const QFont &f : fonts)
        head << f;
    data += items;

    const QByteArray packed = qCompress(data, 1);
    // An earlier page() may have moved the file position, so writing starts with a seek to the
    // end.
    const qint64 offset = m_file->size();
    if (!m_file->seek(offset) || m_file->write(packed) != packed.size())
        throw storeError(*m_file);
    // Recorded after the write succeeded: a throw above leaves count() as it was.
    m_offsets.push_back(offset);
    m_sizes.push_back(page.size);
    // Taken before the insert below. Pages with 2, 0 and 3 entries start at 0, 2 and 2.
    m_outlineBegin.push_back(m_outline.size());
    m_outline.insert(m_outline.end(), page.outline.begin(), page.outline.end());
}

Page PageStore::page(int index) const
{
    // An index outside 0..count()-1 ends here with std::out_of_range.
    const qint64 offset = m_offsets.at(index);
    // With offsets 0 and 900 in a file of 1500 bytes, page 0 takes 900 bytes and page 1 the
    // remaining 600.
    const qint64 end = index + 1 < count() ? m_offsets.at(index + 1) : m_file->size();
    if (!m_file->seek(offset))
        throw storeError(*m_file);
    const QByteArray data = qUncompress(m_file->read(end - offset));
    // A stored block holds at least the header, so an empty result means that reading or unpacking
    // failed.
    if (data.isEmpty())
        throw storeError(*m_file);

    QDataStream in(data);
    in.setVersion(kStreamVersion);
    Page page;
    qint32 number = 0;
    quint32 itemCount = 0, fontCount = 0;
    in >> number >> page.size >> page.continuesGroup >> itemCount >> fontCount;
    page.number = number;
    std::vector<QFont> fonts(fontCount);
    for (QFont &f : fonts)
        in >> f;
    page.items.reserve(itemCount);
    for (quint32 n = 0; n < itemCount; ++n) {
        quint8 kind = 0;
        in >> kind;
        switch (Kind(kind)) {
        case Kind::Text: {
            TextRun t;
            quint16 font = 0;
            quint32 alignment = 0;
            in >> t.rect >> t.text >> font >> t.color >> t.background >> alignment >> t.searchable;
            t.font = fonts.at(font);
            t.alignment = Qt::Alignment(alignment);
            page.items.emplace_back(std::move(t));
            break;
        }
        case Kind::Line: {
            LineItem l;
            qint32 style = 0;
            in >> l.line >> l.width >> l.color >> style;
            l.style = Qt::PenStyle(style);
            page.items.emplace_back(l);
            break;
        }
        case Kind::Shape: {
            ShapeItem s;
            quint8 type = 0;
            qint32 style = 0;
            in >> type >> s.rect >> s.radius >> s.penWidth >> s.penColor >> style >> s.fill;
            s.type = ShapeItem::Type(type);
            s.penStyle = Qt::PenStyle(style);
            page.items.emplace_back(s);
            break;
        }
        case Kind::Image: {
            ImageItem i;
            qint64 key = 0;
            in >> i.rect >> key >> i.source;
            i.image = m_images.value(key);
            page.items.emplace_back(std::move(i));
            break;
        }
        }
    }
    // The stream keeps its first error, so one check covers the reads above.
    if (in.status() != QDataStream::Ok)
        throw storeError(*m_file);
    const size_t first = m_outlineBegin.at(index);
    const size_t last = index + 1 < count() ? m_outlineBegin.at(index + 1) : m_outline.size();
    page.outline.assign(m_outline.begin() + first, m_outline.begin() + last);
    return page;
}

} // namespace report
