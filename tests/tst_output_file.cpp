// The output writer: complete or untouched targets, straight writes into FIFOs, devices
// and standard output, checked writes, the database's own files refused, temporary files
// removed when the process is stopped by a signal.
#include "db/SqliteDriver.h"
#include "io/Error.h"
#include "io/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every file of the folder, hidden ones (temporary files) included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A FIFO with a reader on another thread that takes everything written into it.
class FifoReader {
public:
    explicit FifoReader(const QString &path)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) qFatal("mkfifo");
        m_thread = std::thread([this, path] {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) m_received = f.readAll();
        });
    }
    ~FifoReader()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    QByteArray received()
    {
        m_thread.join();
        return m_received;
    }

private:
    std::thread m_thread;
    QByteArray m_received;
};

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const io::Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT
private slots:
    void regularTargetReplacedOnlyOnCommit_data();
    void regularTargetReplacedOnlyOnCommit();
    void keepsModeOfReplacedFileAndFollowsLinks();
    void fifoIsWrittenStraight();
    void failedWriteOfDeviceSaysWhy();
    void fileSizeLimitIsAFailedWriteNotADeath();
    void standardOutput();
    void closedStandardOutputIsRefused();
    void refusesFilesOfOpenDatabase_data();
    void refusesFilesOfOpenDatabase();
    void unwritableTargets_data();
    void unwritableTargets();
    void pathWriterRegularTarget();
    void pathWriterStraightTarget();
    void signalRemovesTemporaryFile();
    void targetKeepsItsKind_data();
    void targetKeepsItsKind();
};

void TestOutputFile::regularTargetReplacedOnlyOnCommit_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<bool>("commit");
    QTest::newRow("new file, committed") << false << true;
    QTest::newRow("new file, abandoned") << false << false;
    QTest::newRow("old file, committed") << true << true;
    QTest::newRow("old file, abandoned") << true << false;
}

void TestOutputFile::regularTargetReplacedOnlyOnCommit()
{
    QFETCH(bool, existed);
    QFETCH(bool, commit);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saida.csv"));
    if (existed) writeFile(path, "antigo\n");
    {
        io::OutputFile out(path);
        out.open();
        const QByteArray big(200 * 1024, 'x');   // more than the buffer
        QCOMPARE(out.device().write("novo\n"), 5);
        QCOMPARE(out.device().write(big), big.size());
        QCOMPARE(contents(path), existed ? QByteArray("antigo\n") : QByteArray("<ausente>"));   // not yet
        QCOMPARE(entries(dir.path()).size(), existed ? 2 : 1);   // the temporary file beside it
        if (commit) out.commit();
    }
    if (commit)
        QCOMPARE(contents(path), QByteArray("novo\n") + QByteArray(200 * 1024, 'x'));
    else
        QCOMPARE(contents(path), existed ? QByteArray("antigo\n") : QByteArray("<ausente>"));
    QCOMPARE(entries(dir.path()), (commit || existed) ? QStringList{QStringLiteral("saida.csv")} : QStringList{});
}

void TestOutputFile::keepsModeOfReplacedFileAndFollowsLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("atalho.pdf"));
    writeFile(real, "antigo");
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    QVERIFY(QFile::link(real, link));
    io::OutputFile out(link);
    out.open();
    out.device().write("novo");
    out.commit();
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(real), QByteArray("novo"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
}

void TestOutputFile::fifoIsWrittenStraight()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal"));
    FifoReader reader(fifo);
    {
        io::OutputFile out(fifo);
        out.open();
        out.device().write("pelo canal\n");
        out.commit();
    }
    QCOMPARE(reader.received(), QByteArray("pelo canal\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));   // still the FIFO, not a regular file in its place
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("canal")});
}

void TestOutputFile::failedWriteOfDeviceSaysWhy()
{
    io::OutputFile out(QStringLiteral("/dev/full"));
    out.open();
    const QByteArray big(100 * 1024, 'x');
    QCOMPARE(out.device().write(big), qint64(-1));
    QVERIFY(out.failed());
    QCOMPARE(out.device().write("mais"), qint64(-1));   // refused after the failure
    const QString message = messageOf([&] { out.commit(); });
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": No space left on device"));
    struct stat st;
    QCOMPARE(::stat("/dev/full", &st), 0);
    QVERIFY(S_ISCHR(st.st_mode));
}

void TestOutputFile::fileSizeLimitIsAFailedWriteNotADeath()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.csv"));
    writeFile(path, "antigo");
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 100 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    {
        io::OutputFile out(path);
        out.open();
        for (int i = 0; i < 10; ++i) out.device().write(QByteArray(64 * 1024, 'y'));
        message = messageOf([&] { out.commit(); });
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": File too large").arg(path));
    QCOMPARE(contents(path), QByteArray("antigo"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("grande.csv")});
}

void TestOutputFile::standardOutput()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("redirecionada"));
    fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    {
        io::OutputFile out(QStringLiteral("-"));
        QVERIFY(out.isStandardOutput());
        out.open();
        out.device().write("na saída\n");
        out.commit();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    QCOMPARE(contents(path), QByteArray("na saída\n"));
    QVERIFY(!QFile::exists(QStringLiteral("-")));
}

void TestOutputFile::closedStandardOutputIsRefused()
{
    fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::close(STDOUT_FILENO);
    const QString message = messageOf([] {
        io::OutputFile out(QStringLiteral("-"));
        out.open();
    });
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    QCOMPARE(message, QStringLiteral("Não foi possível gravar na saída padrão: Bad file descriptor"));
}

void TestOutputFile::refusesFilesOfOpenDatabase_data()
{
    QTest::addColumn<QString>("target");   // relative to the folder of the database "banco.db"
    QTest::newRow("the file") << QStringLiteral("banco.db");
    QTest::newRow("another spelling") << QStringLiteral("sub/../banco.db");
    QTest::newRow("a hard link") << QStringLiteral("elo.db");
    QTest::newRow("its journal") << QStringLiteral("banco.db-journal");
    QTest::newRow("an attached database") << QStringLiteral("anexo.db");
}

void TestOutputFile::refusesFilesOfOpenDatabase()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString database = dir.filePath(QStringLiteral("banco.db"));
    const QString path = dir.filePath(target);
    {
        auto connection = db::openSqlite(database);
        connection->executeCommand(QStringLiteral("create table t(x); insert into t values (1);"
                                                  "attach database '%1' as anexo; create table anexo.u(y);")
                                       .arg(dir.filePath(QStringLiteral("anexo.db"))),
                                   {});
        QCOMPARE(::link(QFile::encodeName(database).constData(), QFile::encodeName(dir.filePath(QStringLiteral("elo.db"))).constData()), 0);
        const QByteArray before = contents(path);
        const QString message = messageOf([&] {
            io::OutputFile out(path);
            out.open();
            out.device().write("sobrescrito");
            out.commit();
        });
        QCOMPARE(message, QStringLiteral("O arquivo \"%1\" é um arquivo do banco de dados aberto: escolha outro arquivo de saída.").arg(path));
        QCOMPARE(contents(path), before);
    }
    // Once the database is closed, the path is an ordinary target again.
    io::OutputFile out(path);
    out.open();
    out.device().write("agora pode");
    out.commit();
    QCOMPARE(contents(path), QByteArray("agora pode"));
}

void TestOutputFile::unwritableTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << QStringLiteral("sem/pasta/saida.csv") << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QStringLiteral("pasta") << QStringLiteral("Is a directory");
}

void TestOutputFile::unwritableTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta")));
    const QString path = dir.filePath(target);
    const QString message = messageOf([&] { io::OutputFile(path).open(); });
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, reason));
    QCOMPARE(entries(dir.path()), QStringList{});
}

void TestOutputFile::pathWriterRegularTarget()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planilha.xlsx"));
    writeFile(path, "antigo");
    {
        io::OutputFile out(path);
        const QString written = out.openPath();
        QCOMPARE(QFileInfo(written).absolutePath(), QFileInfo(path).absolutePath());   // same folder: rename
        writeFile(written, "por caminho");
        QCOMPARE(contents(path), QByteArray("antigo"));
        out.commit();
    }
    QCOMPARE(contents(path), QByteArray("por caminho"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("planilha.xlsx")});
    {
        io::OutputFile abandoned(path);
        writeFile(abandoned.openPath(), "abandonado");
    }
    QCOMPARE(contents(path), QByteArray("por caminho"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("planilha.xlsx")});
}

void TestOutputFile::pathWriterStraightTarget()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal"));
    FifoReader reader(fifo);
    QString written;
    {
        io::OutputFile out(fifo);
        written = out.openPath();
        writeFile(written, "copiado para o canal");
        out.commit();
    }
    QCOMPARE(reader.received(), QByteArray("copiado para o canal"));
    QVERIFY(!QFile::exists(written));

    io::OutputFile full(QStringLiteral("/dev/full"));
    writeFile(full.openPath(), QByteArray(100 * 1024, 'z'));
    QCOMPARE(messageOf([&] { full.commit(); }),
             QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": No space left on device"));
}

void TestOutputFile::signalRemovesTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
    writeFile(path, "antigo");
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);   // the test library's own handler stands in the way
        io::OutputFile out(path);
        out.open();
        out.device().write(QByteArray(300 * 1024, 'p'));
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
    QCOMPARE(contents(path), QByteArray("antigo"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
}

void TestOutputFile::targetKeepsItsKind_data()
{
    QTest::addColumn<QString>("setup");    // what is there before: see below
    QTest::addColumn<QString>("target");   // the name written
    QTest::addColumn<QString>("error");    // empty: committed
    QTest::addColumn<QStringList>("after");
    const QString longName = QString(246, QLatin1Char('a')) + QStringLiteral(".csv");
    QTest::newRow("dangling link: the file it names is created")
        << "link" << "link.csv" << "" << QStringList{"link.csv", "real.csv"};
    QTest::newRow("a name of 250 bytes") << "" << longName << "" << QStringList{longName};
    QTest::newRow("a killed run's temporary file removed")
        << "stale" << "saida.csv" << "" << QStringList{"saida.csv"};
    QTest::newRow("a running process's temporary file kept")
        << "live" << "saida.csv" << "" << QStringList{".saida.csv.1-abcdef.tmp", "saida.csv"};
    QTest::newRow("read-only target refused") << "readonly" << "saida.csv"
                                              << "Não foi possível gravar o arquivo \"%1\": Permission denied"
                                              << QStringList{"saida.csv"};
}

// Links followed, long names, stale temporary files, read-only targets.
void TestOutputFile::targetKeepsItsKind()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, error);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    if (setup == QLatin1String("link")) QVERIFY(QFile::link(QStringLiteral("real.csv"), path));
    if (setup == QLatin1String("stale")) {
        pid_t gone = 4194000;   // above the usual pid_max: no such process
        while (::kill(gone, 0) == 0 || errno != ESRCH) ++gone;
        writeFile(dir.filePath(QStringLiteral(".saida.csv.%1-abcdef.tmp").arg(gone)), "x");
    }
    if (setup == QLatin1String("live")) writeFile(dir.filePath(QStringLiteral(".saida.csv.1-abcdef.tmp")), "x");
    if (setup == QLatin1String("readonly")) {
        if (::geteuid() == 0) QSKIP("root may write a read-only file (as cp does)");
        writeFile(path, "antigo\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    const QString message = messageOf([&] {
        io::OutputFile out(path);
        out.open();
        out.device().write("novo\n");
        out.commit();
    });
    QCOMPARE(message, error.isEmpty() ? QString() : error.arg(path));
    QCOMPARE(entries(dir.path()), after);
    if (setup == QLatin1String("link")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(contents(dir.filePath(QStringLiteral("real.csv"))), QByteArray("novo\n"));
    }
    if (setup == QLatin1String("readonly")) QCOMPARE(contents(path), QByteArray("antigo\n"));
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_output_file.moc"
