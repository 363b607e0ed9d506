#pragma once
// The outputs a run feeds (AuditRun::feed): each reads the rows of the run's statement and
// writes them through the one output writer, so a failed or interrupted output leaves the
// target as it was.
//  - CsvSink: the rows as CSV (header line, db::csvCell cells);
//  - SpreadsheetCsvSink: the rows as CSV for a Brazilian spreadsheet (";", decimal comma);
//  - XlsxSink: the report as a workbook, the rows on its sheet "Dados", with the
//    fingerprint on its first rows and in its document properties;
//  - FingerprintSink: the fingerprint of the rows on standard output, no file;
//  - PdfSink: the printed report (the audit layouts, or the reconciliation's), with the
//    fingerprint of the rows it shows in the file's document information and metadata.
#include "AuditRun.h"

#include <io/OutputFile.h>
#include <report/KeptRows.h>

#include <memory>

namespace xlsx {
class Workbook;
}

namespace audit {

class CsvSink : public RunSink {
public:
    explicit CsvSink(const QString &path);
    void open(const AuditRun &run) override;
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;

private:
    io::OutputFile m_out;
};

// The rows as a CSV for a spreadsheet set up for Brazil (writeSpreadsheetCsv).
class SpreadsheetCsvSink : public RunSink {
public:
    explicit SpreadsheetCsvSink(const QString &path);
    void open(const AuditRun &run) override;
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;

private:
    io::OutputFile m_out;
};

// The workbook: the first sheet shaped like the printed report (XlsxReportSheet.h), the
// sheet "Dados" with the rows as --csv has them; the fingerprint of those rows on the first
// sheet's first rows and in the document properties. The rows are read twice (first for
// "Dados" and the fingerprint, then for the report's sheet, whose first rows carry it);
// rows that changed in between fail the output.
class XlsxSink : public RunSink {
public:
    explicit XlsxSink(const QString &path);
    ~XlsxSink() override;
    // Rows per sheet before a further one (xlsx::Workbook::setRowsPerSheet).
    void setRowsPerSheet(int rows) { m_rowsPerSheet = rows; }
    void open(const AuditRun &run) override;
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;
    // The reconciliation's summary counts every pair; the sheets show the rows --csv has.
    bool readsEveryPair() const override { return true; }

private:
    QString m_path;
    int m_rowsPerSheet = 0;   // the sheet's limit
    std::unique_ptr<xlsx::Workbook> m_book;
};

class FingerprintSink : public RunSink {
public:
    FingerprintSink();
    void open(const AuditRun &run) override;
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;

private:
    io::OutputFile m_out;
};

// The pages are written as the rows arrive, the fingerprint after the last page; a report
// of two passes keeps the rows of its first (report::KeptRows) for its second.
class PdfSink : public RunSink {
public:
    explicit PdfSink(const QString &path);
    // Cells of kept rows held in memory before the rest wait in a temporary file.
    void setMemoryCells(qint64 cells) { m_memoryCells = cells; }
    // A report of one pass reads its rows on a thread of their own while its pages are
    // made (report::ReadAheadSource): for a process whose connection serves the run alone
    // meanwhile (the command line).
    void setReadAhead(bool on) { m_readAhead = on; }
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;
    bool readsEveryPair() const override { return true; }

private:
    QString m_path;
    qint64 m_memoryCells = report::KeptRows::kDefaultMemoryCells;
    bool m_readAhead = false;
};

} // namespace audit
