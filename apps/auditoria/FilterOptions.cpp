/*
 * Turns command-line options into audit filters and an open database for the commands that share
 * them. A command registers the options with addTo(), lets parse() check them and fill the
 * filters, and calls runOn() only if parse() returned -1. The parser carries the values between
 * these calls, so the same one has to be passed to each. runOn() reads the target and the lock
 * limit from it again and relies on the checks already made. Errors are turned into a message on
 * standard error and an exit code.
 */
#include "FilterOptions.h"

#include "CliTexts.h"
#include "Commands.h"
#include "ProgressLine.h"

#include "data/Settings.h"
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "db/LockWait.h"
#include "db/Query.h"
#include "io/Error.h"
#include "report/Error.h"
#include "xlsx/Workbook.h"

#include <QRegularExpression>
#include <QTextStream>

namespace auditoria {

namespace {

// The pattern fixes the form, so "2027-1-5" fails; isValid() then rejects dates that do not exist,
// such as 2027-02-30. In that second case *date has already been overwritten with an invalid date.
bool parseDate(const QString &text, QDate *date)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch()) return false;
    *date = QDate::fromString(text, Qt::ISODate);
    return date->isValid();
}

// A code of the filters: a whole number, 0 meaning all.
bool parseCode(const QString &text, double *code)
{
    // Fifteen digits at most, because the code is held in a double: 999999999999999 is below 2^53
    // and therefore exact. Signs, decimals and spaces do not match.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    if (!digits.match(text).hasMatch()) return false;
    *code = text.toDouble();
    return true;
}

} // namespace

// The options with a default always yield a text that read() can convert, so it needs no isSet()
// for them. The company and the dates have none, which is how read() can tell that they are
// missing.
FilterOptions::FilterOptions()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")),
      m_sqlite(QStringLiteral("sqlite"), QStringLiteral("Pasta do banco SQLite do ERP."), QStringLiteral("pasta")),
      m_postgres(QStringLiteral("postgres"), QStringLiteral("Conexão (conninfo do libpq) com o banco PostgreSQL do ERP."),
                 QStringLiteral("conexão")),
      m_company(QStringLiteral("company"), QStringLiteral("Código da empresa."), QStringLiteral("n")),
      m_from(QStringLiteral("from"), QStringLiteral("Data inicial do período."), QStringLiteral("aaaa-mm-dd")),
      m_to(QStringLiteral("to"), QStringLiteral("Data final do período."), QStringLiteral("aaaa-mm-dd")),
      m_warehouse(QStringLiteral("warehouse"), QStringLiteral("Código do almoxarifado (0 = todos, o padrão)."),
                  QStringLiteral("n"), QStringLiteral("0")),
      m_product(QStringLiteral("product"), QStringLiteral("Código do produto (0 = todos, o padrão)."),
                QStringLiteral("código"), QStringLiteral("0")),
      m_account(QStringLiteral("account"), QStringLiteral("Conta estoque (0 = todas, o padrão)."), QStringLiteral("n"),
                QStringLiteral("0")),
      m_lockTimeout(QStringLiteral("lock-timeout"),
                    QStringLiteral("Segundos de espera por um bloqueio de outra sessão antes de desistir (padrão %1).")
                        .arg(data::kDefaultLockTimeoutSeconds),
                    QStringLiteral("segundos"), QString::number(data::kDefaultLockTimeoutSeconds)),
      m_locale(QStringLiteral("locale"),
               QStringLiteral("Localidade dos números impressos (por exemplo pt_BR ou en_US; padrão: a do usuário, "
                              "a brasileira quando ela é C ou POSIX)."),
               QStringLiteral("nome"))
{
}

void FilterOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions(
        {m_help, m_sqlite, m_postgres, m_company, m_from, m_to, m_warehouse, m_product, m_account, m_lockTimeout, m_locale});
}

// Fills *f as it goes, so after a non-empty answer the filters may be half set and must not be
// used.
QString FilterOptions::read(const QCommandLineParser &parser, audit::AuditFilters *f) const
{
    if (parser.isSet(m_sqlite) == parser.isSet(m_postgres))
        return QStringLiteral("Informe o banco: --sqlite PASTA ou --postgres CONEXÃO (apenas um dos dois).");
    // parseCode() accepts 0, which means "all" for the other codes; an audit needs one company, so
    // 0 is refused here.
    if (!parser.isSet(m_company) || !parseCode(parser.value(m_company), &f->company) || f->company == 0)
        return QStringLiteral("Informe a empresa com --company N (um código maior que zero).");
    if (!parser.isSet(m_from) || !parseDate(parser.value(m_from), &f->from))
        return QStringLiteral("Data inicial inválida ou ausente: use --from aaaa-mm-dd.");
    if (!parser.isSet(m_to) || !parseDate(parser.value(m_to), &f->to))
        return QStringLiteral("Data final inválida ou ausente: use --to aaaa-mm-dd.");
    if (!parseCode(parser.value(m_warehouse), &f->warehouse))
        return QStringLiteral("Almoxarifado inválido: %1 (use um número inteiro).").arg(parser.value(m_warehouse));
    if (!parseCode(parser.value(m_account), &f->account))
        return QStringLiteral("Conta estoque inválida: %1 (use um número inteiro).").arg(parser.value(m_account));
    // The product by its number, as the reports show it ("010001" is product 10001, and a
    // code stored with leading zeros, "09003", is product 9003); the run looks the digits up.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    // The product stays a text with its leading zeros, so it may have 18 digits where the codes
    // held in a double stop at 15.
    const QString product = parser.value(m_product);
    if (!digits.match(product).hasMatch())
        return QStringLiteral("Produto inválido: %1 (use o código numérico).").arg(product);
    f->product = product;
    // Both dates are known to be valid by now. A period of a single day, with equal dates, passes.
    if (f->from > f->to)
        return QStringLiteral("Período invertido: a data inicial (%1) é posterior à final (%2).")
            .arg(parser.value(m_from), parser.value(m_to));
    // This acts outside the filters, through a static setting. It stands after the filter checks,
    // so a wrong filter leaves the locale as it was.
    if (parser.isSet(m_locale) && !db::FormatSettings::setLocaleName(parser.value(m_locale)))
        return QStringLiteral("Localidade inválida: %1 (use por exemplo pt_BR ou en_US).").arg(parser.value(m_locale));
    if (lockTimeoutSeconds(parser) == 0)
        return QStringLiteral("Tempo de espera inválido: %1 (use segundos, de 1 a %2).")
            .arg(parser.value(m_lockTimeout))
            .arg(data::kMaxLockTimeoutSeconds);
    return {};
}

// 0 can stand for "invalid" because the smallest accepted wait is 1 second: "abc", "0" and "-5"
// all give 0.
int FilterOptions::lockTimeoutSeconds(const QCommandLineParser &parser) const
{
    bool ok = false;
    const int seconds = parser.value(m_lockTimeout).toInt(&ok);
    return ok && seconds >= 1 && seconds <= data::kMaxLockTimeoutSeconds ? seconds : 0;
}

int FilterOptions::parse(QCommandLineParser &parser, const QStringList &arguments, const QString &command,
                         const QString &usageLine, audit::AuditFilters *filters, const QString &helpEnd) const
{
    if (!parser.parse(arguments)) return usageError(command, parser.errorText());
    if (const QString problem = optionProblem(parser, arguments); !problem.isEmpty())
        return usageError(command, problem);
    // Answered before read(), so that --help works without a database, a company or a period.
    if (parser.isSet(m_help)) {
        QTextStream(stdout) << usageLine << "\n\n" << parser.helpText().section(QLatin1Char('\n'), 1) << "\n"
                            << helpEnd;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(command, QStringLiteral("Argumento inesperado: %1").arg(parser.positionalArguments().first()));
    // The filters are read last, when the command line is known to have no unknown options or
    // stray arguments.
    if (const QString problem = read(parser, filters); !problem.isEmpty()) return usageError(command, problem);
    return -1;
}

// Returns the usage exit code, so that a caller can print and leave in one statement.
int usageError(const QString &command, const QString &message)
{
    QTextStream(stderr) << message << "\n\"auditoria " << command << " --help\" mostra as opções." << Qt::endl;
    return kExitUsage;
}

int FilterOptions::runOn(const QCommandLineParser &parser, const std::function<int(db::Database &)> &work) const
{
    const int lockTimeout = lockTimeoutSeconds(parser);
    // The limit is captured by value, so the notice does not depend on this function's frame.
    // note() first wipes a progress line in mid-drawing, which keeps the two texts from mixing.
    db::setWaitNotice([lockTimeout] {
        ProgressLine::note(QStringLiteral("Aguardando o banco de dados... (uma espera por bloqueio de outra sessão "
                                          "desiste após %1 s)")
                               .arg(lockTimeout));
    });
    try {
        // `cli` holds the database only until the end of the try block, so `work` must not keep
        // the reference it receives.
        auto cli = parser.isSet(m_sqlite) ? CliDatabase::openSqlite(parser.value(m_sqlite), lockTimeout)
                                          : CliDatabase::openPostgres(parser.value(m_postgres), lockTimeout);
        return work(cli->database());
    } catch (const db::Error &e) {
        // Only a lock timeout gets the limit and the option's name added, since raising
        // --lock-timeout would not help with other database errors. Exceptions of types not caught
        // here go on to the caller.
        QTextStream(stderr) << e.message()
                            << (db::isLockTimeout(e)
                                    ? QStringLiteral(" Limite de espera: %1 s (--lock-timeout).").arg(lockTimeout)
                                    : QString())
                            << Qt::endl;
        return kExitFailure;
    } catch (const report::Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return kExitFailure;
    } catch (const io::Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return kExitFailure;
    } catch (const xlsx::Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return kExitFailure;
    }
}

} // namespace auditoria
