#pragma once
// The outputs a run feeds (AuditRun::feed): each reads the rows of the run's statement and
// writes them through the one output writer, so a failed or interrupted output leaves the
// target as it was.
//  - CsvSink: the rows as CSV (header line, db::csvCell cells);
//  - XlsxSink: the rows as a workbook, with the fingerprint in its document properties;
//  - FingerprintSink: the fingerprint of the rows on standard output, no file;
//  - PdfSink: the printed report (the audit layouts, or the reconciliation's), with the
//    fingerprint of the rows it shows in the file's metadata.
#include "AuditRun.h"

#include <io/OutputFile.h>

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

class XlsxSink : public RunSink {
public:
    explicit XlsxSink(const QString &path);
    ~XlsxSink() override;
    void open(const AuditRun &run) override;
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;

private:
    QString m_path;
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

class PdfSink : public RunSink {
public:
    explicit PdfSink(const QString &path);
    void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) override;
    bool readsEveryPair() const override { return true; }

private:
    QString m_path;
};

} // namespace audit
