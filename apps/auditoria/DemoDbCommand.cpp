// auditoria demo-db: creates the ERP database stand-in in an empty SQLite folder or an
// empty PostgreSQL database and fills it with the generated demo data.
#include "CliTexts.h"
#include "Commands.h"

#include "erpdb/PostgresErp.h"
#include "erpdb/RolePassword.h"
#include "erpdb/SqliteErp.h"
#include "erpdb/demo/DemoData.h"
#include "erpdb/demo/PostgresSink.h"
#include "erpdb/demo/SqliteSink.h"
#include "io/Error.h"
#include "io/TemporaryFolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include "db/FormatSettings.h"
#include <QTextStream>

#include <libpq-fe.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace auditoria {

namespace {

namespace demo = erpdb::demo;

// One stream with one buffer serves the whole command, so messages come out in the order they were
// written. It is buffered, so a message has to end with Qt::endl or Qt::flush to appear at once.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns the exit code along with printing, so that a caller can leave with `return
// failure(...)`.
int failure(const QString &message)
{
    err() << message << Qt::endl;
    return kExitFailure;
}

// The password of the database role TALVO_USER, which a connection of the module's own
// enables, comes from the same deployment setting the module reads
// (AUDITORIA_DB_ROLE_PASSWORD); without it the database defines none.
std::string rolePasswordSetting() { return qEnvironmentVariable("AUDITORIA_DB_ROLE_PASSWORD").toStdString(); }
const std::string kRole = "TALVO_USER";

// Fixed notation keeps large counts readable: 1500000 does not turn into 1.5e+06. Row counts pass
// through double, which is exact up to 2^53.
QString numberText(double n, int decimals = 0)
{
    return db::FormatSettings::locale().toString(n, 'f', decimals);
}

// Progress on stderr: one line per finished table; on a terminal also the running count.
class ConsoleProgress {
public:
    // The clock starts here, so the time in summary() runs from construction and includes
    // generating the rows as well as storing them.
    ConsoleProgress() : m_tty(isatty(STDERR_FILENO)) { m_clock.start(); }

    void operator()(const demo::Progress &p)
    {
        // A report that comes before any measurable time has passed shows a rate of 0 instead of
        // dividing by zero; 50000 rows in 2 s give 25000.
        const double rate = p.seconds > 0 ? p.rows / p.seconds : 0;
        const QString line = QStringLiteral("%1: %2 linhas (%3 linhas/s)")
                                 .arg(QString::fromStdString(p.table), numberText(p.rows), numberText(rate));
        if (p.done) {
            // Only a table's finishing report adds to the total. Adding the running counts too
            // would count the same rows more than once.
            m_total += p.rows;
            // On a terminal the finished line replaces the running count: \r goes back to the
            // first column and ESC[K clears the rest. Elsewhere the control codes are left out, so
            // a log gets plain lines.
            err() << (m_tty ? "\r\033[K" : "") << line << Qt::endl;
        } else if (m_tty) {
            // No line end here, so the next report can overwrite this one; the flush makes it
            // visible without one.
            err() << "\r\033[K" << line << Qt::flush;
        }
    }

    void summary()
    {
        const double seconds = m_clock.elapsed() / 1000.0;
        err() << "Concluído: " << numberText(m_total) << " linhas em " << numberText(seconds, 1) << " s ("
              << numberText(seconds > 0 ? m_total / seconds : 0) << " linhas/s)." << Qt::endl;
    }

private:
    bool m_tty;
    QElapsedTimer m_clock;
    qint64 m_total = 0;
};

// Shared by both targets. An exception from the generator or the sink passes through to the
// caller's catch, and then no summary is printed.
void fill(const demo::Options &options, demo::RowSink &sink)
{
    ConsoleProgress progress;
    // The lambda refers to `progress` itself, so the total that summary() prints is gathered in
    // this object and not in a copy.
    demo::generate(options, sink, [&](const demo::Progress &p) { progress(p); });
    progress.summary();
}

// Written into a folder while a load fills it; removed just before the folder is moved
// into place. A folder that still holds it holds an interrupted load.
const char *const kUnfinishedMarker = "CARGA-INCOMPLETA.txt";

// A folder left by an interrupted load: the marker, or a SQLite journal that no finished
// load leaves behind.
bool holdsInterruptedLoad(const QDir &dir)
{
    return dir.exists(QString::fromLatin1(kUnfinishedMarker)) ||
           !dir.entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal")}, QDir::Files | QDir::Hidden).isEmpty();
}

// Checks the target, loads into a temporary folder, then moves it into place. Once the database is
// being opened, the first failure is kept in `problem` and not returned at once, so that every
// path reaches the code that closes the connection.
int toSqlite(const QString &folder, const demo::Options &options)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return failure(QStringLiteral("O destino não é uma pasta: %1").arg(folder));
    // Has to come before the emptiness check: an interrupted load also leaves a non-empty folder,
    // and the user would get the general message instead of the advice to delete it.
    if (info.exists() && holdsInterruptedLoad(QDir(folder)))
        return failure(QStringLiteral("A pasta %1 contém uma carga interrompida do banco de demonstração (incompleta, "
                                      "inutilizável): apague-a (rm -r \"%1\") e execute demo-db de novo.")
                           .arg(folder));
    // Hidden entries count too, so a folder holding nothing but a dot file is refused.
    if (info.exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return failure(QStringLiteral("A pasta de destino não está vazia: %1").arg(folder));
    // For the target /dados/erp the parent is /dados and the file name erp. Missing parents are
    // created here because the temporary folder is made inside the parent.
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return failure(QStringLiteral("Não foi possível criar a pasta %1.").arg(parent));

    // The load fills a temporary folder beside the target, which becomes the target only
    // when complete: an interrupted load leaves no folder, or the old empty one.
    std::unique_ptr<io::TemporaryFolder> work;
    try {
        work = std::make_unique<io::TemporaryFolder>(parent, info.fileName(), 0777);
    } catch (const io::Error &e) {
        return failure(e.message());
    }
    // Everything goes into the folder through its descriptor, whatever happens to its name
    // in a parent other users may write to.
    {
        const QByteArray note = "Carga interrompida do banco de demonstração: apague esta pasta e execute "
                                "\"auditoria demo-db\" de novo.\n";
        // O_EXCL and O_NOFOLLOW make the call fail if the name already exists, even as a symbolic
        // link, so an existing file is never written through.
        const int fd = ::openat(work->descriptor(), kUnfinishedMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0666);
        // A short write counts as a failure, not just a result of -1.
        bool written = fd >= 0 && ::write(fd, note.constData(), size_t(note.size())) == note.size();
        // Kept now because the close() below may change errno.
        int error = errno;
        // close() runs whenever the file was opened, as it stands before `written` in the
        // condition. Its own error is reported only when the write succeeded; otherwise the
        // earlier one stands.
        if (fd >= 0 && ::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written)
            return failure(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(parent, qt_error_string(error)));
    }

    std::string error;
    // Each branch of this chain runs only if the steps before it succeeded, so `problem` names the
    // first one that failed.
    sqlite3 *db = erpdb::sqlite::open(QFile::encodeName(work->reachablePath()).toStdString(), true, {}, &error);
    QString problem;
    if (!db) {
        problem = QStringLiteral("Não foi possível criar o banco SQLite em %1: %2").arg(folder, QString::fromStdString(error));
    } else if (!erpdb::sqlite::createSchema(db, &error)) {
        problem = QStringLiteral("Falha ao criar as tabelas do ERP: %1").arg(QString::fromStdString(error));
    } else if (!rolePasswordSetting().empty() && !erpdb::sqlite::defineRolePassword(db, kRole, rolePasswordSetting(), &error)) {
        problem = QStringLiteral("Falha ao definir a senha do papel: %1").arg(QString::fromStdString(error));
    } else {
        try {
            // The sink's scope is the try block, so it is destroyed before sqlite3_close() below,
            // whether the load ends normally or throws.
            demo::SqliteSink sink(db);
            fill(options, sink);
        } catch (const std::exception &e) {
            problem = QStringLiteral("Falha ao gravar os dados de demonstração: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    // When sqlite3_close() refuses, for instance because a statement is still open, the connection
    // stays valid. That is why its message can still be read, and why sqlite3_close_v2() is then
    // needed to let go of it. An earlier problem is not overwritten.
    if (db && sqlite3_close(db) != SQLITE_OK) {
        if (problem.isEmpty())
            problem = QStringLiteral("Falha ao fechar o banco SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
    }
    if (!problem.isEmpty())
        return failure(problem);   // the temporary folder goes with `work`
    try {
        // Thrown rather than returned, so that a failed removal and a failed move end in the same
        // handler. The database is already closed at this point, so nothing is writing to the
        // folder when it moves.
        if (::unlinkat(work->descriptor(), kUnfinishedMarker, 0) != 0)
            throw io::Error(QStringLiteral("Não foi possível concluir a carga em %1: %2.")
                                .arg(work->path(), qt_error_string(errno)));
        work->moveTo(info.absoluteFilePath());
    } catch (const io::Error &e) {
        return failure(e.message());
    }
    err() << "Banco de demonstração criado na pasta " << QDir(folder).absolutePath() << Qt::endl;
    return kExitOk;
}

// True when the database holds no schema and no table of its own.
bool isEmptyDatabase(PGconn *conn, QString *problem)
{
    // Adds the count of foreign schemas to the count of relations in public: one extra schema and
    // two tables in public give 3. Views and sequences count as well. The backslash makes the
    // underscore literal; without it a user's schema named "pgdados" would match the pattern and
    // be overlooked.
    PGresult *r = PQexec(conn,
                         "SELECT (SELECT count(*) FROM pg_namespace"
                         "         WHERE nspname NOT IN ('public', 'information_schema')"
                         "           AND nspname NOT LIKE 'pg\\_%')"
                         "     + (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                         "         WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p', 'f', 'S'))");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        *problem = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        return false;
    }
    // libpq hands the count over as text, hence the comparison with "0".
    const bool empty = QByteArray(PQgetvalue(r, 0, 0)) == "0";
    PQclear(r);
    if (!empty)
        *problem = QStringLiteral("O banco de dados de destino não está vazio: ele já contém esquemas ou tabelas.");
    return empty;
}

// Follows the same scheme as toSqlite(): the first failure goes into `problem`, and the
// transaction and the connection are ended in one place below.
int toPostgres(const QString &conninfo, const demo::Options &options)
{
    PGconn *conn = erpdb::postgres::connect(conninfo.toStdString());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied before PQfinish(), which frees the text libpq returned. A connection that failed
        // still has to be finished.
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return failure(QStringLiteral("Não foi possível conectar ao PostgreSQL: %1").arg(message));
    }
    // Read now for the closing message, which is printed after the connection is gone.
    const QString database = QString::fromUtf8(PQdb(conn));
    QString problem;
    std::string error;
    // Tables, role password and rows in one transaction: a failed or interrupted load
    // (the connection drops with the process) leaves the database as it was, empty.
    if (isEmptyDatabase(conn, &problem)) {
        // The result is dropped because the transaction status on the next line tells whether
        // BEGIN took effect.
        PQclear(PQexec(conn, "BEGIN"));
        if (PQtransactionStatus(conn) != PQTRANS_INTRANS)
            problem = QStringLiteral("Não foi possível iniciar a transação da carga: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    }
    if (!problem.isEmpty()) {
        // nothing was changed
    } else if (!erpdb::postgres::install(conn, &error)) {
        problem = QStringLiteral("Falha ao instalar as tabelas do ERP: %1").arg(QString::fromStdString(error));
    } else if (!rolePasswordSetting().empty() &&
               !erpdb::postgres::defineRolePassword(conn, kRole, rolePasswordSetting(), &error)) {
        problem = QStringLiteral("Falha ao definir a senha do papel: %1").arg(QString::fromStdString(error));
    } else {
        try {
            demo::PostgresSink sink(conn);
            fill(options, sink);
        } catch (const std::exception &e) {
            problem = QStringLiteral("Falha ao gravar os dados de demonstração: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    // Idle means that no transaction was opened. After a failed statement the status is "in
    // error", not idle, so this branch still sends the ROLLBACK.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PGresult *end = PQexec(conn, problem.isEmpty() ? "COMMIT" : "ROLLBACK");
        // The load counts as done only once COMMIT succeeds, since the server can still refuse the
        // rows at that point.
        if (problem.isEmpty() && PQresultStatus(end) != PGRES_COMMAND_OK)
            problem = QStringLiteral("Falha ao gravar os dados de demonstração: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        PQclear(end);
    }
    PQfinish(conn);
    if (!problem.isEmpty())
        return failure(problem);
    err() << "Banco de demonstração criado no banco de dados " << database << Qt::endl;
    return kExitOk;
}

} // namespace

// Reads and checks all the options before it touches a folder or a database; a wrong option ends
// with exit code 2, a failed load with 1.
int runDemoDb(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Cria o banco de dados do ERP em uma pasta SQLite vazia ou em um banco PostgreSQL vazio e o preenche\n"
        "com dados de demonstração: três empresas e um ano de estoques, notas, produção e pedidos.\n"
        "Os mesmos parâmetros geram sempre os mesmos dados."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption sqliteOption(QStringLiteral("sqlite"),
                                          QStringLiteral("Pasta (vazia ou inexistente) do banco SQLite."),
                                          QStringLiteral("pasta"));
    const QCommandLineOption postgresOption(QStringLiteral("postgres"),
                                            QStringLiteral("Conexão (conninfo do libpq) com um banco PostgreSQL vazio."),
                                            QStringLiteral("conexão"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Escala dos dados: 1 é a demonstração; o volume de movimentos "
                                                        "cresce em proporção (padrão 1)."),
                                         QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Semente dos dados (padrão 1)."),
                                        QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption referenceOption(
        QStringLiteral("reference-date"),
        QStringLiteral("Os dados cobrem os doze meses anteriores ao mês desta data (padrão 2027-01-01: o ano de 2026)."),
        QStringLiteral("aaaa-mm-dd"));
    const QCommandLineOption yearsOption(
        QStringLiteral("years"),
        QStringLiteral("Anos de histórico antes desses doze meses, com a mesma forma de dados (padrão 0, até %1).")
            .arg(demo::kMaxHistoryYears),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({helpOption, sqliteOption, postgresOption, scaleOption, seedOption, referenceOption, yearsOption});

    // parse() reports an error to this code, where process() would end the program itself with its
    // own exit code.
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << "\n\n" << parser.helpText() << Qt::flush;
        return kExitUsage;
    }
    // Comes before the help, so a repeated option is refused even when --help is also given.
    if (const QString problem = optionProblem(parser, arguments); !problem.isEmpty()) {
        err() << problem << "\n\"auditoria demo-db --help\" mostra as opções." << Qt::endl;
        return kExitUsage;
    }
    if (parser.isSet(helpOption)) {
        // Cuts the first line of the parser's help, its own usage line, which the text above
        // replaces.
        QTextStream(stdout) << "Uso: auditoria demo-db (--sqlite PASTA | --postgres CONEXÃO) [opções]\n\n"
                            << parser.helpText().section(QLatin1Char('\n'), 1);
        return kExitOk;
    }
    // The two flags are equal when both targets are given and when neither is, so one comparison
    // covers both mistakes.
    if (parser.isSet(sqliteOption) == parser.isSet(postgresOption) || !parser.positionalArguments().isEmpty()) {
        err() << "Informe o destino: --sqlite PASTA ou --postgres CONEXÃO (apenas um dos dois).\n"
              << "\"auditoria demo-db --help\" mostra as opções." << Qt::endl;
        return kExitUsage;
    }

    demo::Options options;
    bool ok = false;
    options.scale = parser.value(scaleOption).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) {
        err() << "Escala inválida: " << parser.value(scaleOption) << Qt::endl;
        return kExitUsage;
    }
    options.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok) {
        err() << "Semente inválida: " << parser.value(seedOption) << " (use um número inteiro não negativo)." << Qt::endl;
        return kExitUsage;
    }
    // Without the option, referenceDate keeps the default that Options gives it.
    if (parser.isSet(referenceOption) &&
        !demo::parseDate(parser.value(referenceOption).toStdString(), &options.referenceDate)) {
        err() << "Data de referência inválida: " << parser.value(referenceOption) << " (use aaaa-mm-dd)." << Qt::endl;
        return kExitUsage;
    }
    options.historyYears = parser.value(yearsOption).toInt(&ok);
    if (!ok) {
        err() << "Anos de histórico inválidos: " << parser.value(yearsOption) << " (use um número inteiro de 0 a "
              << demo::kMaxHistoryYears << ")." << Qt::endl;
        return kExitUsage;
    }
    // The conversions above only prove that the texts are numbers and a date. This check sees the
    // values together, and an empty answer means they are accepted.
    const std::string problem = demo::checkOptions(options);
    if (!problem.empty()) {
        err() << QString::fromStdString(problem) << Qt::endl;
        return kExitUsage;
    }

    // Exactly one of the two is set, as checked above, so "not SQLite" means PostgreSQL.
    return parser.isSet(sqliteOption) ? toSqlite(parser.value(sqliteOption), options)
                                      : toPostgres(parser.value(postgresOption), options);
}

} // namespace auditoria
