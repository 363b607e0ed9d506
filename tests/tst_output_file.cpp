// The output writer: complete or untouched targets, straight writes into FIFOs, devices
// and standard output, checked writes, the database's own files refused, temporary files
// removed when the process is stopped by a signal.
#include "db/SqliteDriver.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include "io/TempFileCleanup.h"
#include "io/TemporaryFolder.h"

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

// An unreadable or missing file yields the marker "<ausente>" instead of an empty array, so a
// comparison can tell "no file" from "an empty file", and a file's absence can be compared before
// and after like any other content.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Creates or truncates the file. The data is flushed when the QFile is destroyed, so it is
// readable by name once this returns. A failing QVERIFY leaves only this helper, and the calling
// test carries on, already marked as failed.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every file of the folder, hidden ones (temporary files) included.
QStringList entries(const QString &folder)
{
    // QDir::System is what makes FIFOs and dangling links appear. Folders are not listed, so
    // helper folders such as "sub" or "pasta" never count. Sorting by name lets the result be
    // compared with a literal list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A FIFO with a reader on another thread that takes everything written into it.
class FifoReader {
public:
    // The FIFO is made before the thread starts, so its name exists for both sides by the time the
    // constructor returns. Opening it for reading blocks until a writer opens the other end, which
    // is why this has to happen off the test's thread.
    explicit FifoReader(const QString &path)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) qFatal("mkfifo");
        m_thread = std::thread([this, path] {
            QFile f(path);
            // readAll() ends only at end of file, that is, when the last writer has closed the
            // FIFO.
            if (f.open(QIODevice::ReadOnly)) m_received = f.readAll();
        });
    }
    // Covers a test that returns early on a failed check without calling received(): destroying a
    // std::thread that is still joinable terminates the program.
    ~FifoReader()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    // Call it once, and after the writer has closed its end: the join waits for end of file, and a
    // second join would throw. The join also orders the thread's write of m_received before this
    // read, so no lock is needed.
    QByteArray received()
    {
        m_thread.join();
        return m_received;
    }

private:
    std::thread m_thread;
    // Written by the reader thread alone, and read by the test only after the join.
    QByteArray m_received;
};

// Returns the message of the io::Error thrown by `f`, or a null string when nothing is thrown,
// which compares equal to an empty one. Other exceptions pass through. A check that fails inside
// the lambda returns from the lambda only, so the test goes on after it.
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

// Qt Test runs the slots in the order they are declared and calls a slot once for each row of its
// _data companion. They share one process, and the io::handleSignals() called by
// fileSizeLimitIsAFailedWriteNotADeath is not undone, so the test that expects untouched signals
// has to come before it.
class TestOutputFile : public QObject {
    Q_OBJECT
private slots:
    // First: until the program asks for the signals (io::handleSignals), none is touched.
    void librarySignalsStayTheHosts();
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
    void descriptorWriterRegularTarget();
    void descriptorWriterStraightTarget();
    void temporaryFileIsPrivate_data();
    void temporaryFileIsPrivate();
    void swappedNamesAreRefused_data();
    void swappedNamesAreRefused();
    void temporaryFolderIsReachedThroughItsDescriptor();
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
        // The inner scope matters: in the abandoned rows nothing but the destructor ends the
        // output, so the checks after the brace see what it left behind.
        io::OutputFile out(path);
        out.open();
        const QByteArray big(200 * 1024, 'x');   // more than the buffer
        QCOMPARE(out.device().write("novo\n"), 5);
        QCOMPARE(out.device().write(big), big.size());
        QCOMPARE(contents(path), existed ? QByteArray("antigo\n") : QByteArray("<ausente>"));   // not yet
        // With an old file the folder holds it and the temporary one, so 2. For a new file there
        // is only the temporary one, so 1, as the target's name must not appear before commit().
        QCOMPARE(entries(dir.path()).size(), existed ? 2 : 1);   // the temporary file beside it
        if (commit) out.commit();
    }
    if (commit)
        QCOMPARE(contents(path), QByteArray("novo\n") + QByteArray(200 * 1024, 'x'));
    else
        QCOMPARE(contents(path), existed ? QByteArray("antigo\n") : QByteArray("<ausente>"));
    // The folder ends up empty only for a new file that was abandoned. In the other three rows
    // just the target remains, which also proves that the temporary file is gone.
    QCOMPARE(entries(dir.path()), (commit || existed) ? QStringList{QStringLiteral("saida.csv")} : QStringList{});
}

void TestOutputFile::keepsModeOfReplacedFileAndFollowsLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("atalho.pdf"));
    writeFile(real, "antigo");
    // 0640 differs both from the 0600 of the temporary file and from the 0644 a new file gets
    // under the common umask 022, so finding it afterwards shows that the mode was taken from the
    // replaced file.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    QVERIFY(QFile::link(real, link));
    io::OutputFile out(link);
    out.open();
    out.device().write("novo");
    out.commit();
    // Renaming the new file over the path as given would have put a regular file where the link
    // was. The link must survive, and the file it names must get the content.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(real), QByteArray("novo"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits along with the
    // set-id and sticky ones.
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
    // A single entry shows that no temporary file was left beside the FIFO.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("canal")});
}

void TestOutputFile::failedWriteOfDeviceSaysWhy()
{
    // /dev/full opens like any device but fails every write with ENOSPC, which gives a repeatable
    // "disk full".
    io::OutputFile out(QStringLiteral("/dev/full"));
    out.open();
    const QByteArray big(100 * 1024, 'x');
    // The block is large enough to reach the device during write() itself, so the failure shows
    // here and not only at commit().
    QCOMPARE(out.device().write(big), qint64(-1));
    QVERIFY(out.failed());
    // Four bytes would fit in a buffer, so the refusal shows that the failure is remembered and
    // that later data is not quietly accepted.
    QCOMPARE(out.device().write("mais"), qint64(-1));   // refused after the failure
    // commit() must report the system's reason for the write that failed earlier, even though
    // other calls came in between.
    const QString message = messageOf([&] { out.commit(); });
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": No space left on device"));
    struct stat st;
    QCOMPARE(::stat("/dev/full", &st), 0);
    // The device node must still be there: a target of this kind is written in place and never
    // replaced by a regular file.
    QVERIFY(S_ISCHR(st.st_mode));
}

// Inside a host (no io::handleSignals) writing outputs and temporary folders installs no
// signal handler and changes no disposition, the host's handlers and ignored signals
// included; an interrupted output leaves no temporary file all the same.
namespace {
// Does nothing on purpose. Only its address matters, as a value that the test can recognise in the
// list of dispositions.
void hostHandler(int) {}
}

void TestOutputFile::librarySignalsStayTheHosts()
{
    const int watched[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ};
    // Sets up the three kinds of disposition a host may have: a handler of its own, an ignored
    // signal and the default. Each is set explicitly, because the test library or the parent
    // process may have left something else in place.
    std::signal(SIGUSR1, hostHandler);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    // Reads the current handler of each watched signal as a number, so that two snapshots can be
    // compared as lists. Passing a null new action makes sigaction() a pure query.
    auto dispositions = [&] {
        QList<quintptr> out;
        for (int sig : watched) {
            struct sigaction current;
            sigaction(sig, nullptr, &current);
            out << quintptr(current.sa_handler);
        }
        return out;
    };
    const QList<quintptr> before = dispositions();
    QTemporaryDir dir;
    {
        io::OutputFile out(dir.filePath(QStringLiteral("relatorio.pdf")));
        out.open();
        out.device().write("pdf");
        out.commit();
    }
    {
        // Left without commit(): its temporary file has to be removed by the destructor alone,
        // since no signal handler is there to help.
        io::OutputFile abandoned(dir.filePath(QStringLiteral("outro.pdf")));
        abandoned.open();
        abandoned.device().write("meio");
    }
    { io::TemporaryFolder folder(dir.path(), QStringLiteral("paginas")); }
    QCOMPARE(dispositions(), before);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
    // Puts the defaults back for the tests that follow. An ignored SIGHUP would also be inherited
    // by the child that signalRemovesTemporaryFile forks.
    std::signal(SIGUSR1, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

void TestOutputFile::fileSizeLimitIsAFailedWriteNotADeath()
{
    // By default, writing past RLIMIT_FSIZE raises SIGXFSZ, which kills the process. The write can
    // fail with EFBIG, "File too large", only if that signal no longer does so.
    io::handleSignals();   // as the command line does
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.csv"));
    writeFile(path, "antigo");
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so an unprivileged process may
    // raise the soft limit back afterwards.
    small.rlim_cur = 100 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    {
        io::OutputFile out(path);
        out.open();
        // The limit is 102400 bytes and each block has 65536, so the second block, ending at
        // 131072, already crosses it. The results of write() are ignored on purpose: a caller that
        // never looks at them must still get the error from commit().
        for (int i = 0; i < 10; ++i) out.device().write(QByteArray(64 * 1024, 'y'));
        message = messageOf([&] { out.commit(); });
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Compared only after the limit is back, because the limit holds for the whole process,
    // including a test log that goes to a file.
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": File too large").arg(path));
    QCOMPARE(contents(path), QByteArray("antigo"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("grande.csv")});
}

void TestOutputFile::standardOutput()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("redirecionada"));
    // Text still in the stdio buffer would otherwise be flushed into the redirected file and spoil
    // the comparison.
    fflush(stdout);
    // Keeps a second descriptor for the real standard output, through which dup2() restores it at
    // the end.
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
    // "-" has to be taken as the name of standard output, so no file called that may appear in the
    // working folder.
    QVERIFY(!QFile::exists(QStringLiteral("-")));
}

void TestOutputFile::closedStandardOutputIsRefused()
{
    fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::close(STDOUT_FILENO);
    // There is no write or commit() here: open() itself has to notice that the descriptor is
    // closed. The message is only compared once standard output is back, since a failed check
    // reports there by default.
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
    // A hard link has another name for the same inode, so comparing paths, even resolved ones,
    // would not recognise it. The previous row differs in its text alone.
    QTest::newRow("a hard link") << QStringLiteral("elo.db");
    QTest::newRow("its journal") << QStringLiteral("banco.db-journal");
    QTest::newRow("an attached database") << QStringLiteral("anexo.db");
}

void TestOutputFile::refusesFilesOfOpenDatabase()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    // The system resolves "sub/../banco.db" step by step, so "sub" has to exist for that spelling
    // to lead to the database.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString database = dir.filePath(QStringLiteral("banco.db"));
    const QString path = dir.filePath(target);
    {
        auto connection = db::openSqlite(database);
        connection->executeCommand(QStringLiteral("create table t(x); insert into t values (1);"
                                                  "attach database '%1' as anexo; create table anexo.u(y);")
                                       .arg(dir.filePath(QStringLiteral("anexo.db"))),
                                   {});
        // Made after the table exists, because link() needs the database file on disk. The link is
        // there in every row, though just one of them writes to it.
        QCOMPARE(::link(QFile::encodeName(database).constData(), QFile::encodeName(dir.filePath(QStringLiteral("elo.db"))).constData()), 0);
        // The journal may well not exist at this moment. Its state is then "<ausente>", and the
        // later comparison demands that the refused output did not create it.
        const QByteArray before = contents(path);
        // The lambda goes all the way to commit(), so if the target were not refused, the
        // overwritten content would show up in the check below.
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
    // The object is a temporary that dies at the end of the expression. Only open() is called, so
    // the error must come before anything is written.
    const QString message = messageOf([&] { io::OutputFile(path).open(); });
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, reason));
    // "pasta" is a folder and so is not listed. An empty list means that the failed open() left no
    // temporary file.
    QCOMPARE(entries(dir.path()), QStringList{});
}

// Writes `data` through a descriptor the way a zip writer does: a placeholder first, the
// rest, then the placeholder filled in at the start.
void writeSeeking(int fd, const QByteArray &data)
{
    QVERIFY(data.size() >= 4);
    QCOMPARE(::write(fd, "????", 4), ssize_t(4));
    QCOMPARE(::write(fd, data.constData() + 4, size_t(data.size() - 4)), ssize_t(data.size() - 4));
    QCOMPARE(::lseek(fd, 0, SEEK_SET), off_t(0));
    QCOMPARE(::write(fd, data.constData(), 4), ssize_t(4));
    QCOMPARE(::lseek(fd, 0, SEEK_END), off_t(data.size()));
}

// The file names in `folder` that lead to the file open as `fd`.
QStringList namesOf(const QString &folder, int fd)
{
    // Compares device and inode, so the result does not depend on how the file was named. lstat()
    // keeps a symbolic link to the file from counting as one of its names. When fstat() fails, the
    // marker returned makes the callers' check of the name fail.
    struct stat mine;
    if (::fstat(fd, &mine) != 0) return {QStringLiteral("<fstat>")};
    QStringList names;
    for (const QString &name : entries(folder)) {
        struct stat st;
        if (::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0 && st.st_dev == mine.st_dev &&
            st.st_ino == mine.st_ino)
            names << name;
    }
    return names;
}

void TestOutputFile::descriptorWriterRegularTarget()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planilha.xlsx"));
    writeFile(path, "antigo");
    {
        io::OutputFile out(path);
        // The descriptor stays with the OutputFile: the test writes through it but does not close
        // it.
        const int fd = out.openDescriptor();
        const QStringList names = namesOf(dir.path(), fd);   // the temporary file beside the target
        QCOMPARE(names.size(), 1);
        // The temporary name is a dot, the target's name, a part that varies and ".tmp". The
        // leading dot hides it from ordinary listings.
        QVERIFY2(names.first().startsWith(QLatin1String(".planilha.xlsx.")) && names.first().endsWith(QLatin1String(".tmp")),
                 qPrintable(names.first()));
        writeSeeking(fd, "por descritor");
        QCOMPARE(contents(path), QByteArray("antigo"));
        out.commit();
    }
    QCOMPARE(contents(path), QByteArray("por descritor"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("planilha.xlsx")});
    {
        // The second output finds a target already there and is dropped without commit(), so the
        // content of the first one must remain.
        io::OutputFile abandoned(path);
        writeSeeking(abandoned.openDescriptor(), "abandonado");
    }
    QCOMPARE(contents(path), QByteArray("por descritor"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("planilha.xlsx")});
}

// A straight target written through a descriptor: the copy is a file of the owner's only,
// without a name in TMPDIR, copied in by commit().
void TestOutputFile::descriptorWriterStraightTarget()
{
    QTemporaryDir dir;
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // TMPDIR points to an empty folder of the test's own, so a copy that had a name there would be
    // seen by the check below.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString fifo = dir.filePath(QStringLiteral("canal"));
    FifoReader reader(fifo);
    {
        io::OutputFile out(fifo);
        const int fd = out.openDescriptor();
        writeSeeking(fd, "copiado para o canal");
        QCOMPARE(entries(tmp.path()), QStringList{});
        struct stat st;
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        out.commit();
    }
    QCOMPARE(reader.received(), QByteArray("copiado para o canal"));

    io::OutputFile full(QStringLiteral("/dev/full"));
    // These writes succeed, since they go into the copy. The lack of space on the device can only
    // appear when commit() copies the data in.
    writeSeeking(full.openDescriptor(), QByteArray(100 * 1024, 'z'));
    const QString message = messageOf([&] { full.commit(); });
    qputenv("TMPDIR", savedTmp);
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": No space left on device"));
    QCOMPARE(entries(tmp.path()), QStringList{});
}

void TestOutputFile::temporaryFileIsPrivate_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("replacedMode");   // -1: a new file
    QTest::addColumn<bool>("descriptor");
    QTest::addColumn<int>("finalMode");
    // A new file gets 0666 without the umask bits: 022 gives 0644, 077 gives 0600 and 0277 gives
    // 0400. In that last case the umask denies even the owner's write permission, yet the
    // temporary file must still be 0600 while it is written.
    QTest::newRow("new file, umask 022") << 022 << -1 << false << 0644;
    QTest::newRow("new file, umask 0") << 0 << -1 << false << 0666;
    QTest::newRow("new file, umask 077") << 077 << -1 << false << 0600;
    QTest::newRow("new file, umask 0277") << 0277 << -1 << false << 0400;
    QTest::newRow("replaced 0644, umask 0") << 0 << 0644 << false << 0644;
    // The umask must play no part for a replaced file: applying 022 to 0664 would give 0644.
    QTest::newRow("replaced 0664 through a descriptor") << 022 << 0664 << true << 0664;
    QTest::newRow("new file through a descriptor, umask 0") << 0 << -1 << true << 0666;
}

// Until commit() the temporary file is the owner's only, whatever the umask; the file in
// place then has the replaced file's mode, or a new file's.
void TestOutputFile::temporaryFileIsPrivate()
{
    QFETCH(int, umask);
    QFETCH(int, replacedMode);
    QFETCH(bool, descriptor);
    QFETCH(int, finalMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saida.csv"));
    if (replacedMode >= 0) {
        writeFile(path, "antigo");
        // Set with chmod() because the mode of a newly created file depends on the umask the tests
        // run under.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(replacedMode)), 0);
    }
    // Changed only after the old file is in place, and put back as soon as the lambda ends, since
    // the umask belongs to the whole process.
    const mode_t saved = ::umask(mode_t(umask));
    // Stays -1 if no temporary file is found, so the comparison with 0600 fails instead of passing
    // unnoticed.
    int during = -1;
    QString message = messageOf([&] {
        io::OutputFile out(path);
        int fd = -1;
        if (descriptor) {
            fd = out.openDescriptor();
            QCOMPARE(::write(fd, "novo", 4), ssize_t(4));
        } else {
            out.open();
            out.device().write("novo");
        }
        for (const QString &name : entries(dir.path())) {
            if (!name.endsWith(QLatin1String(".tmp"))) continue;
            struct stat st;
            if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0) during = int(st.st_mode & 07777);
        }
        out.commit();
    });
    ::umask(saved);
    QCOMPARE(message, QString());
    QCOMPARE(during, 0600);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), finalMode);
    QCOMPARE(contents(path), QByteArray("novo"));
}

void TestOutputFile::swappedNamesAreRefused_data()
{
    QTest::addColumn<QString>("swap");
    QTest::addColumn<bool>("descriptor");
    QTest::addColumn<QString>("error");   // %T the temporary file's name, %F the folder
    // %T and %F are filled in by the test, because the temporary file's name is known only while
    // the output is open.
    const QString swappedFile = QStringLiteral("o arquivo temporário \"%T\" foi trocado por outro durante a gravação "
                                               "(outro usuário escreve na pasta \"%F\")");
    QTest::newRow("temporary name made a link to another file") << "link" << false << swappedFile;
    QTest::newRow("temporary name made a link, written through a descriptor") << "link" << true << swappedFile;
    QTest::newRow("temporary file moved away, another in its place") << "file" << false << swappedFile;
    QTest::newRow("folder moved away, another in its place")
        << "folder" << false << QStringLiteral("a pasta \"%F\" foi trocada por outra durante a gravação");
}

// What another user who may write to the target's folder does while the output is being
// written: the temporary name swapped for a link to a file of the runner's, or for another
// file, or the folder itself swapped. The output fails; nothing reaches the linked file,
// the target or the other folder.
void TestOutputFile::swappedNamesAreRefused()
{
    QFETCH(QString, swap);
    QFETCH(bool, descriptor);
    QFETCH(QString, error);
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("partilhada"));
    QVERIFY(QDir().mkpath(folder));
    // mkpath() is subject to the umask, so the mode is set explicitly. Without the sticky bit,
    // whoever may write to the folder can also rename or remove entries that belong to others.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString victim = base.filePath(QStringLiteral("segredo"));
    writeFile(victim, "só do dono");
    const QString path = QDir(folder).filePath(QStringLiteral("saida.csv"));
    writeFile(path, "antigo");
    QString temporary;
    const QString message = messageOf([&] {
        io::OutputFile out(path);
        if (descriptor)
            QCOMPARE(::write(out.openDescriptor(), "novo", 4), ssize_t(4));
        else {
            out.open();
            out.device().write("novo");
        }
        // Must run before the swap, while the name still leads to the writer's own file.
        for (const QString &name : entries(folder))
            if (name.endsWith(QLatin1String(".tmp"))) temporary = name;
        const QByteArray temporaryPath = QFile::encodeName(QDir(folder).filePath(temporary));
        if (swap == QLatin1String("link")) {
            // The open descriptor still leads to the unlinked file, but the name now leads to the
            // victim. A commit() that opened the temporary file, or changed its mode, by name
            // would act on the victim.
            QCOMPARE(::unlink(temporaryPath.constData()), 0);
            QCOMPARE(::symlink(QFile::encodeName(victim).constData(), temporaryPath.constData()), 0);
        } else if (swap == QLatin1String("file")) {
            // The original file lives on under another name, and a different inode takes its
            // place. Renaming by name without a check would publish "do outro" as the output.
            QCOMPARE(::rename(temporaryPath.constData(), QFile::encodeName(base.filePath(QStringLiteral("levado"))).constData()), 0);
            writeFile(QFile::decodeName(temporaryPath), "do outro");
        } else {
            // The whole folder moves, with the old target and the temporary file inside, and an
            // empty one takes its path. Paths kept as text now lead to the wrong folder.
            QCOMPARE(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(base.filePath(QStringLiteral("levada"))).constData()), 0);
            QVERIFY(QDir().mkpath(folder));
        }
        // Expected to throw. The output is destroyed while the exception unwinds, so its cleanup
        // has already run when the checks below look at the folders.
        out.commit();
    });
    QVERIFY(!temporary.isEmpty());
    QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(path) +
                          QString(error).replace(QStringLiteral("%T"), temporary).replace(QStringLiteral("%F"), folder));
    QCOMPARE(contents(victim), QByteArray("só do dono"));
    if (swap == QLatin1String("folder")) {
        QCOMPARE(entries(folder), QStringList{});
        QCOMPARE(contents(base.filePath(QStringLiteral("levada/saida.csv"))), QByteArray("antigo"));
        QCOMPARE(entries(base.filePath(QStringLiteral("levada"))), QStringList{QStringLiteral("saida.csv")});   // own temporary removed
    } else {
        QCOMPARE(contents(path), QByteArray("antigo"));
        // exists() follows links, so isSymLink() is there to accept the entry for the link itself.
        // Cleaning up must not remove a name that no longer leads to the writer's own file.
        QVERIFY(QFileInfo(QDir(folder).filePath(temporary)).exists() || QFileInfo(QDir(folder).filePath(temporary)).isSymLink());   // the other's entry stays
    }
}

// A private folder (0700 whatever the umask) that another user moves away and replaces
// with one of theirs: what goes in through reachablePath() lands in the folder made, the
// impostor is neither written nor removed, and moving it into place is refused.
void TestOutputFile::temporaryFolderIsReachedThroughItsDescriptor()
{
    QTemporaryDir base;
    const QString moved = base.filePath(QStringLiteral("levada"));
    QString made;
    {
        // Under this umask a plain mkdir() with 0700 would give 0500, a folder its owner could not
        // write to, so the check for 0700 shows that the umask does not decide the mode.
        const mode_t saved = ::umask(0277);
        io::TemporaryFolder folder(base.path(), QStringLiteral("carga"));
        ::umask(saved);
        // Kept as a copy because the path is still needed after the folder object is destroyed.
        made = folder.path();
        QVERIFY2(QFileInfo(made).fileName().startsWith(QLatin1String(".carga.")) && made.endsWith(QLatin1String(".tmp")),
                 qPrintable(made));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(::rename(QFile::encodeName(made).constData(), QFile::encodeName(moved).constData()), 0);
        QVERIFY(QDir().mkdir(made));
        // The name made now leads to the impostor, so a file written under it would land there.
        // Finding "parte" in the moved folder shows that reachablePath() does not depend on that
        // name.
        writeFile(folder.reachablePath() + QStringLiteral("/parte"), "minha");
        QCOMPARE(contents(moved + QStringLiteral("/parte")), QByteArray("minha"));
        QCOMPARE(entries(made), QStringList{});
        const QString target = base.filePath(QStringLiteral("destino"));
        QCOMPARE(messageOf([&] { folder.moveTo(target); }),
                 QStringLiteral("Não foi possível mover a pasta \"%1\" para \"%2\": ela foi trocada por outra durante a carga")
                     .arg(made, target));
        QVERIFY(!QFileInfo::exists(target));
    }
    QVERIFY(QFileInfo(made).isDir());   // the other's folder stays
    // Only files are listed, so the check holds whether or not the emptied folder itself is still
    // there.
    QCOMPARE(entries(moved), QStringList{});   // the files of the one made are gone with it
}

void TestOutputFile::signalRemovesTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
    writeFile(path, "antigo");
    // The signal has to end a process, so a child takes it and the parent examines what is left.
    // In the child, _exit() is reached only if SIGTERM did not kill it, and it runs no
    // destructors, so these cannot remove the file and hide a failure.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);   // the test library's own handler stands in the way
        io::handleSignals();             // as the command line does
        io::OutputFile out(path);
        out.open();
        out.device().write(QByteArray(300 * 1024, 'p'));
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child must die of SIGTERM itself after the cleanup, not exit normally, so that whoever
    // started it can see why it ended.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
    QCOMPARE(contents(path), QByteArray("antigo"));
    // Death by a signal runs no destructors, so the temporary file can only have been removed by
    // what io::handleSignals() set up.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
}

void TestOutputFile::targetKeepsItsKind_data()
{
    QTest::addColumn<QString>("setup");    // what is there before: see below
    QTest::addColumn<QString>("target");   // the name written
    QTest::addColumn<QString>("error");    // empty: committed
    QTest::addColumn<QStringList>("after");
    // 246 letters and ".csv" make 250 bytes, within the usual limit of 255 for a name. Adding a
    // dot in front and an ending such as ".1-abcdef.tmp" would make 264, so the temporary name
    // cannot hold the whole target name.
    const QString longName = QString(246, QLatin1Char('a')) + QStringLiteral(".csv");
    QTest::newRow("dangling link: the file it names is created")
        << "link" << "link.csv" << "" << QStringList{"link.csv", "real.csv"};
    QTest::newRow("a name of 250 bytes") << "" << longName << "" << QStringList{longName};
    QTest::newRow("a killed run's temporary file removed")
        << "stale" << "saida.csv" << "" << QStringList{"saida.csv"};
    // Process 1 always exists, so a file that carries its number must be taken as still in use.
    QTest::newRow("a running process's temporary file kept")
        << "live" << "saida.csv" << "" << QStringList{".saida.csv.1-abcdef.tmp", "saida.csv"};
    QTest::newRow("a killed run's temporary file of another target removed")
        << "stale other" << "saida.csv" << "" << QStringList{"saida.csv"};
    QTest::newRow("a killed run's temporary folder removed") << "stale folder" << "saida.csv" << "" << QStringList{"saida.csv"};
    QTest::newRow("another user's leftover kept")
        << "stale foreign" << "saida.csv" << "" << QStringList{".outro.pdf.%1-abcdef.tmp", "saida.csv"};
    // The last part has seven letters where the other leftovers have six, so the name does not fit
    // the pattern and must be left alone, even though its process is gone.
    QTest::newRow("a name of another program kept")
        << "stale unlike" << "saida.csv" << "" << QStringList{".outro.pdf.%1-abcdefg.tmp", "saida.csv"};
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
    // The link is relative and so is resolved from its own folder. Nothing called "real.csv"
    // exists yet, which makes it dangling.
    if (setup == QLatin1String("link")) QVERIFY(QFile::link(QStringLiteral("real.csv"), path));
    // Signal 0 only asks whether the process exists. Success means that it does, and so does an
    // error other than ESRCH, such as EPERM for another user's process, so the loop goes on until
    // a number is really free.
    pid_t gone = 4194000;   // above the usual pid_max: no such process
    while (::kill(gone, 0) == 0 || errno != ESRCH) ++gone;
    if (setup == QLatin1String("stale")) writeFile(dir.filePath(QStringLiteral(".saida.csv.%1-abcdef.tmp").arg(gone)), "x");
    if (setup == QLatin1String("stale other"))
        writeFile(dir.filePath(QStringLiteral(".outro.pdf.%1-abcdef.tmp").arg(gone)), "x");
    const QString staleFolder = dir.filePath(QStringLiteral(".auditoria-planilha.%1-0a1b2c.tmp").arg(gone));
    // The folder holds a file, so removing it takes a recursive delete: rmdir() alone would fail.
    if (setup == QLatin1String("stale folder")) {
        QVERIFY(QDir().mkpath(staleFolder));
        writeFile(QDir(staleFolder).filePath(QStringLiteral("pacote.xlsx")), "x");
    }
    if (setup == QLatin1String("stale foreign")) {
        // Only root can give a file to another user. The file's process is gone, so its owner is
        // the one thing that should keep it from being removed.
        if (::geteuid() != 0) QSKIP("needs root (chown)");
        const QString file = dir.filePath(QStringLiteral(".outro.pdf.%1-abcdef.tmp").arg(gone));
        writeFile(file, "x");
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    if (setup == QLatin1String("stale unlike"))
        writeFile(dir.filePath(QStringLiteral(".outro.pdf.%1-abcdefg.tmp").arg(gone)), "x");
    // The expected names are built before the free process number is known, so it is filled in
    // here.
    for (QString &name : after) name.replace(QStringLiteral("%1"), QString::number(gone));
    if (setup == QLatin1String("live")) writeFile(dir.filePath(QStringLiteral(".saida.csv.1-abcdef.tmp")), "x");
    if (setup == QLatin1String("readonly")) {
        if (::geteuid() == 0) QSKIP("root may write a read-only file (as cp does)");
        writeFile(path, "antigo\n");
        // Renaming over a file needs write permission on the folder only, so a read-only target
        // would be replaced without complaint unless its own permission were checked.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    const QString message = messageOf([&] {
        io::OutputFile out(path);
        out.open();
        out.device().write("novo\n");
        out.commit();
    });
    // arg() is applied only to a real message, as Qt prints a warning when the string has no place
    // marker.
    QCOMPARE(message, error.isEmpty() ? QString() : error.arg(path));
    QCOMPARE(entries(dir.path()), after);
    if (setup == QLatin1String("link")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(contents(dir.filePath(QStringLiteral("real.csv"))), QByteArray("novo\n"));
    }
    if (setup == QLatin1String("readonly")) QCOMPARE(contents(path), QByteArray("antigo\n"));
    // Tells something only in the "stale folder" row. In the others the folder was never made and
    // the check holds trivially.
    QVERIFY(!QFileInfo::exists(staleFolder));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_output_file.moc"
