/*
 * Sends a report's pages to a PDF file through io::OutputFile and PdfWriter. writePdf() puts a
 * sink in front of the device that supplies title and properties, drops pages outside the range
 * and lets a cancellation through. begin() creates the file and the writer, so it must come before
 * page() and end(). The file is committed as the last step of end(); an exception on the way there
 * skips the commit.
 */
#include "PdfDevice.h"
#include "Error.h"
#include "PdfWriter.h"
#include "Report.h"
#include "Units.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include "platform/db/CancellableWork.h"

#include <atomic>

namespace report {

namespace {
// Shared by the whole process and atomic, so it may be set on one thread while another begins a
// document. begin() reads it once, so a change reaches later documents.
std::atomic<int> encodingThreads{0};
}

void setPdfEncodingThreads(int threads)
{
    encodingThreads = std::max(0, threads);
}

int pdfEncodingThreads()
{
    return encodingThreads;
}

PdfFileDevice::PdfFileDevice(const QString &path, const PageSetup &setup, const QString &title)
    : m_path(path), m_setup(setup), m_title(title)
{
}

PdfFileDevice::~PdfFileDevice() = default;   // an unfinished document: the save file is discarded

void PdfFileDevice::begin()
{
    // The file comes first because the writer is given a pointer to its device.
    m_file = std::make_unique<io::OutputFile>(m_path);
    try {
        m_file->open();
    } catch (const io::Error &e) {
        // Callers of the device expect report::Error, so the output layer's error is converted
        // here and at the commit.
        throw Error(e.message());
    }
    m_writer = std::make_unique<PdfWriter>(&m_file->device());
    m_writer->setTitle(m_title);
    m_writer->setCreator(QStringLiteral("Auditoria de Estoque"));
    m_writer->setEncodingThreads(pdfEncodingThreads());
}

void PdfFileDevice::page(Page &&page)
{
    // A full disk or a closed output: no use writing the rest.
    if (!m_writer->addPage(page) || m_file->failed())
        throw Error(m_file->failed() ? m_file->errorString()
                                     : QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_path));
}

void PdfFileDevice::end()
{
    m_writer->setXmpMetadata(xmpMetadata(m_title, m_properties));
    m_writer->setInformation(m_properties);
    if (!m_writer->finish() || m_file->failed())
        throw Error(m_file->failed() ? m_file->errorString()
                                     : QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_path));
    // finish() has flushed the writer's bytes; it is released before the commit because it holds
    // the file's device.
    m_writer.reset();
    try {
        m_file->commit();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
}

int writePdf(Report &report, const QString &path, const PdfPages &pages)
{
    // The report's print-start handler runs before the document begins and may title it;
    // the properties are asked for then as well.
    class Titled : public PageSink {
    public:
        Titled(Report &report, PdfFileDevice &device, const PdfPages &pages)
            : m_report(report), m_device(device), m_pages(pages) {}
        void begin() override
        {
            m_device.setTitle(m_report.pdfTitle());
            m_device.setDocumentProperties(m_report.pdfDocumentProperties());
            m_device.begin();
        }
        void page(Page &&page) override
        {
            // Checked before the range, so that a long stretch of skipped pages can be cancelled
            // too.
            db::CancellableWork::checkCancel();
            // Both ends are inclusive and 0 leaves an end open: from 3, to 0 takes page 3 and
            // those after it.
            if ((m_pages.from > 0 && page.number < m_pages.from) || (m_pages.to > 0 && page.number > m_pages.to))
                return;
            m_device.page(std::move(page));
            ++m_written;
            if (m_pages.written)
                m_pages.written(m_written);
        }
        void end() override
        {
            // Thrown before the device ends, so the empty document is not committed over an
            // existing file.
            if (m_written == 0 && (m_pages.from > 0 || m_pages.to > 0))
                throw Error(QStringLiteral("Nenhuma página do relatório está no intervalo escolhido."));
            // Must precede the device's end(), which writes the properties; the new list replaces
            // the earlier one whole.
            if (m_pages.lastProperties)
                m_device.setDocumentProperties(m_pages.lastProperties());
            m_device.end();
        }
        int written() const { return m_written; }

    private:
        Report &m_report;
        PdfFileDevice &m_device;
        const PdfPages &m_pages;
        int m_written = 0;
    };
    PdfFileDevice device(path, report.pageSetup(), report.pdfTitle());
    Titled titled(report, device, pages);
    report.generate(titled);
    return titled.written();
}

} // namespace report
