#pragma once
#include "Page.h"
#include "PdfMetadata.h"
#include "TextMetrics.h"
#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <deque>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace report {

class Deflater;
class PdfFont;

// Writes a PDF document page by page straight into a device: page content is written
// as PDF operators from the page's primitives (text stays text in embedded TrueType
// subsets, lines and shapes stay vectors, pictures are stored once), so nothing but
// the page being written is held. At the end come the fonts, the page tree, the
// bookmarks (from the pages' outline entries) and the metadata.
class PdfWriter {
public:
    explicit PdfWriter(QIODevice *device);
    ~PdfWriter();

    // What the document says about itself, written after the last page by finish(), so
    // that it may be known only once every page is written (the fingerprint of the rows
    // those pages show): the title, the creator, the XMP metadata packet, and properties
    // that the document information dictionary carries as keys of their own
    // (propertyKey: "Linhas", "SHA256daslinhas").
    void setTitle(const QString &title) { m_title = title; }
    void setCreator(const QString &creator) { m_creator = creator; }
    void setXmpMetadata(const QByteArray &xmp) { m_xmp = xmp; }
    void setInformation(const DocumentProperties &properties) { m_information = properties; }

    // Threads that pack the pages' content streams while the next pages are laid out (at
    // most the machine's cores; 0, the default, packs them on the calling thread). The file
    // holds the same bytes whatever the number. Set before the first page.
    void setEncodingThreads(int threads);
    int encodingThreads() const;

    // False when the device refused a write.
    bool addPage(const Page &page);
    bool finish();

private:
    struct Bookmark {
        QString text;
        int page = 0;        // 0-based
        double top = 0;      // layout units
        std::vector<Bookmark> children;
        int id = 0;          // object, given to the top level ones when they start
    };

    class Encoders;
    struct EncodingJob;
    // A page's content stream being packed on a thread, and what was written after it
    // (with the objects begun there, by their place in it).
    struct Held {
        std::shared_ptr<EncodingJob> job;
        QByteArray after;
        std::vector<std::pair<int, qsizetype>> offsets;
    };
    void takeFinishedPages(bool all);   // all: waits for every one
    int newObject();
    void beginObject(int id);
    void writeStream(int id, const QByteArray &dictionary, QByteArrayView data, bool compress);
    void write(QByteArrayView bytes);
    bool flush();
    PdfFont &font(const QRawFont &face);
    int image(const ImageItem &item, QByteArray *name);
    void encodeGlyphs(std::string &out, const metrics::PlacedGlyphs &run, PdfFont &f, double size);
    void collectOutline(const Page &page);
    void addTopBookmark(Bookmark &&bookmark);
    void writeBookmark(const Bookmark &bookmark, int id, int parent, int previous, int next);
    int writeOutline();

    QIODevice *m_device;
    std::unique_ptr<Deflater> m_deflater;
    std::unique_ptr<Encoders> m_encoders;
    std::deque<Held> m_held;   // in page order
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets;   // by object number - 1; -1 until written
    int m_catalog, m_pageTree, m_resources;
    std::vector<int> m_pages;        // page objects
    std::vector<QSizeF> m_pageSizes;
    std::vector<std::unique_ptr<PdfFont>> m_fonts;
    QHash<QString, PdfFont *> m_fontsByKey;
    std::vector<std::pair<QRawFont, PdfFont *>> m_recentFaces;
    std::string m_content;
    metrics::ShapedLine m_line;
    std::string m_glyphs;
    // Lines of one run already written, by face and text: "[(glyphs)adjustments...]TJ".
    // Pages repeat their headings, and columns their dates, codes and prices.
    struct EncodedLine {
        PdfFont *font;
        double offset;     // of the first glyph from the line's start
        double inkWidth;   // the width that alignment places
        std::string glyphs;
    };
    using EncodedKey = std::pair<const metrics::FontFace *, QString>;
    static constexpr qsizetype kEncodedLinesKept = 8192;   // then forgotten: memory stays flat
    QHash<EncodedKey, EncodedLine> m_encodedLines;
    struct StoredImage {
        qint64 key;
        QRectF source;
        int object;
    };
    std::vector<StoredImage> m_images;
    // Bookmarks are written as soon as the next top level one starts (a group's pages
    // are known by then), so only the current one is held.
    std::vector<Bookmark> m_outline;   // the current top level bookmark, if any
    int m_outlineRoot = 0, m_firstTop = 0, m_lastTop = 0, m_topCount = 0;
    QString m_title, m_creator;
    QByteArray m_xmp;
    DocumentProperties m_information;
};

} // namespace report
