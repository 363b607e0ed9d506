#include "PdfDevice.h"
#include "Error.h"
#include "PageRenderer.h"
#include "Report.h"
#include "Units.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include <QPdfWriter>

namespace report {

PdfFileDevice::PdfFileDevice(const QString &path, const PageSetup &setup, const QString &title)
    : m_path(path), m_setup(setup), m_title(title)
{
}

PdfFileDevice::~PdfFileDevice()
{
    if (m_painter.isActive())
        m_painter.end();   // an unfinished document: the save file is discarded
}

void PdfFileDevice::begin()
{
    m_file = std::make_unique<io::OutputFile>(m_path);
    try {
        m_file->open();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
    m_writer = std::make_unique<QPdfWriter>(&m_file->device());
    m_writer->setTitle(m_title);
    m_writer->setCreator(QStringLiteral("Auditoria de Estoque"));
    if (!m_properties.isEmpty())
        m_writer->setDocumentXmpMetadata(xmpMetadata(m_title, m_properties));
    m_writer->setPageLayout(m_setup.pageLayout());
    m_writer->setResolution(kLayoutDpi);   // one device pixel per layout unit
    m_pages = 0;
}

void PdfFileDevice::page(Page &&page)
{
    if (m_pages == 0) {
        if (!m_painter.begin(m_writer.get()))
            throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_path));
    } else {
        m_writer->newPage();
    }
    ++m_pages;
    renderPage(m_painter, page);
    if (m_file->failed())   // a full disk or a closed output: no use drawing the rest
        throw Error(m_file->errorString());
}

void PdfFileDevice::end()
{
    if (m_pages == 0 && !m_painter.begin(m_writer.get()))   // a document has at least one page
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_path));
    m_painter.end();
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
