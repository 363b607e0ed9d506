// What a hostile user or a failing machine does to every surface of the programs, run as
// processes: the fingerprint on standard output, workbooks with their library's temporary
// files, signals half way, a configuration that is a FIFO, the engine's own temporary
// files at a file size limit, a demo load interrupted, names that are not UTF-8, a window
// destroyed by another X client, text and numbers a workbook cannot hold, targets that are
// read-only, dangling links, other users' files or long names, a PostgreSQL server that
// stops answering, and the database folder's own script as a target.
//
// Each row is a bash script run in a fresh folder ($O, with its own TMPDIR) and checks
// the exit status, the message, the files left in the folder (the old content kept, no
// new file, no temporary file), an empty TMPDIR and unchanged database files.
#include "support/AuditFixtureDatabases.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOld = "conteúdo anterior\n";
constexpr int kSkipRow = 99;   // a script's way to say its row cannot run here

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &name : entries(folder)) h.addData(name.toUtf8() + contents(QDir(folder).filePath(name)));
    return h.result().toHex();
}

// The helpers every script may use (bash functions).
QString prelude()
{
    return QString::fromUtf8(contents(QStringLiteral(SURFACES_PRELUDE)));
}

} // namespace

class TestAuditoriaSurfaces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void surfaces_data();
    void surfaces();

private:
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    QTemporaryDir m_work;
    QString m_demo;   // a scale-1 demo folder: volume for the rows that need it
};

void TestAuditoriaSurfaces::initTestCase()
{
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    m_demo = m_work.filePath(QStringLiteral("demo"));
    QProcess load;
    load.start(QStringLiteral(AUDITORIA_EXE), {QStringLiteral("demo-db"), QStringLiteral("--sqlite"), m_demo});
    QVERIFY(load.waitForFinished(300000));
    QVERIFY2(load.exitCode() == 0, load.readAllStandardError().constData());
    QVERIFY(::chmod(QFile::encodeName(m_work.path()).constData(), 0755) == 0);   // read by another user (row 12)
}

void TestAuditoriaSurfaces::cleanupTestCase()
{
    m_databases.reset();
}

void TestAuditoriaSurfaces::surfaces_data()
{
    QTest::addColumn<QString>("needs");       // "postgres", "root", or empty
    QTest::addColumn<QString>("script");      // bash, run in $O
    QTest::addColumn<int>("exitCode");        // 128 + N: stopped by signal N
    QTest::addColumn<QString>("message");     // in standard error (and output)
    QTest::addColumn<QString>("forbidden");   // never in standard error
    QTest::addColumn<QString>("files");       // the folder afterwards, names joined by "|"; "*": not checked
    QTest::addColumn<QString>("oldFile");     // written with the old content first, which must stay

    const QString full = QStringLiteral("Não foi possível gravar na saída padrão: No space left on device");
    const QString standardOutputIsDatabase =
        QStringLiteral("A saída padrão é um arquivo do banco de dados aberto: escolha outra saída.");
    const QString notUtf8 = QStringLiteral("não é um texto UTF-8 válido");

    // 1. The fingerprint goes through the checked standard output.
    QTest::newRow("1 fingerprint into a full device") << "" << "\"$A\" $R --fingerprint > /dev/full" << 1 << full
                                                      << "" << "" << "";
    QTest::newRow("1 fingerprint, standard output closed")
        << "" << "\"$A\" $R --fingerprint >&-" << 1
        << "Não foi possível gravar na saída padrão: Bad file descriptor" << "" << "" << "";
    QTest::newRow("1 fingerprint over a database file (1<>)")
        << "" << "\"$A\" $R --fingerprint 1<>\"$D/talvo_fis.db\"" << 1 << standardOutputIsDatabase << "" << "" << "";
    QTest::newRow("1 fingerprint appended to a database file")
        << "" << "\"$A\" $R --fingerprint >> \"$D/talvo_fis.db\"" << 1 << standardOutputIsDatabase << "" << "" << "";

    // 2 and 6. The workbook library's temporary files: a full folder, a file size limit;
    // its own English lines never reach the user.
    QTest::newRow("2 workbook, temporary folder of 20 KB")
        << "root"
        << "mount -t tmpfs -o size=20k tmpfs \"$TMPDIR\" || exit 99\n"
           "\"$A\" report $RS3 --kind analytic --xlsx antigo.xlsx; rc=$?\n"
           "umount \"$TMPDIR\"; exit $rc"
        << 1 << "Não foi possível gravar a planilha \"antigo.xlsx\"" << "[ERROR]" << "antigo.xlsx" << "antigo.xlsx";
    QTest::newRow("2 workbook, file size limit")
        << "" << "ulimit -f 20; \"$A\" report $RS --kind analytic --xlsx antigo.xlsx" << 1 << "File too large"
        << "[ERROR]" << "antigo.xlsx" << "antigo.xlsx";
    QTest::newRow("2 reconciliation workbook, file size limit")
        << "" << "ulimit -f 20; \"$A\" reconcile $RS --all --xlsx antigo.xlsx" << 1
        << "Não foi possível gravar a planilha \"antigo.xlsx\"" << "[ERROR]" << "antigo.xlsx" << "antigo.xlsx";
    QTest::newRow("6 no library line glued to the progress (full temporary folder)")
        << "root"
        << "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\" || exit 99\n"
           "\"$A\" report $RS3 --kind analytic --xlsx antigo.xlsx; rc=$?\n"
           "umount \"$TMPDIR\"; exit $rc"
        << 1 << "Não foi possível gravar a planilha \"antigo.xlsx\"" << ".tmp" << "antigo.xlsx" << "antigo.xlsx";

    // 3. Nothing left behind: a closed pipe, handled signals, a later run after SIGKILL.
    QTest::newRow("3 workbook into a pipe closed early")
        << "" << "\"$A\" report $RS --kind analytic --xlsx - | head -c 100 > /dev/null; exit ${PIPESTATUS[0]}" << 1
        << "Não foi possível gravar na saída padrão: Broken pipe" << "" << "" << "";
    QTest::newRow("3 SIGUSR1 during a CSV")
        << "" << "start_and_wait_temporary antigo.csv report $RS --kind analytic --csv antigo.csv; kill -USR1 $pid; wait $pid"
        << 128 + SIGUSR1 << "" << "" << "antigo.csv" << "antigo.csv";
    QTest::newRow("3 SIGALRM during a CSV")
        << "" << "start_and_wait_temporary antigo.csv report $RS --kind analytic --csv antigo.csv; kill -ALRM $pid; wait $pid"
        << 128 + SIGALRM << "" << "" << "antigo.csv" << "antigo.csv";
    QTest::newRow("3 SIGUSR2 during a workbook")
        << "" << "start_and_wait_temporary antigo.xlsx report $RS --kind analytic --xlsx antigo.xlsx\n"
                 "waitfor 'ls -A \"$TMPDIR\" | grep -q .'; kill -USR2 $pid; wait $pid"
        << 128 + SIGUSR2 << "" << "" << "antigo.xlsx" << "antigo.xlsx";
    QTest::newRow("3 SIGKILL's temporary file removed by the next run")
        << "" << "start_and_wait_temporary antigo.csv report $RS --kind analytic --csv antigo.csv; kill -KILL $pid; wait $pid\n"
                 "ls -A | grep -q '\\.tmp$' || exit 98\n"
                 "\"$A\" report $RS --kind analytic --csv antigo.csv"
        << 0 << "linhas gravadas em antigo.csv" << "" << "antigo.csv" << "";

    // 4. A configuration that names a FIFO: refused, no hang while the module loads.
    QTest::newRow("4 AUDITORIA_CONFIG naming a FIFO")
        << "" << "cp -r \"$D\" db; mkfifo cfg\n"
                 "AUDITORIA_CONFIG=\"$PWD/cfg\" timeout 60 \"$H\" --sqlite db --no-report; rc=$?; rm cfg; exit $rc"
        << 1 << "não é um arquivo comum" << "" << "db" << "";

    // 5. The engine's own temporary file at the file size limit: a message, no SIGXFSZ.
    QTest::newRow("5 file size limit reached by the engine (fingerprint)")
        << "" << "ulimit -f 20; \"$A\" report $RS --kind analytic --fingerprint > /dev/null" << 1
        << "O banco de dados não conseguiu gravar seus arquivos de trabalho" << "" << "" << "";
    QTest::newRow("5 file size limit reached by the engine (PDF)")
        << "" << "ulimit -f 20; \"$A\" report $RS --kind analytic --pdf antigo.pdf" << 1
        << "O banco de dados não conseguiu gravar seus arquivos de trabalho" << "" << "antigo.pdf" << "antigo.pdf";

    // 7. demo-db --sqlite: an interrupted load leaves nothing, or the old (empty) folder.
    QTest::newRow("7 demo load stopped by SIGINT")
        << "" << "set -m; \"$A\" demo-db --sqlite novo & pid=$!; waitfor \"ls -A | grep -q '^\\.novo\\.'\"; sleep 0.3\n"
                 "kill -INT $pid; wait $pid"
        << 128 + SIGINT << "" << "" << "" << "";
    QTest::newRow("7 demo load stopped by SIGINT, the empty folder kept")
        << "" << "set -m; mkdir vazio; \"$A\" demo-db --sqlite vazio & pid=$!; waitfor \"ls -A | grep -q '^\\.vazio\\.'\"\n"
                 "sleep 0.3; kill -INT $pid; wait $pid; rc=$?; [ -z \"$(ls -A vazio)\" ] || exit 97; exit $rc"
        << 128 + SIGINT << "" << "" << "vazio" << "";
    QTest::newRow("7 demo load killed, then loaded again")
        << "" << "set -m; \"$A\" demo-db --sqlite novo & pid=$!; waitfor \"ls -A | grep -q '^\\.novo\\.'\"; sleep 0.3\n"
                 "kill -KILL $pid; wait $pid; [ -e novo ] && exit 97\n"
                 "\"$A\" demo-db --sqlite novo && \"$A\" report --sqlite novo --company 1 --from 2026-03-01 "
                 "--to 2026-03-31 --csv novo.csv"
        << 0 << "linhas gravadas em novo.csv" << "" << "novo|novo.csv" << "";
    QTest::newRow("7 a folder holding an interrupted load")
        << "" << "mkdir velho; : > velho/talvo.db; : > velho/talvo_mat.db-journal; \"$A\" demo-db --sqlite velho" << 1
        << "A pasta velho contém uma carga interrompida do banco de demonstração" << "" << "velho" << "";

    // 8. Names that are not UTF-8: refused, nothing written under another name.
    QTest::newRow("8 CSV path not UTF-8") << "" << "\"$A\" $R --csv \"$(printf 'a\\377.csv')\"" << 2 << notUtf8 << ""
                                          << "" << "";
    QTest::newRow("8 SQLite folder not UTF-8")
        << "" << "\"$A\" report --sqlite \"$(printf 'x\\376')\" --company 3 --from 2026-03-03 --to 2026-03-31 --csv a.csv"
        << 2 << notUtf8 << "" << "" << "";
    QTest::newRow("8 demo folder not UTF-8") << "" << "\"$A\" demo-db --sqlite \"$(printf 'b\\376')\"" << 2 << notUtf8
                                             << "" << "" << "";

    // 10. The module's window destroyed by another X client: the host ends as with "Sair".
    QTest::newRow("10 modal window destroyed by another client")
        << "x11" << "cp -r \"$D\" db; xvfb-run -a bash -c '. \"$PRELUDE\"; destroy_window db --modal'" << 0
        << "LibExit concluído" << "" << "db" << "";
    QTest::newRow("10 non-modal window destroyed by another client")
        << "x11" << "cp -r \"$D\" db; xvfb-run -a bash -c '. \"$PRELUDE\"; destroy_window db --non-modal'" << 0
        << "As janelas do módulo foram fechadas." << "" << "db" << "";

    // 11. Text an XML document cannot hold through a workbook; an infinite quantity, which
    // no output takes.
    QTest::newRow("11 U+FFFE and U+FFFF in a workbook")
        << ""
        << "cp -r \"$S\" db\n"
           "sqlite3 db/talvo_ven.db \"update produto set descricao = descricao || char(65534) || 'x' || char(65535) "
           "where codigo_produto = 10001\"\n"
           "\"$A\" report --sqlite db --company 1 --from 2026-03-01 --to 2026-03-31 --kind analytic --product 10001 --xlsx p.xlsx || exit\n"
           "python3 -c '\n"
           "import zipfile, xml.dom.minidom as m\n"
           "z = zipfile.ZipFile(\"p.xlsx\")\n"
           "for n in z.namelist():\n"
           "    if n.endswith(\".xml\"): m.parseString(z.read(n))\n"
           "sheet = z.read(\"xl/worksheets/sheet1.xml\").decode()\n"
           "assert \"INF\" not in sheet.upper() and \"NAN\" not in sheet.upper(), \"a number that is none\"\n"
           "assert \"COSTELA BOVINA SERRADA CONGELADA\\ufffdx\\ufffd\" in sheet, \"the description\"'"
        << 0 << "18 linhas gravadas em p.xlsx" << "" << "db|p.xlsx" << "";
    QTest::newRow("11 9e999 in an opening balance refused")
        << ""
        << "cp -r \"$S\" db\n"
           "sqlite3 db/talvo_mat.db \"update saldo_estoque set quantidade_atual = 9e999 where codigo_material = 1001\"\n"
           "\"$A\" report --sqlite db --company 1 --from 2026-03-01 --to 2026-03-31 --kind analytic --product 10001 --xlsx p.xlsx"
        << 1
        << "A coluna quantidade_atual da tabela talvo_mat.saldo_estoque não tem um número finito (+inf) no documento "
           "\"Saldo Inicial\" (CC)"
        << "" << "db" << "";

    // 12. The target's kind and owner.
    QTest::newRow("12 read-only target refused")
        << ""
        << "as=; if [ $(id -u) = 0 ]; then as='setpriv --reuid=65534 --regid=65534 --clear-groups';\n"
           "  cp -r \"$D\" db; chmod -R a+rwX db . \"$TMPDIR\"; mkdir -m 700 db/rt; chown 65534 db/rt\n"
           "  as=\"$as env XDG_RUNTIME_DIR=$PWD/db/rt\"; else ln -s \"$D\" db; fi; chmod 444 antigo.csv\n"
           "$as \"$A\" report --sqlite db --company 3 --from 2026-03-03 --to 2026-03-31 --csv antigo.csv"
        << 1 << "Não foi possível gravar o arquivo \"antigo.csv\": Permission denied" << "" << "antigo.csv|db"
        << "antigo.csv";
    QTest::newRow("12 dangling symbolic link followed")
        << "" << "ln -s real.csv link.csv; \"$A\" $R --csv link.csv && test -L link.csv && test -s real.csv" << 0
        << "linhas gravadas em link.csv" << "" << "link.csv|real.csv" << "";
    QTest::newRow("12 owner and group kept when root replaces")
        << "root" << "echo x > antigo.csv; chown 65534:65534 antigo.csv; \"$A\" $R --csv antigo.csv && test \"$(stat -c %u:%g antigo.csv)\" = 65534:65534"
        << 0 << "linhas gravadas em antigo.csv" << "" << "antigo.csv" << "";
    QTest::newRow("12 a name of 250 bytes")
        << "" << "n=$(printf 'a%.0s' $(seq 246)).csv; \"$A\" $R --csv \"$n\" && test -s \"$n\"" << 0 << "linhas gravadas"
        << "" << "*" << "";

    // 13. A server that stops answering ends the run after the bound.
    QTest::newRow("13 a port that never answers")
        << "" << "silent_port; \"$A\" report --postgres \"host=127.0.0.1 port=$port user=x dbname=x\" --company 3 "
                 "--from 2026-03-03 --to 2026-03-31 --csv antigo.csv; rc=$?; kill $silent; exit $rc"
        << 1 << "Não foi possível conectar ao PostgreSQL" << "" << "antigo.csv" << "antigo.csv";
    QTest::newRow("13 a port that never answers, reconcile")
        << "" << "silent_port; \"$A\" reconcile --postgres \"host=127.0.0.1 port=$port user=x dbname=x\" --company 3 "
                 "--from 2026-03-03 --to 2026-03-31 --csv antigo.csv; rc=$?; kill $silent; exit $rc"
        << 1 << "Não foi possível conectar ao PostgreSQL: connection to server at \"127.0.0.1\"" << ""
        << "antigo.csv" << "antigo.csv";
    QTest::newRow("13 a port that never answers, demo load")
        << "" << "silent_port; timeout 60 \"$A\" demo-db --postgres \"host=127.0.0.1 port=$port user=x dbname=x\"; "
                 "rc=$?; kill $silent; exit $rc"
        << 1 << "Não foi possível conectar ao PostgreSQL: connection to server at \"127.0.0.1\"" << "" << "" << "";
    QTest::newRow("13 a port that never answers, the host")
        << "" << "silent_port; timeout 60 \"$H\" --postgres \"host=127.0.0.1 port=$port user=x dbname=x\" --no-report; "
                 "rc=$?; kill $silent; exit $rc"
        << 1 << "auditoria-host: não foi possível conectar ao PostgreSQL: connection to server at \"127.0.0.1\"" << ""
        << "" << "";
    QTest::newRow("13 a port that never answers, the string's own bound")
        << "" << "silent_port; SECONDS=0; \"$A\" demo-db --postgres \"host=127.0.0.1 port=$port connect_timeout=2\"; "
                 "rc=$?; kill $silent; [ $SECONDS -lt 8 ] || exit 97; exit $rc"
        << 1 << "timeout expired" << "" << "" << "";
    QTest::newRow("13 a backend stopped half way (SIGSTOP)")
        << "postgres"
        << "stopped_backend_run"
        << 1 << "O servidor PostgreSQL não respondeu em 4 s" << "" << "antigo.csv" << "antigo.csv";

    // 14. The folder's own script, and the lock notice only for a lock.
    QTest::newRow("14 the database folder's attach.sql as CSV target")
        << "" << "\"$A\" $R --csv \"$D/attach.sql\"" << 1 << "é um arquivo do banco de dados aberto" << "" << "" << "";
    // The spreadsheet CSV is one more output of the run: the same writer, the same rules.
    QTest::newRow("spreadsheet CSV into a full device")
        << "" << "\"$A\" $R --csv-planilha - > /dev/full" << 1 << full << "" << "" << "";
    QTest::newRow("spreadsheet CSV over a database file")
        << "" << "\"$A\" $R --csv-planilha \"$D/talvo_fis.db\"" << 1 << "é um arquivo do banco de dados aberto"
        << "" << "" << "";
    QTest::newRow("spreadsheet CSV stopped by SIGUSR1")
        << "" << "start_and_wait_temporary antigo.csv report $RS --kind analytic --csv-planilha antigo.csv; kill -USR1 $pid; wait $pid"
        << 128 + SIGUSR1 << "" << "" << "antigo.csv" << "antigo.csv";
    // 15. A folder open to all: another user swaps the temporary name beside the target for
    // a link to a file of the runner's; the run fails and writes nowhere else. Every temporary
    // file is the owner's only, whatever the umask. A killed run's leftovers go with the next
    // output into their folder, whatever its name; no Qt runtime folder stays in TMPDIR.
    const QString swapped = QStringLiteral("foi trocado por outro durante a gravação");
    QTest::newRow("15 temporary name swapped for a link during a workbook")
        << "" << "swap_during xlsx report $RS --kind analytic --xlsx" << 1 << swapped << "" << "cofre" << "";
    QTest::newRow("15 temporary name swapped during a reconciliation workbook")
        << "" << "swap_during xlsx reconcile $RS --all --xlsx" << 1 << swapped << "" << "cofre" << "";
    QTest::newRow("15 temporary name swapped for a link during a CSV")
        << "" << "swap_during csv report $RS --kind analytic --csv" << 1 << swapped << "" << "cofre" << "";
    QTest::newRow("15 temporary name swapped for a link during a PDF")
        << "" << "swap_during pdf report $RS --kind analytic --pdf" << 1 << swapped << "" << "cofre" << "";
    QTest::newRow("15 temporary name swapped for a link during a CSV from PostgreSQL")
        << "postgres"
        << "slow_proxy; swap_during csv report --postgres \"$P host=127.0.0.1 port=$port\" --company 3 --from 2026-03-03 "
           "--to 2026-03-31 --kind analytic --csv; rc=$?; kill $proxy; exit $rc"
        << 1 << swapped << "" << "cofre" << "";
    QTest::newRow("15 every temporary file private (workbook, umask 000)")
        << "" << "echo velho > antigo.xlsx; watch_modes \"$A\" report $RS --kind analytic --xlsx antigo.xlsx"
        << 0 << "linhas gravadas em antigo.xlsx" << "not private" << "antigo.xlsx" << "";
    QTest::newRow("15 every temporary file private (workbook on standard output, umask 000)")
        << "" << "watch_modes bash -c '\"$A\" report $RS --kind analytic --xlsx - > saida.xlsx' && "
                 "python3 -c 'import zipfile; zipfile.ZipFile(\"saida.xlsx\").testzip()'"
        << 0 << "linhas gravadas" << "not private" << "saida.xlsx" << "";
    QTest::newRow("15 every temporary file private (PDF, umask 000)")
        << "" << "watch_modes \"$A\" report $RS --kind analytic --pdf novo.pdf" << 0 << "páginas gravadas em novo.pdf"
        << "not private" << "novo.pdf" << "";
    QTest::newRow("15 a killed workbook's leftovers removed by the next output of another name")
        << "" << "unset XDG_RUNTIME_DIR\n"
                 "start_and_wait_temporary antigo.xlsx report $RS --kind analytic --xlsx antigo.xlsx\n"
                 "waitfor 'ls -A \"$TMPDIR\" | grep -q planilha'; kill -KILL $pid; wait $pid\n"
                 "ls -A | grep -q '^\\.antigo\\.xlsx\\..*\\.tmp$' || exit 98\n"
                 "ls -A \"$TMPDIR\" | grep -q runtime || exit 98\n"
                 "\"$A\" report $RS3 --kind analytic --csv outro.csv"
        << 0 << "linhas gravadas em outro.csv" << "" << "antigo.xlsx|outro.csv" << "antigo.xlsx";
    QTest::newRow("15 no Qt runtime folder left without XDG_RUNTIME_DIR")
        << "" << "unset XDG_RUNTIME_DIR; \"$A\" $R --pdf novo.pdf && \"$A\" $R --xlsx novo.xlsx"
        << 0 << "linhas gravadas em novo.xlsx" << "XDG_RUNTIME_DIR" << "novo.pdf|novo.xlsx" << "";
    QTest::newRow("14 a slow answer without a lock says nothing of locks")
        << "postgres"
        << "slow_proxy; \"$A\" report --postgres \"$P host=127.0.0.1 port=$port\" --company 3 --from 2026-03-03 "
           "--to 2026-03-31 --csv saida.csv; rc=$?; kill $proxy; exit $rc"
        << 0 << "linhas gravadas em saida.csv" << "Aguardando" << "saida.csv" << "";
}

void TestAuditoriaSurfaces::surfaces()
{
    QFETCH(QString, needs);
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, forbidden);
    QFETCH(QString, files);
    QFETCH(QString, oldFile);
    if (needs == QLatin1String("postgres") && !m_databases->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    if (needs == QLatin1String("root") && ::geteuid() != 0) QSKIP("needs root (mount, chown)");
    if (needs == QLatin1String("x11") &&
        (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
         QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()))
        QSKIP("needs xvfb-run and xdotool (scripts/install-deps)");

    QTemporaryDir out;
    const QString folder = out.path();
    const QString tmp = out.filePath(QStringLiteral("temporarios"));
    const QString runtime = m_work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(tmp));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    if (!oldFile.isEmpty()) {
        QFile f(out.filePath(oldFile));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(kOld) == kOld.size());
    }
    const QString fixture = m_databases->sqliteFolder();
    const QByteArray fixtureBefore = folderDigest(fixture);
    const QByteArray demoBefore = folderDigest(m_demo);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("A"), QStringLiteral(AUDITORIA_EXE));
    env.insert(QStringLiteral("H"), QStringLiteral(AUDITORIA_HOST_EXE));
    env.insert(QStringLiteral("D"), fixture);
    env.insert(QStringLiteral("S"), m_demo);
    env.insert(QStringLiteral("P"), m_databases->pgConninfo());
    env.insert(QStringLiteral("R"), QStringLiteral("report --sqlite %1 --company 3 --from 2026-03-03 --to 2026-03-31 "
                                                   "--kind analytic")
                                        .arg(fixture));
    env.insert(QStringLiteral("RS"), QStringLiteral("--sqlite %1 --company 1 --from 2026-01-01 --to 2026-12-31").arg(m_demo));
    env.insert(QStringLiteral("RS3"), QStringLiteral("--sqlite %1 --company 3 --from 2026-03-03 --to 2026-03-31").arg(m_demo));
    env.insert(QStringLiteral("PRELUDE"), QStringLiteral(SURFACES_PRELUDE));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), prelude() + QLatin1Char('\n') + script});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        QFAIL("the script did not end in 3 minutes");
    }
    const int status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QString err = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    if (status == kSkipRow) QSKIP("this machine cannot set the row up (mount, signal to the server)");

    QVERIFY2(status == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(status).arg(err)));
    if (!message.isEmpty()) QVERIFY2(err.contains(message), qPrintable(err));
    if (!forbidden.isEmpty()) QVERIFY2(!err.contains(forbidden), qPrintable(err));
    if (exitCode != 0) QVERIFY2(!err.contains(QStringLiteral("linhas gravadas")), qPrintable(err));
    if (!oldFile.isEmpty()) QCOMPARE(contents(out.filePath(oldFile)), kOld);
    QStringList left = entries(folder);
    left.removeAll(QStringLiteral("temporarios"));
    if (files != QLatin1String("*"))
        QCOMPARE(left.join(QLatin1Char('|')), files);
    for (const QString &name : left) QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));
    QVERIFY2(entries(tmp).isEmpty(), qPrintable(entries(tmp).join(u' ')));   // nothing left in TMPDIR
    QCOMPARE(folderDigest(fixture), fixtureBefore);
    QCOMPARE(folderDigest(m_demo), demoBefore);
}

QTEST_GUILESS_MAIN(TestAuditoriaSurfaces)
#include "tst_auditoria_surfaces.moc"
