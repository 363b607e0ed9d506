// auditoria reconcile: the stock reconciliation of a company and period (the balance the
// audit's movements build up against the balance the ERP recorded) as CSV or PDF. The exit
// status tells a scheduled job whether something was found.
#include "Commands.h"
#include "FilterOptions.h"
#include "ReconcilePdf.h"
#include "ReportPdf.h"

#include "audit/AuditRun.h"
#include "audit/AuditStatements.h"
#include "audit/CsvExport.h"
#include "audit/OutputFingerprint.h"
#include "audit/XlsxExport.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/RowFingerprint.h"
#include "io/OutputFile.h"
#include "xlsx/Workbook.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>
#include <optional>

namespace auditoria {

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct ReconcileRequest {
    audit::AuditFilters filters;
    audit::ReconciliationOptions options;
    QString csvPath;
    QString pdfPath;
    QString xlsxPath;
};

// A tolerance in kilograms: a number not below 0, with a full stop or a comma.
bool parseTolerance(QString text, double *kg)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{1,9}([.,]\\d{1,6})?$"));
    if (!shape.match(text).hasMatch()) return false;
    *kg = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
}

// The reconciliation rows, read whole (one row per material and warehouse at most).
void openReconciliation(db::Query &q, const audit::AuditFilters &filters, const audit::ReconciliationOptions &options)
{
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(QStringLiteral("Data_Base")).driver());
    q.setSql(audit::statementConciliacao(engine));
    audit::bindReconciliationParameters(q, filters, options);
    q.open();
}

int writeCsv(db::Query &q, io::OutputFile &out)
{
    audit::writeCsv(q, out.device());
    out.commit();
    return kExitOk;
}

// The rows as a workbook (the audit's writer: frozen header, autofilter, numbers and
// dates), carrying their fingerprint (that of the CSV of the same filters).
int writeWorkbook(db::Query &q, xlsx::Workbook &book, const QString &filters)
{
    db::RowFingerprint rows;
    audit::writeXlsx(q, book, rows);
    book.setProperties(xlsx::fingerprintProperties(
        QStringLiteral("Conciliação de estoque"),
        db::makeFingerprint(filters, db::describeDatabase(q.databaseName()), rows)));
    book.save();
    return kExitOk;
}

int run(const ReconcileRequest &r)
{
    // The company rule of the audit's run path: the company exists (by its code) and the
    // user may see it (the database decides), also for the CSV; it becomes the session's
    // current one, whose logo heads the PDF.
    audit::checkCompany(QStringLiteral("Data_Base"), r.filters.company);
    const audit::FilterEcho echo = sessionFilterEcho(r.filters);
    // The PDF reads every row: its summary counts every pair checked, and it prints those
    // without findings only when asked.
    audit::ReconciliationOptions options = r.options;
    options.all = options.all || !r.pdfPath.isEmpty();
    std::optional<io::OutputFile> csv;   // opened first: a refused output costs no statement
    std::optional<xlsx::Workbook> book;
    if (!r.csvPath.isEmpty()) {
        csv.emplace(r.csvPath);
        csv->open();
    } else if (!r.xlsxPath.isEmpty()) {
        book.emplace(r.xlsxPath);
    }
    db::Query q;
    openReconciliation(q, r.filters, options);
    const qint64 checked = q.eof() ? 0 : q.fieldByName(QStringLiteral("pares_verificados")).asInteger();
    const qint64 withFindings = q.eof() ? 0 : q.fieldByName(QStringLiteral("pares_com_achados")).asInteger();
    const int status = csv    ? writeCsv(q, *csv)
                       : book ? writeWorkbook(q, *book, audit::describeFilters(r.filters, r.options))
                              : writeReconciliationPdf(q, r.filters, echo, r.options, r.pdfPath);
    if (status != kExitOk) return status;
    // Without --all and without findings the CSV brings no row, and no count of the pairs.
    if (withFindings == 0)
        err() << "Nenhuma divergência encontrada." << Qt::endl;
    else
        err() << withFindings << (withFindings == 1 ? " material/almoxarifado com achados" : " materiais/almoxarifados com achados")
              << " de " << checked << " verificados." << Qt::endl;
    return withFindings > 0 ? kExitFindings : kExitOk;
}

} // namespace

int runReconcile(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Concilia o estoque de uma empresa e período: compara, por material e almoxarifado, o saldo que os\n"
        "movimentos da auditoria constroem dia a dia com o saldo registrado pelo ERP e aponta as divergências.\n"
        "Código de saída: 0 nada encontrado, 3 há achados, 1 falha, 2 uso incorreto."));
    const FilterOptions filterOptions;
    const QCommandLineOption toleranceOption(
        QStringLiteral("tolerance"), QStringLiteral("Tolerância da diferença de peso, em kg (padrão 0.001)."),
        QStringLiteral("kg"), QStringLiteral("0.001"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Lista também os materiais e almoxarifados sem achados."));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("Arquivo CSV de saída, com todas as colunas (\"-\" para a saída padrão)."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("Arquivo PDF de saída: o relatório de conciliação (A4 paisagem)."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption xlsxOption(QStringLiteral("xlsx"),
                                        QStringLiteral("Planilha (xlsx) de saída, com todas as colunas (\"-\" para a saída padrão)."),
                                        QStringLiteral("arquivo"));
    filterOptions.addTo(parser);
    parser.addOptions({toleranceOption, allOption, csvOption, pdfOption, xlsxOption});

    const auto usage = [](const QString &message) { return usageError(QStringLiteral("reconcile"), message); };
    ReconcileRequest r;
    if (const int status = filterOptions.parse(parser, arguments, QStringLiteral("reconcile"),
                                               QStringLiteral("Uso: auditoria reconcile (--sqlite PASTA | --postgres CONEXÃO) --company N --from DATA --to DATA [opções] (--csv ARQUIVO | --pdf ARQUIVO | --xlsx ARQUIVO)"), &r.filters);
        status >= 0)
        return status;
    if (!parseTolerance(parser.value(toleranceOption), &r.options.tolerance))
        return usage(QStringLiteral("Tolerância inválida: %1 (use kg, por exemplo 0.001).").arg(parser.value(toleranceOption)));
    r.options.all = parser.isSet(allOption);
    if (int(parser.isSet(csvOption)) + int(parser.isSet(pdfOption)) + int(parser.isSet(xlsxOption)) != 1)
        return usage(QStringLiteral("Informe a saída: --csv ARQUIVO, --pdf ARQUIVO ou --xlsx ARQUIVO (\"-\" para a "
                                    "saída padrão; apenas uma)."));
    r.csvPath = parser.value(csvOption);
    r.pdfPath = parser.value(pdfOption);
    r.xlsxPath = parser.value(xlsxOption);

    return filterOptions.runOn(parser, [&](db::Database &) { return run(r); });
}

} // namespace auditoria
