#pragma once
#include "Page.h"
#include "PageSetup.h"
#include "PdfMetadata.h"
#include <QString>
#include <functional>
#include <memory>

namespace io {
class OutputFile;
}

namespace report {

class PdfWriter;
class Report;

// Writes pages into a PDF file as they arrive (nothing but the page being drawn is
// held; see PdfWriter). Text stays text, in the embedded fonts; the pages' outline
// becomes the file's bookmarks. The file goes through the output writer (io::OutputFile): it
// is replaced only when the document is complete, so a failed generation leaves an
// existing file as it was; "-" is standard output; a failed write stops the generation
// at the next page with report::Error.
class PdfFileDevice : public PageSink {
public:
    PdfFileDevice(const QString &path, const PageSetup &setup, const QString &title);
    ~PdfFileDevice() override;

    // The document's title; read when the document begins (begin()).
    void setTitle(const QString &title) { m_title = title; }
    // Written into the file's metadata and document information with the title (see
    // PdfMetadata.h), after the last page: any time before end().
    void setDocumentProperties(const DocumentProperties &properties) { m_properties = properties; }

    void begin() override;
    void page(Page &&page) override;
    void end() override;

private:
    QString m_path;
    PageSetup m_setup;
    QString m_title;
    DocumentProperties m_properties;
    std::unique_ptr<io::OutputFile> m_file;
    std::unique_ptr<PdfWriter> m_writer;
};

// Threads with which every PDF file device of the process packs its pages' content
// (PdfWriter::setEncodingThreads), 0 by default: the pages are packed on the thread that
// lays them out. The command line, which owns its process, sets it; the library in a
// host's process keeps one thread.
void setPdfEncodingThreads(int threads);
int pdfEncodingThreads();

// Which pages a PDF file takes, and who hears of each page written.
struct PdfPages {
    int from = 0, to = 0;                  // a range of page numbers; 0: from the first, to the last
    std::function<void(int)> written;      // the pages written so far, after each
    // After the last page: the document properties then written into the file's metadata
    // in place of the report's (a fingerprint of the rows taken while the pages were written).
    std::function<DocumentProperties()> lastProperties;
};

// Generates `report` into the PDF file `path` through the output writer, titled with the
// report's title as its print-start handler leaves it (Report::pdfTitle), with its document
// properties (Report::pdfDocumentProperties) in the metadata and its outline as bookmarks:
// what the command line writes, and a print to a file. Inside a cancellable work each
// page may end it (db::Cancelled); the file is then left as it was. Returns the pages
// written. Throws report::Error when the file cannot be written, or when a range was given
// and no page lies in it (nothing is written then).
int writePdf(Report &report, const QString &path, const PdfPages &pages = {});

} // namespace report
