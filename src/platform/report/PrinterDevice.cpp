#include "PrinterDevice.h"
#include "Error.h"
#include "platform/db/CancellableWork.h"
#include "PageRenderer.h"
#include "PdfDevice.h"
#include "Report.h"
#include "io/DiskSpace.h"
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

namespace report {

PrinterDevice::PrinterDevice(QPrinter &printer) : m_printer(printer) {}

PrinterDevice::~PrinterDevice()
{
    if (!m_painter.isActive())
        return;
    // The print stopped half way (a failure, a cancel): the job is aborted where the
    // printer allows it.
    m_printer.abort();
    m_painter.end();
}

void PrinterDevice::page(Page &&page)
{
    // In a cancellable work (a window's run) the window handles its events between pages
    // and a cancel stops the print here.
    db::CancellableWork::checkCancel();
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
    if (m_pagePrinted)
        m_pagePrinted(m_printed);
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

PrintChoice &PrintChoice::session()
{
    static PrintChoice choice;
    return choice;
}

void PrintChoice::remember(const QPrinter &printer)
{
    chosen = true;
    outputFileName = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    printerName = outputFileName.isEmpty() ? printer.printerName() : QString();
    copies = std::max(1, printer.copyCount());
    collate = printer.collateCopies();
    pageRange = printer.printRange() == QPrinter::PageRange;
    fromPage = pageRange ? printer.fromPage() : 0;
    toPage = pageRange ? printer.toPage() : 0;
}

void PrintChoice::applyTo(QPrinter &printer) const
{
    if (!outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFileName);
    } else if (!printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    // Pages are chosen for one report: the next one starts from all of its pages.
    printer.setPrintRange(QPrinter::AllPages);
}

namespace {

std::function<void(QWidget *)> &printDialogHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

} // namespace

void setPrintDialogHook(std::function<void(QWidget *dialog)> hook)
{
    printDialogHook() = std::move(hook);
}

QString proposedFile(const QString &file)
{
    const QFileInfo info(file);
    if (QDir().mkpath(info.absolutePath()))
        return info.absoluteFilePath();
    return QDir::home().filePath(info.fileName());
}

namespace {

constexpr int kMostPages = 99999;

// Where the dialog starts: the session's last choice, else the default printer, else
// (no printer on the system) the report's own file when it may print to one.
void proposeTarget(const Report &report, QPrinter &printer)
{
    const PrintChoice &last = PrintChoice::session();
    if (last.chosen) {
        if (!last.outputFileName.isEmpty() && !report.allowPrintToFile())
            return;   // the file was another report's choice; this one prints on paper
        last.applyTo(printer);
        return;
    }
    if (report.allowPrintToFile() && !report.textFileName().isEmpty() && QPrinterInfo::defaultPrinter().isNull() &&
        printer.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(proposedFile(report.textFileName()));
    }
}

// A print to a file: the pages go through the PDF writer and the output writer, as the
// command line writes a report (bookmarks, title, document properties, embedded fonts;
// the file replaced only when complete). Copies make no sense in one file.
void printToFile(Report &report, const QPrinter &printer)
{
    PdfPages pages;
    if (printer.printRange() == QPrinter::PageRange) {
        pages.from = printer.fromPage();
        pages.to = printer.toPage();
    }
    pages.written = report.pagePrinted;
    const QString file = printer.outputFileName();
    try {
        writePdf(report, file, pages);
    } catch (const Error &e) {
        if (!io::isDiskFull(file))
            throw;
        throw Error(io::diskFullLead(file, QStringLiteral("gravar a impressão \"%1\"").arg(QFileInfo(file).fileName())) +
                    QLatin1Char('\n') + e.message());
    }
}

} // namespace

bool printReport(Report &report, QPrinter &printer, QWidget *parent, int pageCount)
{
    printer.setDocName(report.documentName());
    applyPaper(printer, report.pageSetup());
    if (report.showPrintDialog()) {
        proposeTarget(report, printer);
        const int most = pageCount > 0 ? pageCount : kMostPages;
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > most)
            printer.setPrintRange(QPrinter::AllPages);
        QPrintDialog dialog(&printer, parent);
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange
                                                         | QAbstractPrintDialog::PrintCollateCopies
                                                         | QAbstractPrintDialog::PrintShowPageSize;
        if (report.allowPrintToFile())
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        dialog.setMinMax(1, most);
        if (printDialogHook())
            printDialogHook()(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        PrintChoice::session().remember(printer);
        applyPaper(printer, report.pageSetup());
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        printToFile(report, printer);
        return true;
    }
    PrinterDevice device(printer);
    device.setPagePrinted(report.pagePrinted);
    // Printers that cannot print copies themselves get them one after another.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int copy = 0; copy < copies; ++copy)
        report.generate(device);
    device.finish();
    return true;
}

bool printReport(Report &report, QWidget *parent, int pageCount)
{
    QPrinter printer(QPrinter::HighResolution);
    return printReport(report, printer, parent, pageCount);
}

} // namespace report
