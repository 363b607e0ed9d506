#pragma once
// The outputs of the commands that run the audit (report, reconcile): the options that
// choose one (--csv, --csv-planilha, --pdf, --xlsx and, for report, --fingerprint), the sink of the run
// that writes it, and the line on standard error that says what was written where.
#include "audit/AuditRun.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace auditoria {

enum class OutputKind { Csv, SpreadsheetCsv, Pdf, Xlsx, Fingerprint };

struct OutputChoice {
    OutputKind kind = OutputKind::Csv;
    QString path;   // "-" is standard output; empty for the fingerprint
};

class OutputOptions {
public:
    // `what` words each option's help for the command ("as linhas", "o relatório"...).
    OutputOptions(bool withFingerprint, const QString &csvHelp, const QString &pdfHelp, const QString &xlsxHelp);
    void addTo(QCommandLineParser &parser) const;
    // The chosen output; an empty text in `problem` when exactly one was chosen.
    OutputChoice read(const QCommandLineParser &parser, QString *problem) const;
    // The help's list of outputs, one line each.
    QString helpText() const;

private:
    bool m_withFingerprint;
    QCommandLineOption m_csv, m_spreadsheetCsv, m_pdf, m_xlsx, m_fingerprint;
};

// Runs `request` into the chosen output: the run's checks (a company the user may not see
// throws db::Error; codes the look-ups refuse end the command with their messages and exit
// status 2, before anything is written), the statement with a progress line, and the line
// that says what was written where. Returns 0 or 2 with `result` filled; throws the
// errors FilterOptions::runOn reports.
int runToOutput(const audit::RunRequest &request, const OutputChoice &output, audit::RunResult *result);

} // namespace auditoria
