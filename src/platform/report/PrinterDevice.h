#pragma once
#include "Page.h"
#include <QPainter>

class QPrinter;
class QWidget;

namespace report {

class Report;

// Draws pages on a printer as they arrive, keeping those in the printer's page range.
// Stays open over several generations (copies printed one after another).
class PrinterDevice : public PageSink {
public:
    explicit PrinterDevice(QPrinter &printer);
    ~PrinterDevice() override;
    void page(Page &&page) override;
    // Ends the print job; throws report::Error when nothing could be printed.
    void finish();

private:
    QPrinter &m_printer;
    QPainter m_painter;
    int m_printed = 0;
};

// Prints `report` on `printer` (set to the report's paper), asking first with the print
// dialog when the report's showPrintDialog is on: printer, page range, copies, and
// printing to a file when the report allows it. Returns false when the user cancels.
bool printReport(Report &report, QPrinter &printer, QWidget *parent = nullptr);
// The same on the system's default printer.
bool printReport(Report &report, QWidget *parent = nullptr);

} // namespace report
