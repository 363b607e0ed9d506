// auditoria report: runs the stock audit statement of the chosen kind on a database and
// writes its rows as CSV, or the printed report as PDF.
#include "CliDatabase.h"
#include "Commands.h"
#include "ProgressLine.h"
#include "ReportPdf.h"

#include "audit/AuditStatements.h"
#include "audit/CsvExport.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include "report/Error.h"

#include <QCommandLineParser>
#include <QRegularExpression>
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
};

bool parseDate(const QString &text, QDate *date)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch()) return false;
    *date = QDate::fromString(text, Qt::ISODate);
    return date->isValid();
}

// A code of the filters: a whole number, 0 meaning all (the company must be given).
bool parseCode(const QString &text, double *code)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    if (!digits.match(text).hasMatch()) return false;
    *code = text.toDouble();
    return true;
}

QString companyName(const audit::AuditFilters &f)
{
    db::Query q;
    q.setSql(QStringLiteral("select razao_social from talvo_fis.empresa where codigo_empresa = :empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(f.company);
    q.open();
    return q.eof() ? QString() : q.field(0).asString();
}

int run(db::Database &database, const ReportRequest &r)
{
    if (companyName(r.filters).isEmpty()) {
        err() << "Empresa não encontrada: " << QString::number(r.filters.company, 'f', 0) << Qt::endl;
        return kExitFailure;
    }
    if (!r.pdfPath.isEmpty())
        return writeReportPdf(r.filters, r.synthetic, r.pdfPath);
    io::OutputFile out(r.csvPath);   // opened first: a refused output costs no statement
    out.open();
    const audit::Engine engine = audit::engineOfDriver(database.driver());
    db::Query q;
    q.setForwardOnly(true);
    q.setSql(r.synthetic ? audit::statementRelatorioSintetico(engine) : audit::statementRelatorioAnalitico(engine));
    audit::bindParameters(q, r.filters);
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
        "e grava as linhas em CSV ou o relatório impresso em PDF."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption sqliteOption(QStringLiteral("sqlite"), QStringLiteral("Pasta do banco SQLite do ERP."),
                                          QStringLiteral("pasta"));
    const QCommandLineOption postgresOption(QStringLiteral("postgres"),
                                            QStringLiteral("Conexão (conninfo do libpq) com o banco PostgreSQL do ERP."),
                                            QStringLiteral("conexão"));
    const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("Código da empresa."),
                                           QStringLiteral("n"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("Data inicial do período."),
                                        QStringLiteral("aaaa-mm-dd"));
    const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("Data final do período."),
                                      QStringLiteral("aaaa-mm-dd"));
    const QCommandLineOption warehouseOption(QStringLiteral("warehouse"),
                                             QStringLiteral("Código do almoxarifado (0 = todos, o padrão)."),
                                             QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption productOption(QStringLiteral("product"),
                                           QStringLiteral("Código do produto (0 = todos, o padrão)."),
                                           QStringLiteral("código"), QStringLiteral("0"));
    const QCommandLineOption accountOption(QStringLiteral("account"),
                                           QStringLiteral("Conta estoque (0 = todas, o padrão)."), QStringLiteral("n"),
                                           QStringLiteral("0"));
    const QCommandLineOption kindOption(QStringLiteral("kind"),
                                        QStringLiteral("Tipo do relatório: synthetic (sintético, o padrão) ou analytic (analítico)."),
                                        QStringLiteral("tipo"), QStringLiteral("synthetic"));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("Arquivo CSV de saída (\"-\" para a saída padrão)."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("Arquivo PDF de saída: o relatório como é impresso (A4 paisagem; \"-\" para a saída padrão)."),
                                       QStringLiteral("arquivo"));
    parser.addOptions({helpOption, sqliteOption, postgresOption, companyOption, fromOption, toOption, warehouseOption,
                       productOption, accountOption, kindOption, csvOption, pdfOption});

    const auto usage = [&](const QString &message) {
        err() << message << "\n\"auditoria report --help\" mostra as opções." << Qt::endl;
        return kExitUsage;
    };
    if (!parser.parse(arguments)) return usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << "Uso: auditoria report (--sqlite PASTA | --postgres CONEXÃO) --company N --from DATA "
                               "--to DATA [opções] (--csv ARQUIVO | --pdf ARQUIVO)\n\n"
                            << parser.helpText().section(QLatin1Char('\n'), 1);
        return kExitOk;
    }
    if (parser.isSet(sqliteOption) == parser.isSet(postgresOption))
        return usage(QStringLiteral("Informe o banco: --sqlite PASTA ou --postgres CONEXÃO (apenas um dos dois)."));
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("Argumento inesperado: %1").arg(parser.positionalArguments().first()));

    ReportRequest r;
    if (!parser.isSet(companyOption) || !parseCode(parser.value(companyOption), &r.filters.company) ||
        r.filters.company == 0)
        return usage(QStringLiteral("Informe a empresa com --company N (um código maior que zero)."));
    if (!parser.isSet(fromOption) || !parseDate(parser.value(fromOption), &r.filters.from))
        return usage(QStringLiteral("Data inicial inválida ou ausente: use --from aaaa-mm-dd."));
    if (!parser.isSet(toOption) || !parseDate(parser.value(toOption), &r.filters.to))
        return usage(QStringLiteral("Data final inválida ou ausente: use --to aaaa-mm-dd."));
    if (!parseCode(parser.value(warehouseOption), &r.filters.warehouse))
        return usage(QStringLiteral("Almoxarifado inválido: %1 (use um número inteiro).").arg(parser.value(warehouseOption)));
    if (!parseCode(parser.value(accountOption), &r.filters.account))
        return usage(QStringLiteral("Conta estoque inválida: %1 (use um número inteiro).").arg(parser.value(accountOption)));
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    r.filters.product = parser.value(productOption);
    if (!digits.match(r.filters.product).hasMatch())
        return usage(QStringLiteral("Produto inválido: %1 (use o código numérico).").arg(r.filters.product));
    const QString kind = parser.value(kindOption);
    if (kind != QLatin1String("synthetic") && kind != QLatin1String("analytic"))
        return usage(QStringLiteral("Tipo de relatório inválido: %1 (use synthetic ou analytic).").arg(kind));
    r.synthetic = kind == QLatin1String("synthetic");
    if (parser.isSet(csvOption) == parser.isSet(pdfOption))
        return usage(QStringLiteral(
            "Informe a saída: --csv ARQUIVO ou --pdf ARQUIVO (\"-\" para a saída padrão; apenas uma das duas)."));
    r.csvPath = parser.value(csvOption);
    r.pdfPath = parser.value(pdfOption);

    try {
        auto cli = parser.isSet(sqliteOption) ? CliDatabase::openSqlite(parser.value(sqliteOption))
                                              : CliDatabase::openPostgres(parser.value(postgresOption));
        return run(cli->database(), r);
    } catch (const db::Error &e) {
        err() << e.message() << Qt::endl;
        return kExitFailure;
    } catch (const report::Error &e) {
        err() << e.message() << Qt::endl;
        return kExitFailure;
    } catch (const io::Error &e) {
        err() << e.message() << Qt::endl;
        return kExitFailure;
    }
}

} // namespace auditoria
