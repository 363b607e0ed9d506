// The auditoria command line as a scheduled job meets it, run as a process on the shared
// audit fixture (SQLite folder and PostgreSQL database): codes that do not exist and a
// reversed period are refused by every output with exit status 2 and nothing written, a
// product code reads as the window reads it, every output says what it wrote where, the
// help lists outputs and exit statuses, --version, standard error free of library lines,
// and figures in the plant's format when the locale is C.
#include "support/AuditFixtureDatabases.h"
#include "support/AuditoriaProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

using Result = testsupport::ProgramRun;

// Each option is followed by its value. refusedBeforeWriting() counts on these pairs when it walks
// the list in steps of two, so an option without a value must not be added here.
const QStringList kPeriod{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"),
                          QStringLiteral("2026-03-03"), QStringLiteral("--to"), QStringLiteral("2026-03-31")};

// Returns the PDF's text for contains() checks; the final "-" makes pdftotext print to standard
// output instead of writing a file. A failure gives a marker text, so a check that something is
// present fails and shows why. A check that something is absent would pass on the marker, so it
// needs a check for present text before it.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // waitForFinished() is false when pdftotext could not be started as well as when it is still
    // running after 60 seconds, so a machine without the tool ends up here too.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The line "name: text" of a fingerprint's text.
QString fingerprintItem(const QString &text, const QString &name)
{
    // MultilineOption lets ^ and $ match at each line, not just at the ends of the whole text: for
    // the name "Linhas", a line "Linhas: 5" gives "5". The name goes into the pattern as it is, so
    // it must hold no regular expression characters. Without a match the result is a null string,
    // which toInt() turns into 0.
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(name), QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

} // namespace

// Drives the auditoria program through runAuditoria() and judges it by exit status, standard
// output, standard error and the files it leaves. Qt Test calls the slots in the order they are
// declared, and a slot ending in _data fills the rows of the slot it is named after. The tests
// share one fixture and one output folder, so a test that changes a table must put it back, and
// one that writes a file must remove it: refusedBeforeWriting() requires the folder to be empty.
class TestAuditoriaCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void productCodeReadAsANumber_data();
    void productCodeReadAsANumber();
    void productStoredWithALeadingZero_data();
    void productStoredWithALeadingZero();
    void outputsSayWhatTheyWrote_data();
    void outputsSayWhatTheyWrote();
    void movementTypeKind_data();
    void movementTypeKind();
    void unknownKindRefused();
    void helpAndVersion_data();
    void helpAndVersion();
    void noLibraryLinesOnStandardError();
    void figuresFollowThePlantWhenTheLocaleIsC_data();
    void figuresFollowThePlantWhenTheLocaleIsC();

private:
    // A pointer, because the fixture is built in initTestCase(), where an exception can still be
    // reported as a test failure, and not while the test object is being constructed.
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    QTemporaryDir m_out;
};

void TestAuditoriaCli::initTestCase()
{
    // The exception becomes an ordinary failure that shows its text. After a failed initTestCase()
    // Qt Test runs none of the test functions, so they can use m_databases without checking it for
    // null.
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditoriaCli::cleanupTestCase()
{
    m_databases.reset();
}

// Crosses the refused filters with the outputs, so that no output can skip a check the others
// make. Two engines, four cases and seven outputs give 56 rows, and the reversed period adds one
// row for each output, 63 in all.
void TestAuditoriaCli::refusedBeforeWriting_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("command");   // subcommand and output option
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("message");
    const struct {
        const char *tag;
        QStringList filters;
        const char *message;
    } kCases[] = {
        {"unknown warehouse", {"--warehouse", "99"}, "Almoxarifado não encontrado!"},
        {"warehouse of another company", {"--warehouse", "20"}, "Almoxarifado não pertence à Empresa!"},
        {"unknown product", {"--product", "9999"}, "O produto informado não foi encontrado!"},
        {"unknown account", {"--account", "999"}, "Conta estoque não encontrada!"},
    };
    // OUT is a placeholder that the test replaces with a path of its own for the row. The first
    // word has to be the subcommand, because the test puts the database and the filters right
    // after it. The fingerprint has no OUT: it goes to standard output, so there the check for an
    // empty standard output is the one that counts.
    const struct {
        const char *tag;
        QStringList command;
    } kOutputs[] = {
        {"csv", {"report", "--csv", "OUT"}},
        {"xlsx", {"report", "--xlsx", "OUT"}},
        {"pdf", {"report", "--kind", "analytic", "--pdf", "OUT"}},
        {"movement types pdf", {"report", "--kind", "movimentos", "--pdf", "OUT"}},
        {"fingerprint", {"report", "--fingerprint"}},
        {"reconcile csv", {"reconcile", "--csv", "OUT"}},
        {"reconcile pdf", {"reconcile", "--pdf", "OUT"}},
    };
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // The messages are UTF-8 literals with accents, hence fromUtf8(). The three parts of the
        // tag keep the row names distinct, and the test derives the output path from them.
        for (const auto &c : kCases)
            for (const auto &o : kOutputs)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(engine, c.tag, o.tag)))
                    << engine << o.command << c.filters << QString::fromUtf8(c.message);
    }
    // A reversed period is refused before the database is opened.
    for (const auto &o : kOutputs)
        QTest::newRow(qPrintable(QStringLiteral("reversed period %1").arg(o.tag)))
            << QStringLiteral("sqlite") << o.command
            << QStringList{"--from", "2026-03-31", "--to", "2026-03-01"}
            << QStringLiteral("Período invertido: a data inicial (2026-03-31) é posterior à final (2026-03-01).");
}

void TestAuditoriaCli::refusedBeforeWriting()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, command);
    QFETCH(QStringList, filters);
    QFETCH(QString, message);
    const QStringList database = m_databases->databaseArgs(engine);
    // An engine that is not configured yields no arguments. The skip covers just this row, so the
    // SQLite rows still run without a PostgreSQL server.
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // Each row gets its own path: "sqlite unknown warehouse csv" becomes
    // refused-sqlite-unknown-warehouse-csv. A file left by one row can't be taken for the output
    // of another.
    const QString target = m_out.filePath(QStringLiteral("refused-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    // Replaces the text inside every element and is case-sensitive; none of the other words in the
    // rows contains OUT in capitals.
    command.replaceInStrings(QStringLiteral("OUT"), target);
    // The row's options take the place of the fixture's (an option is given once).
    QStringList period = kPeriod;
    // After a removal i stays where it is, because the next pair has moved into its place. For the
    // reversed period, "--company" at 0 is kept, "--from" at 2 is removed, then "--to", now also
    // at 2, is removed. The list is left as "--company 1" and the loop ends.
    for (qsizetype i = 0; i + 1 < period.size();)
        if (filters.contains(period[i]))
            period.remove(i, 2);
        else
            i += 2;
    // Splits the row's command around the common options: "report --csv OUT" becomes report,
    // database, period, filters, --csv and the path, so the subcommand stays in front.
    const Result r = testsupport::runAuditoria(command.mid(0, 1) + database + period + filters + command.mid(1));
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    QVERIFY(!QFileInfo::exists(target));
    // Looks at the whole folder, hidden files included, so that a partial or temporary file under
    // another name is found as well. This holds only as long as earlier rows and tests leave
    // nothing behind.
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAuditoriaCli::productCodeReadAsANumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// "01001" is product 1001, in the statement as in the header: the same rows, the same
// fingerprint, and the header names the product.
void TestAuditoriaCli::productCodeReadAsANumber()
{
    QFETCH(QString, engine);
    const QStringList database = m_databases->databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QStringList common = QStringList{QStringLiteral("report")} + database + kPeriod +
                               QStringList{QStringLiteral("--kind"), QStringLiteral("analytic")};
    // The two runs differ in nothing but the spelling of the product code, so a difference in
    // their fingerprints can only come from how the code is read.
    const Result plain = testsupport::runAuditoria(common + QStringList{"--product", "1001", "--fingerprint"});
    const Result padded = testsupport::runAuditoria(common + QStringList{"--product", "01001", "--fingerprint"});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(padded.exitCode, 0);
    // Two empty reports would also have equal fingerprints, so the comparison below proves
    // something only when there are rows.
    QVERIFY(fingerprintItem(plain.out, QStringLiteral("Linhas")).toInt() > 0);
    // "Filtros" shows that the padded code is recorded in the same form as the plain one; the row
    // count and the hash show that it selects the same rows.
    for (const QString &item : {QStringLiteral("Filtros"), QStringLiteral("Linhas"), QStringLiteral("SHA-256 das linhas")})
        QCOMPARE(fingerprintItem(padded.out, item), fingerprintItem(plain.out, item));

    const QString pdf = m_out.filePath(engine + QStringLiteral("-padded.pdf"));
    const Result printed = testsupport::runAuditoria(common + QStringList{"--product", "01001", "--pdf", pdf});
    QCOMPARE(printed.exitCode, 0);
    const QString text = pdfText(pdf);
    // Comes before the check for the absent message, and so also rules out the marker text of a
    // failed pdftotext.
    QVERIFY2(text.contains(QStringLiteral("1001 - Traseiro Resfriado")), qPrintable(text.left(2000)));
    QVERIFY(!text.contains(QStringLiteral("Nenhuma movimentação encontrada")));
    QFile::remove(pdf);
}

void TestAuditoriaCli::productStoredWithALeadingZero_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// A product whose code is stored as "01001" is listed as 1001, and chosen by that number as
// by its stored code: the same rows as before its code had the zero. Where two stored codes
// read as one number and neither is it, the number is refused with both codes named, and
// each is chosen as stored.
void TestAuditoriaCli::productStoredWithALeadingZero()
{
    QFETCH(QString, engine);
    const QStringList database = m_databases->databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QStringList analytic = QStringList{QStringLiteral("report")} + database + kPeriod +
                                 QStringList{QStringLiteral("--kind"), QStringLiteral("analytic")};
    // The baseline, taken while the code is still stored as 1001. The later CSVs are compared with
    // it as whole texts, so it has to be made before the update below.
    const Result before = testsupport::runAuditoria(analytic + QStringList{"--product", "1001", "--csv", "-"});
    QCOMPARE(before.exitCode, 0);
    // More than two line ends mean that there are rows below the header, so a later match is not a
    // match between two empty reports.
    QVERIFY(before.out.count(QLatin1Char('\n')) > 2);

    // Changes the fixture that the other tests also use, which is why the guard that undoes it
    // follows at once.
    m_databases->execute(engine, {QStringLiteral("update talvo_ven.produto set codigo_produto = '01001' where codigo_produto = '1001'")});
    // A failed QVERIFY or QCOMPARE returns from the function, and the guard runs then too. It is
    // set before the second product is inserted and covers both changes; if the test stops before
    // the insert, the delete simply finds no row. The update matches 01001 exactly and so does not
    // touch 001001.
    const auto restore = qScopeGuard([&] {
        m_databases->execute(engine, {QStringLiteral("delete from talvo_ven.produto where codigo_produto = '001001'"),
                                      QStringLiteral("update talvo_ven.produto set codigo_produto = '1001' where codigo_produto = '01001'")});
    });
    // No product filter here: this run shows how the code is listed, not how it is chosen. The
    // line break in the searched text ties 1001 to the start of a row, so a row beginning with
    // 01001 would not match.
    const Result all = testsupport::runAuditoria(analytic + QStringList{"--csv", "-"});
    QVERIFY2(all.out.contains(QStringLiteral("\n1001,")), qPrintable(all.out.left(500)));   // listed by its number
    // Only 01001 is stored at this point. The other two spellings have to be found by their
    // number, and all three must give the baseline's CSV unchanged, product code included.
    for (const char *typed : {"1001", "01001", "001001"}) {
        const Result r = testsupport::runAuditoria(analytic + QStringList{"--product", QString::fromLatin1(typed), "--csv", "-"});
        QVERIFY2(r.exitCode == 0, qPrintable(typed + QStringLiteral(": ") + r.err));
        QCOMPARE(r.out, before.out);
    }
    const QStringList reconcile = QStringList{QStringLiteral("reconcile")} + database + kPeriod;
    const Result material = testsupport::runAuditoria(reconcile + QStringList{"--product", "1001", "--all", "--csv", "-"});
    // Status 3 means that the reconciliation has findings, which is still a completed run; the
    // test is about the products listed, not about whether there is anything to correct.
    QVERIFY2(material.exitCode == 0 || material.exitCode == 3, qPrintable(material.err));
    QVERIFY2(material.out.contains(QStringLiteral("01001")), qPrintable(material.out));   // the material's products
    const QString pdf = m_out.filePath(engine + QStringLiteral("-zero.pdf"));
    QCOMPARE(testsupport::runAuditoria(analytic + QStringList{"--product", "1001", "--pdf", pdf}).exitCode, 0);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("1001 - Traseiro Resfriado")));
    QFile::remove(pdf);

    // A second code that reads as 1001.
    m_databases->execute(engine, {QStringLiteral(
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, "
        "id_classificacao_fiscal, id_grupo) values (9001, '001001', 'Traseiro Resfriado Antigo', 1, 0, 1, 1)")});
    // The table now holds 01001 and 001001. Both read as 1001 and neither is spelled that way, so
    // the program has nothing to prefer and must refuse instead of adding the two together or
    // picking one.
    const Result ambiguous = testsupport::runAuditoria(analytic + QStringList{"--product", "1001", "--csv", "-"});
    QCOMPARE(ambiguous.exitCode, 2);
    // The whole sentence is compared, so the order of the codes counts too: 001001 comes before
    // 01001.
    QVERIFY2(ambiguous.err.contains(
                 QStringLiteral("Há mais de um produto com o código 1001 (001001, 01001): informe o código como está cadastrado.")),
             qPrintable(ambiguous.err));
    QVERIFY(ambiguous.out.isEmpty());
    // An exact match with a stored code wins over its reading as a number, so 01001 still works
    // while 1001 is ambiguous. Equality with the baseline also shows that nothing of the second
    // product gets into the rows.
    const Result asStored = testsupport::runAuditoria(analytic + QStringList{"--product", "01001", "--csv", "-"});
    QCOMPARE(asStored.exitCode, 0);
    QCOMPARE(asStored.out, before.out);
}

void TestAuditoriaCli::movementTypeKind_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// --kind movimentos: the CSV's columns beside the product's and warehouse's, the kind named
// in the fingerprint, the printed report's title and blocks.
void TestAuditoriaCli::movementTypeKind()
{
    QFETCH(QString, engine);
    const QStringList database = m_databases->databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QStringList common = QStringList{QStringLiteral("report")} + database + kPeriod +
                               QStringList{QStringLiteral("--kind"), QStringLiteral("movimentos")};
    // With "-" the CSV goes to standard output and the program's messages go to standard error, so
    // csv.out can be split into lines without filtering.
    const Result csv = testsupport::runAuditoria(common + QStringList{"--csv", "-"});
    QVERIFY2(csv.exitCode == 0, qPrintable(csv.err));
    // SkipEmptyParts drops the empty piece after the last line break, which makes the size exactly
    // the header plus the rows; the fingerprint check below relies on that.
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    const QStringList header = lines.first().split(QLatin1Char(','));
    // Seven pairs of weight and value, in the order in which the columns must appear.
    const QStringList measures{"saldo_inicial_peso", "saldo_inicial_valor", "compras_peso", "compras_valor",
                               "producao_peso",      "producao_valor",      "consumo_peso", "consumo_valor",
                               "servicos_peso",      "servicos_valor",      "vendas_peso",  "vendas_valor",
                               "saldo_final_peso",   "saldo_final_valor"};
    // indexOf() gives -1 for a column that is not there, and -1 can't be greater than the other
    // index, so a missing first measure fails the next check too.
    const qsizetype first = header.indexOf(QStringLiteral("saldo_inicial_peso"));
    QVERIFY2(first > header.indexOf(QStringLiteral("codigo_almoxarifado")), qPrintable(lines.first()));
    QVERIFY(header.indexOf(QStringLiteral("codigo_produto")) == 0);
    // Collects the measures in the order of the header. One comparison then catches a missing,
    // repeated or misplaced column, while columns that are not measures are left out of account.
    QStringList found;
    for (const QString &column : header)
        if (measures.contains(column)) found << column;
    QCOMPARE(found, measures);

    const Result fingerprint = testsupport::runAuditoria(common + QStringList{"--fingerprint"});
    QCOMPARE(fingerprint.exitCode, 0);
    // The leading space and endsWith() require the kind to be a separate last item of the filter
    // line.
    QVERIFY2(fingerprintItem(fingerprint.out, QStringLiteral("Filtros")).endsWith(QStringLiteral(" tipo=movimentos")),
             qPrintable(fingerprint.out));
    // The fingerprint and the CSV come from separate runs and must agree on the number of rows;
    // the one subtracted is the header line.
    QCOMPARE(fingerprintItem(fingerprint.out, QStringLiteral("Linhas")).toInt(), lines.size() - 1);

    const QString pdf = m_out.filePath(engine + QStringLiteral("-movimentos.pdf"));
    const Result printed = testsupport::runAuditoria(common + QStringList{"--pdf", pdf});
    QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
    const QString text = pdfText(pdf);
    // On a failure the message holds the missing caption and the first 3000 characters of the
    // text, enough to see whether the page or only the caption is wrong.
    for (const QString &caption : {QStringLiteral("Auditoria Estoque - Por Tipo de Movimento"), QStringLiteral("Compras"),
                                   QStringLiteral("Produção"), QStringLiteral("Consumo"), QStringLiteral("Serviços"),
                                   QStringLiteral("Vendas"), QStringLiteral("Saldo Final"), QStringLiteral("Rendimento")})
        QVERIFY2(text.contains(caption), qPrintable(caption + QStringLiteral(" in:\n") + text.left(3000)));
    QFile::remove(pdf);
}

// An unknown kind: exit 2, the kinds named, nothing written.
void TestAuditoriaCli::unknownKindRefused()
{
    const QString target = m_out.filePath(QStringLiteral("unknown-kind.csv"));
    // The database and the period are valid, so the kind is the only thing to refuse. The word
    // "vendas" names a block of the movimentos report, but it is not a kind itself.
    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} +
                                               m_databases->databaseArgs(QStringLiteral("sqlite")) + kPeriod +
                                               QStringList{"--kind", "vendas", "--csv", target});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("Tipo de relatório inválido: vendas (use synthetic, analytic ou movimentos).")),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(target));
}

// The report rows expect the fixture's five lines for the period, so a change to the fixture's
// data changes these sentences as well. The reconcile CSV and XLSX rows give only the end of the
// sentence, which leaves their line count open.
void TestAuditoriaCli::outputsSayWhatTheyWrote_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("said");   // OUT stands for the target
    QTest::newRow("csv") << QStringList{"report", "--csv", "OUT"} << QStringLiteral("5 linhas gravadas em OUT.");
    QTest::newRow("csv to standard output")
        << QStringList{"report", "--csv", "-"} << QStringLiteral("5 linhas gravadas na saída padrão.");
    QTest::newRow("xlsx") << QStringList{"report", "--xlsx", "OUT"} << QStringLiteral("5 linhas gravadas em OUT.");
    QTest::newRow("pdf") << QStringList{"report", "--pdf", "OUT"}
                         << QStringLiteral("1 página gravada em OUT (5 linhas).");
    QTest::newRow("fingerprint") << QStringList{"report", "--fingerprint"}
                                 << QStringLiteral("Impressão digital de 5 linhas mostrada na saída padrão.");
    QTest::newRow("reconcile csv") << QStringList{"reconcile", "--all", "--csv", "OUT"}
                                   << QStringLiteral("linhas gravadas em OUT.");
    QTest::newRow("reconcile xlsx") << QStringList{"reconcile", "--all", "--xlsx", "OUT"}
                                    << QStringLiteral("linhas gravadas em OUT.");
    QTest::newRow("reconcile pdf") << QStringList{"reconcile", "--pdf", "OUT"}
                                   << QStringLiteral("Relatório de conciliação: 1 página gravada em OUT.");
}

void TestAuditoriaCli::outputsSayWhatTheyWrote()
{
    QFETCH(QStringList, command);
    QFETCH(QString, said);
    const QString target = m_out.filePath(QStringLiteral("said-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    // The same path goes into the command and into the expected sentence, so the program must name
    // the very path it was given. Rows without OUT pass through unchanged.
    command.replaceInStrings(QStringLiteral("OUT"), target);
    said.replace(QStringLiteral("OUT"), target);
    const Result r =
        testsupport::runAuditoria(command.mid(0, 1) + m_databases->databaseArgs(QStringLiteral("sqlite")) + kPeriod +
                                  command.mid(1));
    // A reconciliation with findings ends with 3 after writing its output, so both statuses count
    // as done.
    QVERIFY2(r.exitCode == 0 || r.exitCode == 3, qPrintable(r.err));
    // The sentence is looked for on standard error also where the data goes to standard output, so
    // that a redirected CSV holds only data.
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Does nothing for the rows that write to standard output, where the target was never created.
    QFile::remove(target);
}

// The neverSays column holds mostly Qt's own English wordings, such as "Options:" and "Unknown
// option"; finding one means that a text of the command line parser has come through untranslated.
void TestAuditoriaCli::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("neverSays");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringList{"auditoria 1.", "SQLite", "Qt 6"}
                             << QStringList{};
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringList{"report", "reconcile", "demo-db", "impressão digital", "--version"}
                          << QStringList{"(CSV ou PDF)"};
    QTest::newRow("report help")
        << QStringList{"report", "--help"} << 0
        << QStringList{"Opções:", "--csv", "--pdf", "--xlsx", "--fingerprint", "--locale", "Códigos de saída:",
                       "0  a saída foi gravada", "1  falha", "2  uso incorreto"}
        << QStringList{"Options:", "Displays"};
    // Differs from the report's help on purpose: status 3 belongs to reconcile, and --fingerprint
    // must not be offered here.
    QTest::newRow("reconcile help")
        << QStringList{"reconcile", "--help"} << 0
        << QStringList{"Opções:", "--csv", "--pdf", "--xlsx", "Códigos de saída:", "0  nada a corrigir",
                       "3  há achados", "2  uso incorreto"}
        << QStringList{"Options:", "--fingerprint"};
    QTest::newRow("unknown option") << QStringList{"report", "--bogus"} << 2
                                    << QStringList{"Opção desconhecida: 'bogus'.", "auditoria report --help"}
                                    << QStringList{"Unknown option"};
    QTest::newRow("missing value") << QStringList{"reconcile", "--company"} << 2
                                   << QStringList{"Falta o valor depois de '--company'."}
                                   << QStringList{"Missing value"};
    // The folder "x" is just a filler. The row expects the message about the locale and not one
    // about the database, so the locale has to be judged first.
    QTest::newRow("bad locale") << QStringList{"report", "--sqlite", "x", "--company", "1", "--from", "2026-01-01",
                                               "--to", "2026-01-31", "--locale", "xx_nothing", "--fingerprint"}
                                << 2 << QStringList{"Localidade inválida: xx_nothing"} << QStringList{};
}

void TestAuditoriaCli::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);
    QFETCH(QStringList, neverSays);
    const Result r = testsupport::runAuditoria(arguments);
    QCOMPARE(r.exitCode, exitCode);
    // Help and version are printed on standard output and usage errors on standard error; joining
    // the two lets one table serve both. A forbidden text is thereby also looked for in both.
    const QString all = r.out + r.err;
    for (const QString &s : says)
        QVERIFY2(all.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + all));
    for (const QString &s : neverSays)
        QVERIFY2(!all.contains(s), qPrintable(s + QStringLiteral(" in:\n") + all));
}

// Without XDG_RUNTIME_DIR (a cron job, a service) the libraries' own diagnostics stay off
// standard error: it holds what the program says and nothing else.
void TestAuditoriaCli::noLibraryLinesOnStandardError()
{
    const QMap<QString, QString> bare{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
    // Help needs no database and writes nothing, so whatever appears on standard error here comes
    // from starting the program.
    const Result help = testsupport::runAuditoria({QStringLiteral("report"), QStringLiteral("--help")}, bare);
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    const QString pdf = m_out.filePath(QStringLiteral("bare.pdf"));
    // Printing a PDF goes through the drawing and font code, which help does not reach, so the
    // libraries get a second chance to write diagnostics.
    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} +
                                                   m_databases->databaseArgs(QStringLiteral("sqlite")) + kPeriod +
                                                   QStringList{QStringLiteral("--pdf"), pdf},
                                               bare);
    QCOMPARE(r.exitCode, 0);
    // Compared for equality and not with contains(): a single extra line from a library fails the
    // test. trimmed() only takes off the line break at the end.
    QCOMPARE(r.err.trimmed(), QStringLiteral("1 página gravada em %1 (5 linhas).").arg(pdf));
    QFile::remove(pdf);
}

// The first three rows give a C or POSIX locale, which says nothing about how figures should look,
// and expect 1.600,00. The last two choose en_US by option or by variable and expect 1,600.00, so
// an explicit choice must win over the plant's format.
void TestAuditoriaCli::figuresFollowThePlantWhenTheLocaleIsC_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("grandTotal");
    QTest::newRow("LANG=C.UTF-8") << "LANG" << "C.UTF-8" << QStringList{} << "1.600,00";
    QTest::newRow("LC_ALL=C") << "LC_ALL" << "C" << QStringList{} << "1.600,00";
    QTest::newRow("LC_ALL=POSIX") << "LC_ALL" << "POSIX" << QStringList{} << "1.600,00";
    QTest::newRow("--locale en_US") << "LANG" << "C.UTF-8" << QStringList{"--locale", "en_US"} << "1,600.00";
    QTest::newRow("AUDITORIA_LOCALE=en_US") << "AUDITORIA_LOCALE" << "en_US" << QStringList{} << "1,600.00";
}

// The synthetic PDF's grand total, read back with pdftotext.
void TestAuditoriaCli::figuresFollowThePlantWhenTheLocaleIsC()
{
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(QStringList, options);
    QFETCH(QString, grandTotal);
    // Blanks the three variables first, because LC_ALL outranks LC_NUMERIC and LANG: a value
    // inherited from the machine running the tests would decide the result instead of the row's.
    QMap<QString, QString> environment{{QStringLiteral("LC_ALL"), QString()}, {QStringLiteral("LANG"), QString()},
                                       {QStringLiteral("LC_NUMERIC"), QString()}};
    // Replaces the blank entry when the row names LC_ALL or LANG, and adds a new one for
    // AUDITORIA_LOCALE.
    environment.insert(variable, locale);
    const QString pdf = m_out.filePath(QStringLiteral("locale.pdf"));
    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} +
                                                   m_databases->databaseArgs(QStringLiteral("sqlite")) + kPeriod +
                                                   options + QStringList{QStringLiteral("--pdf"), pdf},
                                               environment);
    QCOMPARE(r.exitCode, 0);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(grandTotal), qPrintable(text));
    // Holds for the en_US rows too: the locale changes the figures, while the period stays as
    // day/month/year.
    QVERIFY(text.contains(QStringLiteral("03/03/2026 a 31/03/2026")));
    QFile::remove(pdf);
}

QTEST_MAIN(TestAuditoriaCli)
#include "tst_auditoria_cli.moc"
