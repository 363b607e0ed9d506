// auditoria report: runs the stock audit statement of the chosen kind on a database and
// writes its rows as CSV, or the printed report as PDF.
#include "CliDatabase.h"
#include "Commands.h"
#include "ProgressLine.h"
#include "FilterOptions.h"
#include "ReportPdf.h"
#include "ReportXlsx.h"

#include "audit/AuditRun.h"
#include "audit/CsvExport.h"
#include "audit/OutputFingerprint.h"
#include "db/Database.h"
#include "db/Query.h"
#include "io/Error.h"
#include "io/OutputFile.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace auditoria {

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct ReportRequest {
    audit::AuditFilters filters;
    bool synthetic = true;
    QString csvPath;
    QString pdfPath;
    QString xlsxPath;
    bool fingerprint = false;
};

int run(db::Database &, const ReportRequest &r)
{
    // Every output follows the window's company rule: the company exists (by its code) and
    // the user may see it.
    audit::checkCompany(QStringLiteral("Data_Base"), r.filters.company);
    if (!r.pdfPath.isEmpty())
        return writeReportPdf(r.filters, r.synthetic, r.pdfPath);
    if (!r.xlsxPath.isEmpty())
        return writeReportXlsx(db::describeDatabase(), r.filters, r.synthetic, r.xlsxPath);
    if (r.fingerprint)
        return printFingerprint(db::describeDatabase(), r.filters, r.synthetic);
    io::OutputFile out(r.csvPath);   // opened first: a refused output costs no statement
    out.open();
    db::Query q;
    q.setForwardOnly(true);
    // The run path of the stock audit window: the company rule, the statement, the filters.
    audit::prepareRun(q, r.synthetic ? audit::ReportKind::Sintetico : audit::ReportKind::Analitico, r.filters);
    q.open();

    qint64 rows = 0;
    {
        ProgressLine progress;
        rows = audit::writeCsv(q, out.device(), [&](qint64 n) { progress.show(QStringLiteral("%1 linhas").arg(n)); });
        out.commit();
    }
    if (!out.isStandardOutput()) err() << rows << " linhas gravadas em " << r.csvPath << Qt::endl;
    return kExitOk;
}

} // namespace

int runReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Executa o relatório de auditoria de estoque (sintético ou analítico) de uma empresa e período\n"
        "e grava as linhas em CSV ou numa planilha, o relatório impresso em PDF, ou mostra a impressão\n"
        "digital das linhas."));
    const FilterOptions filterOptions;
    const QCommandLineOption kindOption(QStringLiteral("kind"),
                                        QStringLiteral("Tipo do relatório: synthetic (sintético, o padrão) ou analytic (analítico)."),
                                        QStringLiteral("tipo"), QStringLiteral("synthetic"));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("Arquivo CSV de saída (\"-\" para a saída padrão)."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("Arquivo PDF de saída: o relatório como é impresso (A4 paisagem; \"-\" para a saída padrão)."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption xlsxOption(QStringLiteral("xlsx"),
                                        QStringLiteral("Planilha (xlsx) de saída: as linhas com cabeçalho fixo, filtro, números e datas (\"-\" para a saída padrão)."),
                                        QStringLiteral("arquivo"));
    const QCommandLineOption fingerprintOption(QStringLiteral("fingerprint"),
                                               QStringLiteral("Mostra a impressão digital (SHA-256) das linhas, sem gravar arquivo."));
    filterOptions.addTo(parser);
    parser.addOptions({kindOption, csvOption, pdfOption, xlsxOption, fingerprintOption});

    const auto usage = [](const QString &message) { return usageError(QStringLiteral("report"), message); };
    ReportRequest r;
    if (const int status = filterOptions.parse(parser, arguments, QStringLiteral("report"),
                                               QStringLiteral("Uso: auditoria report (--sqlite PASTA | --postgres CONEXÃO) --company N --from DATA --to DATA [opções] (--csv ARQUIVO | --pdf ARQUIVO | --xlsx ARQUIVO | --fingerprint)"), &r.filters);
        status >= 0)
        return status;
    const QString kind = parser.value(kindOption);
    if (kind != QLatin1String("synthetic") && kind != QLatin1String("analytic"))
        return usage(QStringLiteral("Tipo de relatório inválido: %1 (use synthetic ou analytic).").arg(kind));
    r.synthetic = kind == QLatin1String("synthetic");
    if (int(parser.isSet(csvOption)) + int(parser.isSet(pdfOption)) + int(parser.isSet(xlsxOption)) +
            int(parser.isSet(fingerprintOption)) != 1)
        return usage(QStringLiteral("Informe a saída: --csv ARQUIVO, --pdf ARQUIVO ou --xlsx ARQUIVO (\"-\" para a saída "
                                    "padrão), ou --fingerprint (apenas uma delas)."));
    r.csvPath = parser.value(csvOption);
    r.pdfPath = parser.value(pdfOption);
    r.xlsxPath = parser.value(xlsxOption);
    r.fingerprint = parser.isSet(fingerprintOption);

    return filterOptions.runOn(parser, [&](db::Database &database) { return run(database, r); });
}

} // namespace auditoria
