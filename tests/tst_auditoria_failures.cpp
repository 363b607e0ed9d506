// What a failing machine or a hostile user does to `auditoria`, run as a process: a full
// file system, a closed or full standard output, a FIFO, a database file as the target, a
// signal half way, a lock another session holds, a demo load killed half way. Each case
// checks the exit status, the message and the file left behind (the old content, or none).
#include "support/AuditFixtureDatabases.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// Written to a target before a run and compared byte for byte afterwards, so a truncated,
// rewritten or missing file fails the case.
const QByteArray kOld = "conteúdo anterior\n";

// What a finished run left behind: standard error decoded as UTF-8, standard output as raw bytes
// because it may carry a PDF.
struct Result {
    int exitCode = -1;   // -1: killed by a signal
    QString err;
    QByteArray out;
};

// A file that cannot be opened gives a marker instead of an empty array, so a missing file is not
// mistaken for an empty one and a failed comparison shows it in plain text.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// A failure here ends the whole test program, since a case that compares the old content means
// nothing without it. The file closes on return, so its bytes are in place before a child process
// starts.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) qFatal("cannot write %s", qPrintable(path));
}

// Hidden names are included so that a temporary file beginning with a dot is seen too, and
// QDir::System lets a FIFO appear. Sorting by name keeps lists and digests comparable. Subfolders
// are not listed, which lets a case keep a database folder beside its target.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A copy of the files of `from` in the new folder `to` (a SQLite folder to damage).
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to)) return false;
    // Copies the top level alone. QFile::copy does not overwrite, so a file of the same name
    // already in `to` makes the copy return false.
    for (const QString &name : entries(from))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) return false;
    return true;
}

// Names and contents are hashed in name order: a changed, added, removed or renamed file alters
// the result, including a journal that SQLite would leave beside a database.
QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &name : entries(folder)) h.addData(name.toUtf8() + contents(QDir(folder).filePath(name)));
    return h.result().toHex();
}

// Runs `script` with bash; "$A" is the auditoria program.
Result shell(const QString &script, QProcess *started = nullptr)
{
    // Without `started` the run goes to its end here. With it, the caller owns the process, gets
    // it back just after its start, and must wait for it and read its output itself.
    QProcess local;
    QProcess &p = started ? *started : local;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Passing the path through the environment spares the scripts from quoting it.
    env.insert(QStringLiteral("A"), QStringLiteral(AUDITORIA_EXE));
    // The expected messages hold both the system's English reasons ("No space left on device") and
    // accented Portuguese: the C locale gives the first, its UTF-8 encoding the second.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    // This default Result says nothing about the run: its -1 is just the initial value.
    if (started) return {};
    // A run that hangs is killed after two minutes and then comes back as -1. The second wait
    // collects the killed process, so that its status and output can be read.
    if (!p.waitForFinished(120000)) p.kill();
    p.waitForFinished();
    // The -1 stands for a signal that ended the started process itself. When bash waits for a
    // program that dies by a signal, bash exits normally with 128 plus the signal number, 137 for
    // SIGKILL.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            p.readAllStandardOutput()};
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one pair of fixture databases.
// A case that writes to them must leave them fit for the later ones: one adds company 77 and keeps
// to that code, nonFiniteFigure puts the PostgreSQL value back, and the damage is done to copies.
class TestAuditoriaFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void outputs_data();
    void outputs();
    void fullFileSystem_data();
    void fullFileSystem();
    void fifoTargetStaysAFifo();
    void stoppedBySignalHalfWay();
    void lockHeldByAnotherSession_data();
    void lockHeldByAnotherSession();
    void killedDemoLoadLeavesTheDatabaseAsItWas();
    void companyWithoutANameExists();
    void refusedOptions_data();
    void refusedOptions();
    void damagedDatabaseFile_data();
    void damagedDatabaseFile();
    void connectionLostHalfWay();
    void nonFiniteFigure_data();
    void nonFiniteFigure();

private:
    QString report(const QString &engine, const QString &output) const;

    // Built in initTestCase, not in the constructor, so that an exception becomes a failed test.
    // The data functions may use it because Qt Test calls them after initTestCase.
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    // Shared by several cases without being emptied between them, so each uses file names of its
    // own.
    QTemporaryDir m_out;
};

void TestAuditoriaFailures::initTestCase()
{
    // A failed initTestCase makes Qt Test leave out the test functions, so none of them meets a
    // null m_databases.
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditoriaFailures::cleanupTestCase()
{
    m_databases.reset();
}

// The command line of company 3's analytic report (two pages, some hundred rows) into
// `output` ("--csv F" or "--pdf F"; another company when it names one), quoted for bash.
QString TestAuditoriaFailures::report(const QString &engine, const QString &output) const
{
    // The single quotes keep a connection string with spaces as one argument, so the value itself
    // must not contain a single quote.
    const QString database = engine == QLatin1String("postgres")
                                 ? QStringLiteral("--postgres '%1'").arg(m_databases->pgConninfo())
                                 : QStringLiteral("--sqlite '%1'").arg(m_databases->sqliteFolder());
    // The program refuses a repeated --company, so the default is left out when the output text
    // brings its own: "--csv F --company 99" yields that one option alone.
    const QString company = output.contains(QLatin1String("--company")) ? QString() : QStringLiteral(" --company 3");
    // The output text goes in unquoted, which lets a data row add redirections or a further
    // command after it. A caller that passes a path with special characters quotes it. The three
    // values are replaced in one pass, so a percent sign within one of them is not expanded again.
    return QStringLiteral("\"$A\" report %1%2 --from 2026-03-03 --to 2026-03-31 --kind analytic %3")
        .arg(database, company, output);
}

void TestAuditoriaFailures::outputs_data()
{
    QTest::addColumn<QString>("output");     // %D the database folder, %O the output folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");    // in standard error
    // An empty name turns this check off.
    QTest::addColumn<QString>("file");       // checked afterwards: the old content must stay
    QTest::addColumn<bool>("databaseKept");

    // Bash closes descriptor 1 before it starts the program, so the first write to it fails with
    // EBADF.
    QTest::newRow("closed standard output, CSV") << "--csv - >&-" << 1
                                                 << "Não foi possível gravar na saída padrão: Bad file descriptor" << ""
                                                 << true;
    QTest::newRow("closed standard output, PDF") << "--pdf - >&-" << 1
                                                 << "Não foi possível gravar na saída padrão: Bad file descriptor" << ""
                                                 << true;
    // /dev/full accepts being opened and fails each write with ENOSPC, which gives the full-disk
    // error without filling a disk.
    QTest::newRow("full standard output") << "--csv - > /dev/full" << 1
                                          << "Não foi possível gravar na saída padrão: No space left on device" << ""
                                          << true;
    QTest::newRow("a device") << "--pdf /dev/full" << 1
                              << "Não foi possível gravar o arquivo \"/dev/full\": No space left on device" << ""
                              << true;
    QTest::newRow("database file as CSV target")
        << "--csv %D/talvo_mat.db" << 1
        << "O arquivo \"%D/talvo_mat.db\" é um arquivo do banco de dados aberto: escolha outro arquivo de saída." << ""
        << true;
    // The path goes up and back into the same folder, so it names main.db with a text unlike the
    // folder's own. Comparing the path texts would miss it; the file itself has to be recognised.
    QTest::newRow("database file as PDF target, another spelling")
        << "--pdf %D/../" + QFileInfo(m_databases->sqliteFolder()).fileName() + "/main.db" << 1
        << "é um arquivo do banco de dados aberto" << "" << true;
    // Bash opens the file before the program runs. Appending leaves its content whole, whereas a
    // plain > would have emptied the database before the program could refuse.
    QTest::newRow("standard output appended to a database file")
        << "--csv - >> %D/talvo_ven.db" << 1
        << "A saída padrão é um arquivo do banco de dados aberto: escolha outra saída." << "" << true;
    QTest::newRow("missing folder") << "--csv %O/sem/pasta.csv" << 1
                                    << "Não foi possível gravar o arquivo \"%O/sem/pasta.csv\": No such file or directory"
                                    << "" << true;
    // The company is looked up while an older report already sits at the target, so this row shows
    // that a refusal leaves that report untouched.
    QTest::newRow("unknown company keeps the old file") << "--csv %O/antigo.csv --company 99" << 1
                                                        << "Empresa não encontrada: 99" << "%O/antigo.csv" << true;
    // The added test command makes the script fail if the dash was taken as a file name and a file
    // "-" appeared in the working folder.
    QTest::newRow("PDF to standard output") << "--pdf - > %O/saida.pdf && test ! -e ./-" << 0 << "" << "" << true;
}

void TestAuditoriaFailures::outputs()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(bool, databaseKept);
    // Takes its text by value, so the replacements leave the fetched columns as they are for the
    // messages.
    const auto expand = [&](QString s) {
        return s.replace(QStringLiteral("%D"), m_databases->sqliteFolder()).replace(QStringLiteral("%O"), m_out.path());
    };
    if (!file.isEmpty()) writeFile(expand(file), kOld);
    // Taken just before the run and compared after it: a refusal that had already written to a
    // database file, or left one beside it, would show.
    const QByteArray before = folderDigest(m_databases->sqliteFolder());
    // The run starts inside the output folder, so a file created under a relative name by mistake
    // lands where the checks look.
    const Result r = shell(QStringLiteral("cd '%1' && ").arg(m_out.path()) + report("sqlite", expand(output)));
    QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + ": " + r.err));
    // The success row has an empty message, which any text contains, so this check binds the
    // failing rows only.
    QVERIFY2(r.err.contains(expand(message)), qPrintable(r.err));
    // A failed run must not also report rows as written.
    QVERIFY2(!r.err.contains(QStringLiteral("linhas gravadas")) || exitCode == 0, qPrintable(r.err));
    if (!file.isEmpty()) QCOMPARE(contents(expand(file)), kOld);
    if (databaseKept) QCOMPARE(folderDigest(m_databases->sqliteFolder()), before);
    for (const QString &name : entries(m_out.path()))
        QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));   // no temporary file left
    if (QTest::currentDataTag() == QLatin1String("PDF to standard output"))
        QVERIFY(contents(m_out.filePath(QStringLiteral("saida.pdf"))).startsWith("%PDF-"));
}

void TestAuditoriaFailures::fullFileSystem_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "--csv";
    QTest::newRow("pdf") << "--pdf";
}

// A small file system filled up (tmpfs where the test may mount one), else a file size
// limit: the write fails, the old file stays, exit 1 with the system's reason.
void TestAuditoriaFailures::fullFileSystem()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatorio"));
    // Mounting needs privileges, so an ordinary user gets a failure here and the case goes on with
    // the file size limit. A successful mount covers the temporary folder.
    const bool mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") == 0;
    // Comes after the mount, which would otherwise hide the file, and before the filling, which
    // leaves no room for it.
    writeFile(target, kOld);
    QString limit;
    // The filling command is expected to end with an error when the space runs out, so its result
    // is dropped.
    if (mounted)
        shell(QStringLiteral("cat /dev/zero > '%1/enchimento' 2>/dev/null").arg(dir.path()));   // up to the last block
    else
        limit = QStringLiteral("ulimit -f 1 && ");   // 1 KiB: writes beyond it fail with EFBIG
    // With the size limit, the system also sends SIGXFSZ, whose default action ends the process.
    // Exit status 1 with a message therefore also needs the program to survive that signal.
    const Result r = shell(limit + report("sqlite", format + " '" + target + "'"));
    // The folder is read before the unmount, since afterwards the name leads to the empty folder
    // underneath. The checks wait until after it, because a failed one returns at once and would
    // leave the file system mounted.
    const QStringList left = entries(dir.path());
    const QByteArray old = contents(target);
    if (mounted) ::umount(QFile::encodeName(dir.path()).constData());
    QVERIFY2(r.exitCode == 1, qPrintable(r.err));
    const QString reason = mounted ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    QVERIFY2(r.err.contains(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(target, reason)),
             qPrintable(r.err));
    QCOMPARE(old, kOld);
    // The filling file exists in the mounted variant only; in both, a third name would be a
    // temporary file left behind.
    QCOMPARE(left, mounted ? QStringList({"enchimento", "relatorio"}) : QStringList{"relatorio"});
}

void TestAuditoriaFailures::fifoTargetStaysAFifo()
{
    const QString fifo = m_out.filePath(QStringLiteral("canal"));
    const QString received = m_out.filePath(QStringLiteral("recebido.pdf"));
    // Opening a FIFO for writing blocks until something reads it, so cat is started in the
    // background first. It copies until the writer closes its end.
    const Result r = shell(QStringLiteral("mkfifo '%1' && (cat '%1' > '%2' &) && ").arg(fifo, received) +
                           report("sqlite", "--pdf '" + fifo + "'") + QStringLiteral(" && wait"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    struct stat st;
    // A program that wrote a temporary file and renamed it over the target would have put a
    // regular file here.
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // The report may have ended while cat is still copying, so the start of the file is polled
    // for.
    QTRY_VERIFY(contents(received).startsWith("%PDF-"));
    // The end marker shows that the document arrived whole; trimming allows for a line end after
    // it.
    QVERIFY(contents(received).trimmed().endsWith("%%EOF"));
}

// Another session's lock on a table the report reads, held while it lives.
class HeldLock {
public:
    // The constructor reports no error itself: whatever goes wrong leaves held() false, and the
    // caller must check that before it starts a run.
    HeldLock(const QString &engine, const QString &sqliteFolder, const QString &pgConninfo)
    {
        if (engine == QLatin1String("postgres")) {
            m_pg = PQconnectdb(pgConninfo.toUtf8().constData());
            // PostgreSQL keeps a table lock until its transaction ends, and refuses LOCK TABLE
            // outside a transaction block.
            PQclear(PQexec(m_pg, "begin"));
            // Access exclusive is the mode that conflicts even with the lock of a plain select, so
            // a reader has to wait.
            PGresult *r = PQexec(m_pg, "lock table talvo_mat.saldo_estoque in access exclusive mode");
            m_held = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        } else {
            const QByteArray file = QFile::encodeName(QDir(sqliteFolder).filePath(QStringLiteral("talvo_mat.db")));
            // The exclusive form takes the lock at once instead of at the first write. A failed
            // open skips the statement.
            m_held = sqlite3_open(file.constData(), &m_lite) == SQLITE_OK &&
                     sqlite3_exec(m_lite, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~HeldLock()
    {
        // Closing the session ends its open transaction, and the lock goes with it.
        if (m_pg) PQfinish(m_pg);
        if (m_lite) sqlite3_close(m_lite);
    }
    // Without the lock the report would simply finish, and the case would test nothing.
    bool held() const { return m_held; }

private:
    // The engine chosen sets one of the two handles; the other stays null and the destructor
    // passes over it.
    PGconn *m_pg = nullptr;
    sqlite3 *m_lite = nullptr;
    bool m_held = false;
};

// A run stopped by SIGINT half way (its output open, its statement waiting for a lock):
// the old file stays, no temporary file is left.
void TestAuditoriaFailures::stoppedBySignalHalfWay()
{
    if (!m_databases->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // The held lock stops the run at a known point, so the signal does not depend on timing.
    HeldLock lock(QStringLiteral("postgres"), QString(), m_databases->pgConninfo());
    QVERIFY(lock.held());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatorio.csv"));
    writeFile(target, kOld);
    // Declared after the lock and the folder, hence destroyed first: when a check fails early, the
    // child is killed before the lock is released.
    QProcess p;
    // With exec the program takes the place of bash, so processId() is its own and the signal
    // reaches it directly. The 60 s limit exceeds the 20 s allowed for the wait message, so the
    // run does not give up by itself.
    shell(QStringLiteral("exec ") + report("postgres", "--csv '" + target + "' --lock-timeout 60"), &p);
    QString err;
    // Each poll returns just the bytes that came since the last one, so they are gathered: the
    // word may arrive in two pieces.
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(p.readAllStandardError())).contains(QStringLiteral("Aguardando")),
                             20000);
    QCOMPARE(entries(dir.path()).size(), 2);   // the temporary file beside the old one
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(20000));
    // The run must end by the signal itself, not by a normal exit with some status, so that a
    // calling shell can tell it was interrupted.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(contents(target), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.csv")});
}

void TestAuditoriaFailures::lockHeldByAnotherSession_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

// Another session holds a lock on a table the report reads: the report waits the bound
// (2 s), says it is waiting (PostgreSQL: the SQLite folder is locked already while it is
// opened, before the statement), then fails with the cause; the old file stays.
void TestAuditoriaFailures::lockHeldByAnotherSession()
{
    QFETCH(QString, engine);
    if (engine == QLatin1String("postgres") && !m_databases->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatorio.pdf"));
    writeFile(target, kOld);
    // Declared outside the block because the lock must last for the whole run and be gone before
    // the checks: a failed check returns, and later cases use the same databases.
    Result r;
    {
        HeldLock lock(engine, m_databases->sqliteFolder(), m_databases->pgConninfo());
        QVERIFY(lock.held());
        // This form of shell waits for the end of the run, so the lock outlasts the report's own 2
        // s limit.
        r = shell(report(engine, "--pdf '" + target + "' --lock-timeout 2"));
    }
    QVERIFY2(r.exitCode == 1, qPrintable(r.err));
    if (engine == QLatin1String("postgres"))
        QVERIFY2(r.err.contains(QStringLiteral("Aguardando o banco de dados")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Tempo de espera esgotado: outra sessão mantém bloqueados dados")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Limite de espera: 2 s (--lock-timeout).")), qPrintable(r.err));
    QCOMPARE(contents(target), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
}

// demo-db --postgres killed during the load: the database is left empty, and a new load
// into it succeeds.
void TestAuditoriaFailures::killedDemoLoadLeavesTheDatabaseAsItWas()
{
    if (testsupport::pgAdminConninfo().isEmpty()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // A database of its own: the schemas and sessions counted below can then be tied to this load,
    // and the shared fixture is not touched.
    testsupport::PgTestDatabase target;
    PGconn *watcher = PQconnectdb(target.conninfo().toUtf8().constData());
    QCOMPARE(PQstatus(watcher), CONNECTION_OK);
    // Gives the first column of the first row as a number, and -1 when the query fails. Neither
    // the waits for "more than 0" nor the comparisons with 0 can then pass on an error.
    const auto count = [&](const char *sql) {
        PGresult *r = PQexec(watcher, sql);
        const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toInt() : -1;
        PQclear(r);
        return n;
    };
    QProcess p;
    // Started through exec, so that SIGKILL hits the loading program and not a bash around it.
    shell(QStringLiteral("exec \"$A\" demo-db --postgres '%1'").arg(target.conninfo()), &p);
    // Killed once the rows are streaming in (a COPY of the load is running).
    QTRY_VERIFY_WITH_TIMEOUT(count("select count(*) from pg_stat_activity where query like 'COPY %' "
                                   "and datname = current_database()") > 0,
                             60000);
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(20000));
    // The server notices the lost client in its own time and then rolls back. Once no session but
    // the watcher's is left, that has finished and the count of schemas can be relied on.
    QTRY_COMPARE(count("select count(*) from pg_stat_activity where datname = current_database() "
                       "and pid <> pg_backend_pid()"),
                 0);
    // The schemas count as well as the rows: a load that had committed them before copying would
    // leave them here.
    QCOMPARE(count("select count(*) from pg_namespace where nspname like 'talvo%'"), 0);
    PQfinish(watcher);
    const Result again = shell(QStringLiteral("\"$A\" demo-db --postgres '%1'").arg(target.conninfo()));
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
}

// A company is found by its code: one whose name is empty is no "Empresa não encontrada".
void TestAuditoriaFailures::companyWithoutANameExists()
{
    // The handle serves two files in turn and is closed after each, before the report opens the
    // folder.
    sqlite3 *lite = nullptr;
    const QByteArray file = QFile::encodeName(QDir(m_databases->sqliteFolder()).filePath(QStringLiteral("talvo_fis.db")));
    QCOMPARE(sqlite3_open(file.constData(), &lite), SQLITE_OK);
    // The row stays in the shared fixture for the cases that follow; they ask for companies 1 and
    // 3, so it does not disturb them.
    QCOMPARE(sqlite3_exec(lite, "insert into empresa (codigo_empresa, razao_social) values (77, '')", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    sqlite3_close(lite);
    // The user may see it: the refusal of a company outside the permitted ones is another case.
    const QByteArray talvo = QFile::encodeName(QDir(m_databases->sqliteFolder()).filePath(QStringLiteral("talvo.db")));
    QCOMPARE(sqlite3_open(talvo.constData(), &lite), SQLITE_OK);
    QCOMPARE(sqlite3_exec(lite, "insert into usuario_empresa (usuario, codigo_empresa) values ('*', 77)", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(lite);
    const QString target = m_out.filePath(QStringLiteral("sem-nome.csv"));
    // The option inside the output text keeps report() from adding company 3.
    const Result r = shell(report("sqlite", "--csv '" + target + "' --company 77"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("Empresa não encontrada")), qPrintable(r.err));
    // The header is enough here: this case gives the new company no movement, so rows are not to
    // be expected.
    QVERIFY(contents(target).startsWith("codigo_produto,"));
}

void TestAuditoriaFailures::refusedOptions_data()
{
    QTest::addColumn<QString>("arguments");   // after "$A"; %D the database folder
    QTest::addColumn<QString>("message");
    // Options that are valid by themselves, so the repeated or missing value added in each row is
    // the one thing to refuse.
    const QString period = QStringLiteral("--sqlite '%D' --from 2026-03-03 --to 2026-03-31");
    QTest::newRow("repeated company") << "report " + period + " --company 3 --company 2 --csv rel.csv"
                                      << "A opção --company foi informada mais de uma vez";
    QTest::newRow("repeated output") << "report " + period + " --company 3 --csv a.csv --csv rel.csv"
                                     << "A opção --csv foi informada mais de uma vez";
    QTest::newRow("repeated flag") << "reconcile " + period + " --company 3 --all --all --csv rel.csv"
                                   << "A opção --all foi informada mais de uma vez";
    QTest::newRow("an output named as another option") << "report " + period + " --company 3 --csv --pdf"
                                                       << "Falta o valor de --csv: \"--pdf\" é outra opção.";
    QTest::newRow("a value that is the help option") << "report " + period + " --company -h --csv rel.csv"
                                                     << "Falta o valor de --company: \"-h\" é outra opção.";
    // Read as a value, "--scale" would become the name of the folder to create, with the 2 left
    // over.
    QTest::newRow("demo load, a folder named as an option") << "demo-db --sqlite --scale 2"
                                                            << "Falta o valor de --sqlite: \"--scale\" é outra opção.";
    QTest::newRow("demo load, repeated scale") << "demo-db --scale 1 --scale 2 --sqlite novo"
                                               << "A opção --scale foi informada mais de uma vez";
}

// The parser would take the last of repeated options, or another option as a value (a
// file named --pdf written, exit 0): the command refuses both with exit status 2 and
// writes nothing.
void TestAuditoriaFailures::refusedOptions()
{
    QFETCH(QString, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The run starts in an empty folder, so the relative names in the rows ("rel.csv", "novo")
    // would appear there if anything were written.
    const Result r = shell(QStringLiteral("cd '%1' && \"$A\" ").arg(dir.path()) +
                           arguments.replace(QStringLiteral("%D"), m_databases->sqliteFolder()));
    // Status 2 sets a refused command line apart from status 1, which the other cases expect from
    // a run that fails.
    QVERIFY2(r.exitCode == 2, qPrintable(QString::number(r.exitCode) + ": " + r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("--help\" mostra as opções.")), qPrintable(r.err));
    QCOMPARE(entries(dir.path()), QStringList());
    // entries() lists no folders, and a demo load into SQLite would create one, so folders are
    // looked for separately.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestAuditoriaFailures::damagedDatabaseFile_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("header");        // the file's header damaged, else its other pages
    QTest::addColumn<QString>("sqliteText"); // SQLite's own line, under the lead
    QTest::newRow("csv") << "--csv antigo" << false << "database disk image is malformed";
    QTest::newRow("pdf") << "--pdf antigo" << false << "database disk image is malformed";
    QTest::newRow("workbook") << "--xlsx antigo" << false << "database disk image is malformed";
    // Damage to the first page is met when the file is opened, hence a line about opening; damage
    // to the later pages is met when they are read.
    QTest::newRow("the file's header, csv") << "--csv antigo" << true
                                            << "Não foi possível abrir o banco SQLite em banco: file is not a database";
}

// A damaged page in a file of the SQLite folder: the Portuguese lead says what happened,
// SQLite's own line stays under it; the old file stays.
void TestAuditoriaFailures::damagedDatabaseFile()
{
    QFETCH(QString, output);
    QFETCH(bool, header);
    QFETCH(QString, sqliteText);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("banco"));
    QVERIFY(copyFolder(m_databases->sqliteFolder(), copy));
    // The file's own header, or every page of the invoices' file after the first one gets
    // a header that is none.
    QFile invoices(QDir(copy).filePath(QStringLiteral("talvo_nfe.db")));
    // ReadWrite keeps the content, so single pages can be overwritten in place.
    QVERIFY(invoices.open(QIODevice::ReadWrite));
    // More than 8192 bytes means that at least pages 1 and 2 exist, so the variant that spares the
    // first page does have something to damage.
    QVERIFY(invoices.size() > 2 * 4096);
    // With `header` the loop runs once, for page 0. Otherwise it starts at 1: a file of 20480
    // bytes has pages 1 to 4 overwritten, at offsets 4096 to 16384.
    for (qint64 page = header ? 0 : 1; page * 4096 < invoices.size() && (!header || page == 0); ++page) {
        invoices.seek(page * 4096);
        // On page 0 these bytes cover the signature by which SQLite knows its files, hence "file
        // is not a database".
        invoices.write(QByteArray(64, char(0xa5)));
    }
    // Closing flushes the damage to the file before the program reads it.
    invoices.close();
    writeFile(dir.filePath(QStringLiteral("antigo")), kOld);
    // The folder is given by its relative name because the expected text repeats it as "em banco".
    const Result r = shell(QStringLiteral("cd '%1' && \"$A\" report --sqlite banco --company 3 --from 2026-03-03 "
                                          "--to 2026-03-31 --kind analytic %2")
                               .arg(dir.path(), output));
    QVERIFY2(r.exitCode == 1, qPrintable(r.err));
    // The lead has to be the very first text on standard error.
    QVERIFY2(r.err.startsWith(QStringLiteral("O arquivo do banco de dados está danificado: o SQLite não consegue ler "
                                             "uma de suas páginas.")),
             qPrintable(r.err));
    // The line feed before the text checks that SQLite's words begin a line of their own.
    QVERIFY2(r.err.contains(QLatin1Char('\n') + sqliteText), qPrintable(r.err));
    QCOMPARE(contents(dir.filePath(QStringLiteral("antigo"))), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("antigo")});
}

// The server ends the run's connection half way (as a shutdown does, with 57P01): the
// Portuguese lead, libpq's lines under it, the old file kept.
void TestAuditoriaFailures::connectionLostHalfWay()
{
    if (!m_databases->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    HeldLock lock(QStringLiteral("postgres"), QString(), m_databases->pgConninfo());
    QVERIFY(lock.held());
    // A second session is needed because the first holds the lock and must keep its transaction
    // open while the run is stopped.
    PGconn *admin = PQconnectdb(m_databases->pgConninfo().toUtf8().constData());
    QCOMPARE(PQstatus(admin), CONNECTION_OK);
    // Finds the server process of the run: one in this database that waits for a lock not yet
    // granted. The lock's holder has its own granted, and the asking session is excluded. Gives an
    // empty array while nothing waits or when the query fails.
    const auto waitingBackend = [&] {
        PGresult *r = PQexec(admin, "select l.pid from pg_locks l join pg_stat_activity a using (pid) "
                               "where not l.granted and a.datname = current_database() "
                               "and l.pid <> pg_backend_pid() limit 1");
        // The value is copied into the array before PQclear frees the result it points into.
        const QByteArray pid = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return pid;
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatorio.csv"));
    writeFile(target, kOld);
    QProcess p;
    shell(QStringLiteral("exec ") + report("postgres", "--csv '" + target + "' --lock-timeout 60"), &p);
    // The run has to be inside its statement before its connection is cut; cut earlier, the
    // failure would belong to connecting.
    QTRY_VERIFY_WITH_TIMEOUT(!waitingBackend().isEmpty(), 20000);
    // The lock is still held, so asking again finds the process still waiting.
    PQclear(PQexec(admin, "select pg_terminate_backend(" + waitingBackend() + ")"));
    PQfinish(admin);
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("A conexão com o banco de dados foi perdida.\nO servidor parou ou a rede "
                                         "caiu: verifique o servidor e execute de novo")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("terminating connection due to administrator command")), qPrintable(err));
    QCOMPARE(contents(target), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.csv")});
}

void TestAuditoriaFailures::nonFiniteFigure_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("value");    // the entry item's weight, as the engine writes it
    QTest::addColumn<QString>("shown");    // as the message shows it
    QTest::addColumn<QString>("command");  // after the database options; %O the output file
    const QStringList outputs{
        "report --kind analytic --csv %O",         "report --kind synthetic --pdf %O",
        "report --kind movimentos --xlsx %O",      "report --kind analytic --fingerprint",
        "report --kind synthetic --csv-planilha %O", "reconcile --all --csv %O",
    };
    // Two engines, two infinities and six commands give 24 rows, and the NaN row below makes 25. A
    // row's name takes the first four words of its command, such as "report --kind analytic
    // --csv".
    for (const QString engine : {"sqlite", "postgres"}) {
        const bool pg = engine == QLatin1String("postgres");
        // PostgreSQL takes the infinities as quoted words. SQLite has no such literal, but 9e999
        // exceeds the range of a double and is stored as infinity.
        for (const auto &[value, shown] : {std::pair{pg ? "'Infinity'" : "9e999", "+inf"},
                                           std::pair{pg ? "'-Infinity'" : "-9e999", "-inf"}})
            for (const QString &command : outputs)
                QTest::addRow("%s, %s, %s", qPrintable(engine), shown, qPrintable(command.section(QLatin1Char(' '), 0, 3)))
                    << engine << QString::fromLatin1(value) << QString::fromLatin1(shown) << command;
    }
    // For PostgreSQL alone, since SQLite turns a NaN into NULL when it stores it.
    QTest::newRow("postgres, NaN, analytic") << "postgres" << "'NaN'" << "NaN" << "report --kind analytic --csv %O";
}

// An entry item whose weight is not a finite number: every output of both engines refuses
// the run (before: "inf" printed, or the row with -inf gone without a word), naming the
// table, the column and the document; the old file stays.
void TestAuditoriaFailures::nonFiniteFigure()
{
    QFETCH(QString, engine);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    const bool pg = engine == QLatin1String("postgres");
    if (pg && !m_databases->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("banco"));
    // The filters pick an entry item of company 1 inside the period asked for below, and the
    // ordering makes the choice repeatable. The schema names work for both engines, as the SQLite
    // files are attached under the same ones.
    const char *firstItem = "select ie.sequencial_item_entrada, nfe.numero_documento"
                            "  from talvo_mat.item_entrada ie"
                            "  join talvo_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"
                            "  join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ne.id_nota_fiscal"
                            " where nfe.codigo_empresa = 1 and nfe.situacao = 'A' and ie.quantidade > 0"
                            "   and nfe.data_saida_entrada >= '2026-03-01' and nfe.data_saida_entrada < '2026-03-31'"
                            " order by 1 limit 1";
    QString item, document, original;
    QString database;
    PGconn *pgConn = nullptr;
    sqlite3 *lite = nullptr;
    // Runs a statement on the engine of the row and gives the first result row as text, or an
    // empty list when there is none. The handles are captured by reference, so they may be opened
    // after this point but must be open before the first call.
    const auto exec = [&](const QString &sql) {
        if (pg) {
            PGresult *r = PQexec(pgConn, sql.toUtf8().constData());
            QStringList row;
            for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && i < PQnfields(r); ++i)
                row << QString::fromUtf8(PQgetvalue(r, 0, i));
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                qWarning("%s", PQresultErrorMessage(r));
            PQclear(r);
            return row;
        }
        QStringList row;
        sqlite3_exec(
            lite, sql.toUtf8().constData(),
            [](void *out, int n, char **values, char **) {
                auto *list = static_cast<QStringList *>(out);
                // SQLite calls this once per row; the list is filled by the first and left alone
                // by the rest. Returning 0 lets the statement go on.
                if (list->isEmpty())
                    for (int i = 0; i < n; ++i) *list << QString::fromUtf8(values[i]);
                return 0;
            },
            &row, nullptr);
        return row;
    };
    if (pg) {
        pgConn = PQconnectdb(m_databases->pgConninfo().toUtf8().constData());
        QCOMPARE(PQstatus(pgConn), CONNECTION_OK);
        database = QStringLiteral("--postgres '%1'").arg(m_databases->pgConninfo());
    } else {
        // SQLite gets a copy of its own to alter. PostgreSQL is altered in the shared fixture and
        // has to be restored at the end.
        QVERIFY(copyFolder(m_databases->sqliteFolder(), copy));
        QCOMPARE(sqlite3_open(QFile::encodeName(QDir(copy).filePath(QStringLiteral("main.db"))).constData(), &lite),
                 SQLITE_OK);
        for (const char *schema : {"talvo_mat", "talvo_nfe"})
            exec(QStringLiteral("attach '%1' as %2").arg(QDir(copy).filePath(QLatin1String(schema) + ".db"),
                                                        QLatin1String(schema)));
        database = QStringLiteral("--sqlite '%1'").arg(copy);
    }
    // Runs on each way out, a failed check included. The update needs the open connection, so it
    // comes before PQfinish; while `item` is empty nothing was changed and there is nothing to
    // restore.
    const auto closeAll = qScopeGuard([&] {
        if (pg && !item.isEmpty())   // the shared fixture as it was
            exec(QStringLiteral("update talvo_mat.item_entrada set quantidade = %1 where sequencial_item_entrada = %2")
                     .arg(original, item));
        if (pgConn) PQfinish(pgConn);
        if (lite) sqlite3_close(lite);
    });
    const QStringList found = exec(QString::fromLatin1(firstItem));
    QCOMPARE(found.size(), 2);
    item = found[0];
    document = found[1];
    // Must be read before the update below, since the scope guard writes this text back.
    original = exec(QStringLiteral("select quantidade from talvo_mat.item_entrada where sequencial_item_entrada = %1")
                        .arg(item))
                   .value(0);
    // Outside a transaction the update is committed at once, so the program sees it, and the
    // session left open keeps no lock that would hold the run up.
    exec(QStringLiteral("update talvo_mat.item_entrada set quantidade = %1 where sequencial_item_entrada = %2")
             .arg(value, item));

    const QString target = dir.filePath(QStringLiteral("antigo"));
    writeFile(target, kOld);
    // The first word of the command goes before the database options and the rest after the dates:
    // "reconcile --all --csv %O" becomes reconcile, database, company, period, then --all --csv
    // and the target.
    const Result r = shell(QStringLiteral("\"$A\" %1 %2 --company 1 --from 2026-03-01 --to 2026-03-31 %3")
                               .arg(command.section(QLatin1Char(' '), 0, 0), database,
                                    command.section(QLatin1Char(' '), 1).replace(QStringLiteral("%O"), target)));
    QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + ": " + r.err));
    QVERIFY2(r.err.contains(QStringLiteral("A coluna quantidade da tabela talvo_mat.item_entrada não tem um número "
                                           "finito (%1) no documento \"%2\" (NF): a auditoria não pode valorizar o "
                                           "movimento.")
                                .arg(shown, document)),
             qPrintable(r.err));
    // The refusal must come before any output, which matters for the --fingerprint rows, as they
    // name no file.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(contents(target), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("antigo")});
}

// The guiless form creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAuditoriaFailures)
#include "tst_auditoria_failures.moc"
