#include "PdfDevice.h"
#include "Error.h"
#include "PdfWriter.h"
#include "Report.h"
#include "Units.h"
#include "io/Error.h"
#include "io/OutputFile.h"

#include <atomic>

namespace report {

namespace {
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
    m_file = std::make_unique<io::OutputFile>(m_path);
    try {
        m_file->open();
    } catch (const io::Error &e) {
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
    m_writer.reset();
    try {
        m_file->commit();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
}

void writePdf(Report &report, const QString &path)
{
    // The report's print-start handler runs before the document begins and may title it.
    class Titled : public PageSink {
    public:
        Titled(Report &report, PdfFileDevice &device) : m_report(report), m_device(device) {}
        void begin() override
        {
            m_device.setTitle(m_report.pdfTitle());
            m_device.begin();
        }
        void page(Page &&page) override { m_device.page(std::move(page)); }
        void end() override { m_device.end(); }

    private:
        Report &m_report;
        PdfFileDevice &m_device;
    };
    PdfFileDevice device(path, report.pageSetup(), report.pdfTitle());
    device.setDocumentProperties(report.documentProperties());
    Titled titled(report, device);
    report.generate(titled);
}

} // namespace report
