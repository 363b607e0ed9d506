#pragma once
#include "Page.h"
#include <QPainter>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace report {

class Report;

// Draws pages on a printer as they arrive, keeping those in the printer's page range.
// Stays open over several generations (copies printed one after another). A print to a
// file never comes here: printReport writes it through the PDF writer.
class PrinterDevice : public PageSink {
public:
    explicit PrinterDevice(QPrinter &printer);
    ~PrinterDevice() override;
    void page(Page &&page) override;
    // Ends the print job; throws report::Error when nothing could be printed.
    void finish();
    // Called after each page drawn, with the pages drawn so far.
    void setPagePrinted(std::function<void(int)> f) { m_pagePrinted = std::move(f); }

private:
    QPrinter &m_printer;
    std::function<void(int)> m_pagePrinted;
    QPainter m_painter;
    int m_printed = 0;
};

// Prints `report` on `printer` (set to the report's paper), asking first with the print
// dialog when the report's showPrintDialog is on: printer, page range, copies, and
// printing to a file when the report allows it. Returns false when the user cancels.
// The page range goes up to `pageCount` when the pages are known (a preview), else up to
// 99,999; every print starts from all the pages. The dialog starts from the printer or
// file and the copies chosen at the last print of the session; the first time, from the
// system's default printer, or, when the system has no printer and the report may print to
// a file, from the report's file (Report::textFileName, "Report.pdf" in the user's
// documents folder; proposedFile). A print to a file is written as writePdf writes it.
bool printReport(Report &report, QPrinter &printer, QWidget *parent = nullptr, int pageCount = 0);
// The same on a printer of the session's last choice (the default printer at first).
bool printReport(Report &report, QWidget *parent = nullptr, int pageCount = 0);

// Runs on each print dialog before it opens (the module puts Qt's texts of it in its
// language); empty: nothing.
void setPrintDialogHook(std::function<void(QWidget *dialog)> hook);

// Where a print to `file` is proposed: there, its folder created when missing; in the
// home folder when that folder cannot be made.
QString proposedFile(const QString &file);

// What the last confirmed print dialog of the session chose; forgotten with clear().
// The page range is kept for the record; a new print starts from all the pages.
struct PrintChoice {
    bool chosen = false;
    QString printerName;
    QString outputFileName;   // printing to a file when not empty
    int copies = 1;
    bool collate = true;
    bool pageRange = false;
    int fromPage = 0, toPage = 0;

    static PrintChoice &session();
    void remember(const QPrinter &printer);
    void applyTo(QPrinter &printer) const;
    void clear() { *this = PrintChoice(); }
};

} // namespace report
