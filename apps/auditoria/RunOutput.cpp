/*
 * Turns the output options of a command line into one choice and carries an audit run into it.
 * OutputOptions registers the options, and its read() gives back the choice with a problem text
 * that the caller must find empty before using it. runToOutput then checks the request, builds the
 * sink for the choice, feeds the run into it under a progress line and ends with a sentence on
 * standard error. Standard output is left to the data, since "-" may send the rows or pages there.
 */
#include "RunOutput.h"

#include "report/PdfDevice.h"

#include "Commands.h"
#include "ProgressLine.h"

#include "audit/RunSinks.h"
#include "io/OutputFile.h"

#include <QTextStream>
#include <memory>

namespace auditoria {

namespace {

// Gives the caller sole ownership of the sink that matches the choice. The path goes on as typed,
// "-" included.
std::unique_ptr<audit::RunSink> makeSink(const OutputChoice &output)
{
    // There is no default label, so a compiler that warns about switches can point here when
    // OutputKind gains a value.
    switch (output.kind) {
    case OutputKind::Csv: return std::make_unique<audit::CsvSink>(output.path);
    case OutputKind::SpreadsheetCsv: return std::make_unique<audit::SpreadsheetCsvSink>(output.path);
    case OutputKind::Pdf: {
        // The statement's rows are read on a thread of their own while the pages are made
        // and packed: this process's connection serves the run alone.
        auto pdf = std::make_unique<audit::PdfSink>(output.path);
        // Reading ahead goes along with page packing: when the number of encoding threads is 0, as
        // with AUDITORIA_PDF_THREADS=0, the rows are not read on a thread of their own either.
        pdf->setReadAhead(report::pdfEncodingThreads() > 0);
        return pdf;
    }
    case OutputKind::Xlsx: return std::make_unique<audit::XlsxSink>(output.path);
    case OutputKind::Fingerprint: return std::make_unique<audit::FingerprintSink>();
    }
    // Reached only with a value outside the enumeration; the sink is then null, and runToOutput
    // dereferences it without a test.
    return {};
}

// Only exactly 1 takes the singular, so an empty result reads "0 linhas". The words are decoded as
// UTF-8 because some have accents ("página").
QString plural(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// "3564 linhas gravadas em rel.csv", "12 páginas gravadas na saída padrão (310 linhas)".
QString writtenLine(const audit::AuditRun &run, const OutputChoice &output, const audit::RunResult &r)
{
    // The kind is tested first because a fingerprint has an empty path and goes to standard
    // output.
    const QString where = output.kind == OutputKind::Fingerprint || io::isStandardOutputName(output.path)
                              ? QStringLiteral("na saída padrão")
                              : QStringLiteral("em %1").arg(output.path);
    const bool reconciliation = run.kind() == audit::ReportKind::Conciliacao;
    if (output.kind == OutputKind::Pdf) {
        const QString pages = plural(r.pages, "página", "páginas");
        const QString verb = r.pages == 1 ? QStringLiteral("gravada") : QStringLiteral("gravadas");
        // For a reconciliation the row count is left out; reportFindings gives the counts of pairs
        // on a line of its own.
        if (reconciliation)
            return QStringLiteral("Relatório de conciliação: %1 %2 %3").arg(pages, verb, where);
        // The arguments are passed in one call because arg() then replaces the markers in a single
        // pass; with chained calls a path holding "%4" would itself be filled in.
        return QStringLiteral("%1 %2 %3 (%4)").arg(pages, verb, where, plural(r.rows, "linha", "linhas"));
    }
    const QString rows = plural(r.rows, "linha", "linhas");
    if (output.kind == OutputKind::Fingerprint)
        return QStringLiteral("Impressão digital de %1 mostrada %2").arg(rows, where);
    return QStringLiteral("%1 %2 %3").arg(rows, r.rows == 1 ? QStringLiteral("gravada") : QStringLiteral("gravadas"),
                                          where);
}

} // namespace

// The fingerprint option is built in either case, and `m_withFingerprint` decides whether the
// other methods use it.
OutputOptions::OutputOptions(bool withFingerprint, const QString &csvHelp, const QString &pdfHelp,
                             const QString &xlsxHelp)
    : m_withFingerprint(withFingerprint),
      m_csv(QStringLiteral("csv"), csvHelp, QStringLiteral("arquivo")),
      m_spreadsheetCsv(QStringLiteral("csv-planilha"),
                       QStringLiteral("Grava as linhas em CSV para planilha (UTF-8 com BOM, ponto e vírgula, vírgula "
                                      "decimal, datas aaaa-mm-dd, textos que parecem fórmulas como texto); "
                                      "\"-\" é a saída padrão."),
                       QStringLiteral("arquivo")),
      m_pdf(QStringLiteral("pdf"), pdfHelp, QStringLiteral("arquivo")),
      m_xlsx(QStringLiteral("xlsx"), xlsxHelp, QStringLiteral("arquivo")),
      m_fingerprint(QStringLiteral("fingerprint"),
                    QStringLiteral("Mostra a impressão digital (SHA-256) das linhas na saída padrão, sem gravar arquivo."))
{
}

// Without the fingerprint the parser never learns the option and treats --fingerprint as unknown.
void OutputOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_csv, m_spreadsheetCsv, m_pdf, m_xlsx});
    if (m_withFingerprint) parser.addOption(m_fingerprint);
}

// Counts the different outputs that were set and accepts exactly one. With "--csv a.csv --pdf
// b.pdf" the count is 2 and the choice holds the PDF, the later one taken, so it means nothing
// while `problem` has a text. The same option given twice counts once, and its last value is used.
OutputChoice OutputOptions::read(const QCommandLineParser &parser, QString *problem) const
{
    OutputChoice choice;
    int chosen = 0;
    const auto take = [&](const QCommandLineOption &option, OutputKind kind) {
        if (!parser.isSet(option)) return;
        ++chosen;
        choice.kind = kind;
        choice.path = kind == OutputKind::Fingerprint ? QString() : parser.value(option);
    };
    take(m_csv, OutputKind::Csv);
    take(m_spreadsheetCsv, OutputKind::SpreadsheetCsv);
    take(m_pdf, OutputKind::Pdf);
    take(m_xlsx, OutputKind::Xlsx);
    if (m_withFingerprint) take(m_fingerprint, OutputKind::Fingerprint);
    // Cleared first, since the caller tells success by an empty text.
    problem->clear();
    if (chosen != 1)
        *problem = m_withFingerprint
                       ? QStringLiteral("Informe a saída: --csv ARQUIVO, --csv-planilha ARQUIVO, --pdf ARQUIVO ou --xlsx "
                                        "ARQUIVO (\"-\" para a saída padrão), ou --fingerprint (apenas uma delas).")
                       : QStringLiteral("Informe a saída: --csv ARQUIVO, --csv-planilha ARQUIVO, --pdf ARQUIVO ou --xlsx "
                                        "ARQUIVO (\"-\" para a saída padrão; apenas uma).");
    else if (choice.kind != OutputKind::Fingerprint && choice.path.isEmpty())
        *problem = QStringLiteral("Informe o arquivo de saída (\"-\" para a saída padrão).");
    return choice;
}

QString OutputOptions::helpText() const
{
    QString text = QStringLiteral("Saídas (uma delas):\n"
                                  "  --csv ARQUIVO            as linhas em CSV (UTF-8, vírgula, ponto decimal), os dados\n"
                                  "                           exatos para programas; não é para abrir em planilha\n"
                                  "  --csv-planilha ARQUIVO   as linhas em CSV para planilha (ponto e vírgula,\n"
                                  "                           vírgula decimal, aaaa-mm-dd, UTF-8 com BOM)\n"
                                  "  --pdf ARQUIVO            o relatório como é impresso (A4 paisagem)\n"
                                  "  --xlsx ARQUIVO           uma planilha do Excel: o relatório com subtotais,\n"
                                  "                           e as linhas na folha \"Dados\"\n");
    if (m_withFingerprint)
        text += QStringLiteral("  --fingerprint            a impressão digital das linhas, sem arquivo\n");
    text += QStringLiteral("ARQUIVO \"-\" é a saída padrão. Um arquivo só é substituído quando completo.\n");
    return text;
}

int runToOutput(const audit::RunRequest &request, const OutputChoice &output, audit::RunResult *result)
{
    audit::AuditRun run(request);
    run.check();
    // Each refused code has its own message, and all are printed before leaving, so several can be
    // corrected at once. No sink has been made yet, hence nothing is written.
    if (!run.problems().isEmpty()) {
        QTextStream err(stderr);
        for (const QString &p : run.problems())
            err << p << "\n";
        err << "Nada foi gravado." << Qt::endl;
        return kExitUsage;
    }
    const std::unique_ptr<audit::RunSink> sink = makeSink(output);
    {
        // The block ends the progress line before the closing sentence is written, and also when
        // feed() throws.
        ProgressLine progress;
        *result = run.feed(*sink, [&](const QString &text) { progress.show(text); });
    }
    QTextStream err(stderr);
    QString line = writtenLine(run, output, *result);
    // Rows read on a hot standby are as old as its replay: a CSV, which has no properties,
    // is told about here. A line that already ends in parentheses ("(310 linhas)") takes
    // it inside them.
    if (const QString &replica = run.echo().replica; !replica.isEmpty()) {
        // With a replica text R, "12 páginas gravadas em a.pdf (310 linhas)" becomes "... (310
        // linhas; R)", while "310 linhas gravadas em a.csv" becomes "310 linhas gravadas em a.csv
        // (R)".
        if (line.endsWith(QLatin1Char(')')))
            line.insert(line.size() - 1, QStringLiteral("; ") + replica);
        else
            line += QStringLiteral(" (%1)").arg(replica);
    }
    // The full stop is added last, because the test above looks for a parenthesis at the very end
    // of the line.
    err << line << "." << Qt::endl;
    return kExitOk;
}

} // namespace auditoria
