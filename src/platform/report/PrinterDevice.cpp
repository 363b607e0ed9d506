#include "PrinterDevice.h"
#include "Error.h"
#include "PageRenderer.h"
#include "Report.h"
#include <QPrintDialog>
#include <QPrinter>

namespace report {

PrinterDevice::PrinterDevice(QPrinter &printer) : m_printer(printer) {}

PrinterDevice::~PrinterDevice()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PrinterDevice::page(Page &&page)
{
    if (m_printer.printRange() == QPrinter::PageRange) {
        const int from = m_printer.fromPage(), to = m_printer.toPage();
        if ((from > 0 && page.number < from) || (to > 0 && page.number > to))
            return;
    }
    if (m_printed == 0) {
        if (!m_painter.begin(&m_printer))
            throw Error(QStringLiteral("Não foi possível iniciar a impressão na impressora \"%1\".")
                            .arg(m_printer.printerName()));
    } else if (!m_printer.newPage()) {
        throw Error(QStringLiteral("A impressora recusou uma nova página."));
    }
    ++m_printed;
    const double scale = deviceScale(m_printer.resolution());
    m_painter.resetTransform();
    m_painter.scale(scale, scale);
    renderPage(m_painter, page);
}

void PrinterDevice::finish()
{
    if (m_printed == 0)
        throw Error(QStringLiteral("Nenhuma página do relatório está no intervalo escolhido."));
    m_painter.end();
}

namespace {

// The report's own paper and orientation rule the layout of its pages; pages are drawn
// on the whole sheet.
void applyPaper(QPrinter &printer, const PageSetup &setup)
{
    printer.setPageSize(setup.pageSize());
    printer.setPageOrientation(setup.orientation);
    printer.setFullPage(true);
}

} // namespace

bool printReport(Report &report, QPrinter &printer, QWidget *parent)
{
    printer.setDocName(report.documentName());
    applyPaper(printer, report.pageSetup());
    if (report.showPrintDialog()) {
        QPrintDialog dialog(&printer, parent);
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange
                                                         | QAbstractPrintDialog::PrintCollateCopies
                                                         | QAbstractPrintDialog::PrintShowPageSize;
        if (report.allowPrintToFile())
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        dialog.setMinMax(1, 9999);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        applyPaper(printer, report.pageSetup());
    }
    PrinterDevice device(printer);
    // Printers that cannot print copies themselves get them one after another.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int copy = 0; copy < copies; ++copy)
        report.generate(device);
    device.finish();
    return true;
}

bool printReport(Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    return printReport(report, printer, parent);
}

} // namespace report
