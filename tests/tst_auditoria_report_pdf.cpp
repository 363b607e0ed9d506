// `auditoria report ... --pdf FILE`, run as a process on the shared audit fixture (SQLite
// folder and PostgreSQL database), its PDF read back with pdfinfo and pdftotext.
#include "support/AuditFixtureDatabases.h"
#include "support/AuditoriaProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Result = testsupport::ProgramRun;

// Runs a command to its end and returns its standard output as UTF-8. A failure does not throw:
// the caller gets a text such as "<pdfinfo failed: ...>" in place of the output, so the reason
// shows up wherever a check prints that text.
QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false for a program that could not be started, so a tool that is not
    // installed takes the same path as one that runs past 60 seconds. The exit code is read only
    // once the process has ended.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of pages `from` to `to` of a PDF, laid out as on the page.
QString pdfText(const QString &path, int from = 1, int to = 1)
{
    // -layout keeps the columns of a table row side by side on one text line, which lineWith()
    // depends on. The final "-" sends the text to standard output, where tool() collects it. Both
    // page bounds are inclusive, so a call with the path alone reads just page 1.
    return tool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(from), QStringLiteral("-l"),
                 QString::number(to), path, QStringLiteral("-")});
}

// Picks the value of one "Key:   value" line out of pdfinfo's output. A key that is not there
// gives an empty string, so a comparison with the expected value fails by itself. The key goes
// into the pattern unescaped and must hold no regular expression characters.
QString pdfInfo(const QString &path, const QString &key)
{
    // With MultilineOption, ^ and $ match at every line of the output; without it ^ would match
    // only at its very beginning, and just the first key could be found.
    const QRegularExpression line(QStringLiteral("^%1:\\s+(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(tool(QStringLiteral("pdfinfo"), {path})).captured(1).trimmed();
}

// Whether some line of `text` holds every one of `parts` in this order.
bool lineWith(const QString &text, const QStringList &parts)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The search position carries over from one part to the next, and this is what enforces
        // the order. Parts are matched as substrings, not as whole words: "1" is also found inside
        // "12".
        qsizetype from = 0;
        bool all = true;
        for (const QString &part : parts) {
            from = line.indexOf(part, from);
            if (from < 0) {
                all = false;
                break;
            }
            // Stepping past the match makes a repeated part need a second occurrence. For the
            // parts "ab", "ab" the line "ab ab" matches at 0 and then, searching from 2, at 3; the
            // line "ab" alone fails on the second search.
            from += part.size();
        }
        if (all)
            return true;
    }
    return false;
}

// Company 4 holds the largest figures a report can hold: an average cost of
// 999.999.999.999,99 (material 201), a balance of as many kilograms (202) and its negative
// (203), an entry of as many kilograms and an exit valued as much; the totals go past them.
const QStringList kLargestFigures{
    "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('*', 4)",
    "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (4, 'FRIGORIFICO GRANDES NUMEROS LTDA')",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (40, 'Câmara 40', 4, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (201, 'Custo enorme', 'P', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (202, 'Peso enorme', 'P', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (203, 'Peso negativo enorme', 'P', 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (201, '9201', 'Custo enorme', 201, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (202, '9202', 'Peso enorme', 202, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (203, '9203', 'Peso negativo enorme', 203, 1, 1, 1)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 201, '2026-01-01 00:00:00', 999999999999.99)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 202, '2026-01-01 00:00:00', 1)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 203, '2026-01-01 00:00:00', 1)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (201, 40, '2026-03-02 00:00:00', 1, 1)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (202, 40, '2026-03-02 00:00:00', 999999999999.99, 1)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (203, 40, '2026-03-02 00:00:00', -999999999999.99, 1)",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (101, 4, 7001, '1', 'E', 'A', '2026-03-10 08:00:00', '2026-03-10 08:00:00')",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (101, 202, 40, '2026-03-10 08:00:00', 'E', 1, 999999999999.99)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (101, 101, 900)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (101, 101, 202, 101, 999999999999.99, 1, 1)",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (102, 4, 7002, '1', 'S', 'A', '2026-03-20 10:00:00', '2026-03-20 10:00:00')",
    "insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) values (101, 102, null)",
    "insert into talvo_ven.conta_corrente_produto (sequencial_conta_corrente, sequencial_produto, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (101, 201, 40, '2026-03-20 10:00:00', 'S', 1, 1)",
    "insert into talvo_mat.item_nota_servico (sequencial_item_nota_servico, sequencial_nota_saida, sequencial_produto, sequencial_conta_corrente, quantidade, peso) values (101, 101, 201, 101, 1, 1)",
};

// A word of a page as pdftotext -bbox gives it, in points from the page's top left.
struct PdfWord {
    // Counted from 1 by pdfWords(); 0 means that no page has been seen yet.
    int page = 0;
    QRectF box;
    QString text;
};

// Reads the tags in document order, so the words of a page stand next to each other in the result;
// the overlap check relies on that to stop at the first word of another page. If pdftotext fails,
// its error text holds no word tags and the list comes back empty.
std::vector<PdfWord> pdfWords(const QString &path)
{
    const QString html = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    std::vector<PdfWord> words;
    int page = 0;
    // One pattern for both tags, so that a single pass meets page starts and words in their true
    // order. A page match leaves the four coordinates and the text uncaptured, which is why it has
    // to be sorted out before they are read.
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.push_back({page, QRectF(topLeft, bottomRight), text});
    }
    return words;
}

} // namespace

// Qt Test finds the private slots by itself: initTestCase() runs first and cleanupTestCase() last,
// and a function with a partner ending in _data runs once for each row the partner adds. The tests
// share the two fixtures and the output folder but no results, so none depends on another having
// run.
class TestAuditoriaReportPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reports_data();
    void reports();
    void pagesOfALongReport_data();
    void pagesOfALongReport();
    void wrongOutputOptions_data();
    void wrongOutputOptions();
    void unwritableFile();
    void companyRule_data();
    void companyRule();
    void largestFiguresFitTheirColumns_data();
    void largestFiguresFitTheirColumns();
    void bookmarksNameProductsAndMaterials_data();
    void bookmarksNameProductsAndMaterials();

private:
    QStringList databaseArgs(const QString &engine) const;
    Result run(const QStringList &args) const;

    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_largest;   // with kLargestFigures
    // Removed with its files when the test object is destroyed. All tests write into this one
    // folder, so their file names carry the engine, kind or company of the row to keep one run
    // from meeting another's file.
    QTemporaryDir m_out;
};

// An exception from setting up a fixture is turned into a test failure here. When initTestCase()
// fails, Qt Test runs none of the test functions, so they may use both pointers without checking
// them.
void TestAuditoriaReportPdf::initTestCase()
{
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
        // The rows of company 4 go into a second fixture only, so the tests that use m_databases
        // never meet those figures.
        m_largest = std::make_unique<testsupport::AuditFixtureDatabases>(
            testsupport::AuditFixtureDatabases::Connections::Close, kLargestFigures);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditoriaReportPdf::cleanupTestCase()
{
    m_databases.reset();
    m_largest.reset();
}

QStringList TestAuditoriaReportPdf::databaseArgs(const QString &engine) const
{
    // An empty list means that the engine is not available; the tests that run on PostgreSQL check
    // for it and skip the row instead of failing.
    return m_databases->databaseArgs(engine);
}

// Runs the command with the Brazilian number format, without a display.
Result TestAuditoriaReportPdf::run(const QStringList &args) const
{
    // Puts the "report" command first, so the tests that also run "reconcile" cannot go through
    // here and call runAuditoria themselves.
    return testsupport::runAuditoria(QStringList{QStringLiteral("report")} + args);
}

void TestAuditoriaReportPdf::reports_data()
{
    // The columns have to be declared before the first row, and each row streams its values in
    // this same order. Names and types must agree with the QFETCH lines of reports(). A plain
    // string literal streamed into a row is stored as a QString.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("figures");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // "Quantidade", "C.M.P." and "Total" stand twice in the headings, once for the movement
        // and once for the balance after it, and lineWith() asks for both sets. In the figures,
        // -1,00 at 22,00 makes -22,00, while the balance of -6,00 is worth -272,00 and not 6 x
        // 45,33 = 271,98: the printed cost is 272 / 6 rounded.
        QTest::newRow(qPrintable(engine + QStringLiteral(" analytic")))
            << engine << "analytic" << "Auditoria Estoque - Analítico"
            << QStringList{"Produto", "Descrição", "Grupo", "Família", "NCM", "Data", "Almox.", "E/S", "Origem",
                           "Documento", "Quantidade", "C.M.P.", "Total", "Quantidade", "C.M.P.", "Total"}
            // The last exit of product 5001 and its closing balance.
            << QStringList{"01/04/2026", "12", "S", "OP", "9003", "-1,00", "22,00", "-22,00", "-6,00", "45,33", "-272,00"};
        // Four blocks of quantity, average cost and total: opening balance, entries, exits and
        // closing balance. They add up: 130 + 90 - 82 = 138 and 1.600 + 1.400 - 1.744 = 1.256. The
        // cost is the total over the quantity, as in 1.600 / 130 = 12,31.
        QTest::newRow(qPrintable(engine + QStringLiteral(" synthetic")))
            << engine << "synthetic" << "Auditoria Estoque - Sintético"
            << QStringList{"Produto", "Descrição", "Grupo", "Família", "NCM", "Almox.", "Quantidade", "CMP", "Total"}
            // The grand totals.
            << QStringList{"130,00", "12,31", "1.600,00", "90,00", "15,56", "1.400,00", "-82,00", "21,27",
                           "-1.744,00", "138,00", "9,10", "1.256,00"};
    }
}

void TestAuditoriaReportPdf::reports()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, figures);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString pdf = m_out.filePath(engine + kind + QStringLiteral(".pdf"));
    const Result r = run(database + QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31",
                                                "--warehouse", "0", "--kind", kind, "--pdf", pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The confirmation goes to the error stream and agrees in number: "1 página gravada" here, "2
    // páginas gravadas" for the longer report.
    QVERIFY2(r.err.contains(QStringLiteral("1 página gravada em ") + pdf), qPrintable(r.err));

    // One page is also what the text checks below need, because pdfText() reads only page 1 by
    // default.
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    // A viewer's title bar names the report and its filters.
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Title")), title + QStringLiteral(" — empresa 01, 03/03/2026 a 31/03/2026"));
    // A4 is 297 x 210 mm; at 72 points to 25,4 mm that is 841,89 x 595,28, or 842 x 595 in whole
    // points. Comparing only the start leaves out what pdfinfo adds after the size.
    QVERIFY2(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QLatin1String("842 x 595")),
             qPrintable(pdfInfo(pdf, QStringLiteral("Page size"))));   // A4 landscape
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY(lineWith(text, {QStringLiteral("Empresa:"), QStringLiteral("01 - FRIGORIFICO TESTE LTDA")}));
    QVERIFY(lineWith(text, {QStringLiteral("Almoxarifado:"), QStringLiteral("0 - < Todos >")}));
    QVERIFY(lineWith(text, {QStringLiteral("Conta Estoque:"), QStringLiteral("0 - < Todas >")}));
    QVERIFY(lineWith(text, {QStringLiteral("Período:"), QStringLiteral("03/03/2026 a 31/03/2026")}));
    QVERIFY(text.contains(QStringLiteral("CST004")));
    QVERIFY2(lineWith(text, headings), qPrintable(text));
    QVERIFY2(lineWith(text, figures), qPrintable(text));
    // The footer is checked as one line, and the page number counts only after its label: a 1 in
    // the date of issue, to the left of "Pág.:", does not satisfy it.
    QVERIFY2(lineWith(text, {QStringLiteral("VANDREKO Software"), QStringLiteral("Usuário:"), QStringLiteral("Emissão"),
                             QStringLiteral("Pág.:"), QStringLiteral("1")}),
             qPrintable(text));
}

void TestAuditoriaReportPdf::pagesOfALongReport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// Company 3's analytic report takes two pages, each with its header and page number.
void TestAuditoriaReportPdf::pagesOfALongReport()
{
    QFETCH(QString, engine);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString pdf = m_out.filePath(engine + QStringLiteral("-long.pdf"));
    const Result r = run(database + QStringList{"--company", "3", "--from", "2026-03-03", "--to", "2026-03-31",
                                                "--kind", "analytic", "--pdf", pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("2 páginas gravadas em ")), qPrintable(r.err));
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    for (int page = 1; page <= 2; ++page) {
        // The same number as first and last page isolates one page, so the header and page number
        // found for page 2 cannot come from page 1.
        const QString text = pdfText(pdf, page, page);
        QVERIFY2(text.contains(QStringLiteral("Auditoria Estoque - Analítico")), qPrintable(text));
        QVERIFY(lineWith(text, {QStringLiteral("Empresa:"), QStringLiteral("03 - FRIGORIFICO PAGINAS LTDA")}));
        QVERIFY2(lineWith(text, {QStringLiteral("Pág.:"), QString::number(page)}), qPrintable(text));
    }
    // The opening balance is dated the day before the period: 02/03/2026 for a report from
    // 03/03/2026. The first product must be on page 1 and the fourteenth on page 2, which shows
    // that the rows go on over the page break.
    QVERIFY(lineWith(pdfText(pdf, 1, 1), {QStringLiteral("8001"), QStringLiteral("Corte 1"), QStringLiteral("02/03/2026"),
                                          QStringLiteral("Saldo Inicial")}));
    QVERIFY(lineWith(pdfText(pdf, 2, 2), {QStringLiteral("8014"), QStringLiteral("Corte 14")}));
}

void TestAuditoriaReportPdf::wrongOutputOptions_data()
{
    QTest::addColumn<QStringList>("output");
    // Exactly one output has to be chosen, so none and two are the two ways to get it wrong.
    QTest::newRow("no output") << QStringList{};
    QTest::newRow("both outputs") << QStringList{"--csv", "-", "--pdf", "x.pdf"};
}

void TestAuditoriaReportPdf::wrongOutputOptions()
{
    QFETCH(QStringList, output);
    const Result r = run(databaseArgs(QStringLiteral("sqlite")) +
                         QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31"} + output);
    // Exit code 2 is for a command line that cannot be accepted; a run that fails later, on the
    // file or the company, ends with 1.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("--pdf ARQUIVO")), qPrintable(r.err));
}

void TestAuditoriaReportPdf::unwritableFile()
{
    // The parent folder is never created, so the file cannot be opened for writing, whatever
    // rights the user running the test has.
    const QString pdf = m_out.filePath(QStringLiteral("no-such-folder/report.pdf"));
    const Result r = run(databaseArgs(QStringLiteral("sqlite")) +
                         QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31", "--pdf", pdf});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY2(!r.err.isEmpty(), "no message");
}

void TestAuditoriaReportPdf::companyRule_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        for (const QString &output : {QStringLiteral("--csv"), QStringLiteral("--pdf")}) {
            // Adds a row with its first two values filled in; the lines below stream in company,
            // exit code and message. The return type has to be spelled out, because a lambda
            // without it would return the row by value and not the reference to stream into.
            const auto row = [&](const char *tag) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + output + QLatin1Char(' ') + QLatin1String(tag)))
                       << engine << output;
            };
            // The two refusals share the exit code and differ only in their text, so the message
            // is what tells a company that is not permitted from one that is not found. The empty
            // message of the permitted row turns that check off.
            row("not permitted") << "2" << 1 << "A empresa 2 não está entre as empresas permitidas ao usuário.";
            row("unknown") << "99" << 1 << "Empresa não encontrada: 99";
            row("permitted") << "1" << 0 << "";
        }
    }
}

// Both outputs apply the window's company rule: existence by the code, permission by the
// database; a refused company leaves no file.
void TestAuditoriaReportPdf::companyRule()
{
    QFETCH(QString, engine);
    QFETCH(QString, output);
    QFETCH(QString, company);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // mid(1) drops one of the two dashes: "--csv" becomes "-csv" and the name
    // "company-sqlite-2-csv". The name must be unique to the row, as a file left by a permitted
    // run would break the check that a refused one leaves none.
    const QString file = m_out.filePath(QStringLiteral("company-%1-%2%3").arg(engine, company, output.mid(1)));
    const Result r = run(database + QStringList{"--company", company, "--from", "2026-03-03", "--to", "2026-03-31",
                                                output, file});
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    QCOMPARE(QFile::exists(file), exitCode == 0);
    if (!message.isEmpty())
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestAuditoriaReportPdf::largestFiguresFitTheirColumns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // These rows also serve the bookmark test, so a layout added here is checked there as
        // well. The reconciliation has an empty kind, which makes both tests leave out --kind.
        for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos")})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + kind)) << engine << "report" << kind;
        QTest::newRow(qPrintable(engine + QStringLiteral(" reconciliation"))) << engine << "reconcile" << "";
    }
}

// Figures up to 999.999.999.999,99 (and totals past them) in every layout: each prints as
// one word of its own (never glued to the next, as "22,38-1.094.826.486,13" was), and no
// two words of a page overlap.
void TestAuditoriaReportPdf::largestFiguresFitTheirColumns()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(QString, kind);
    // Taken from m_largest and not through databaseArgs(), which would give the fixture without
    // the rows of company 4.
    const QStringList database = m_largest->databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString pdf = m_out.filePath(QStringLiteral("largest-%1-%2%3.pdf").arg(engine, command, kind));
    QStringList args = QStringList{command} + database +
                       QStringList{"--company", "4", "--from", "2026-03-03", "--to", "2026-03-31", "--pdf", pdf};
    if (!kind.isEmpty()) args << QStringLiteral("--kind") << kind;
    if (command == QLatin1String("reconcile")) args << QStringLiteral("--all");
    const Result r = testsupport::runAuditoria(args);
    // For the reconciliation, exit code 3 counts as a completed run too, and its PDF is checked
    // like the others.
    QVERIFY2(r.exitCode == 0 || (command == QLatin1String("reconcile") && r.exitCode == 3), qPrintable(r.err));

    const std::vector<PdfWord> words = pdfWords(pdf);
    // Without this, an unreadable PDF would leave the loops below nothing to check.
    QVERIFY(!words.empty());
    // A word holding a figure is that figure alone.
    static const QRegularExpression hasFigure(QStringLiteral("\\d,\\d\\d"));
    static const QRegularExpression figure(QStringLiteral("^\\(?-?\\d{1,3}(\\.\\d{3})*,\\d{2,3}\\)?%?$"));
    int figures = 0, largest = 0;
    for (const PdfWord &w : words) {
        if (!hasFigure.match(w.text).hasMatch()) continue;
        ++figures;
        // Leaving off the last digits also counts a total past the limit, such as
        // "1.999.999.999.999,98", which holds the same run of nines.
        if (w.text.contains(QLatin1String("999.999.999.99"))) ++largest;
        QVERIFY2(figure.match(w.text).hasMatch(), qPrintable(QStringLiteral("page %1: \"%2\"").arg(w.page).arg(w.text)));
    }
    QVERIFY(figures > 0);
    QVERIFY2(largest > 0, "the fixture's largest figures are printed");
    // No two words of a page overlap (a hundredth of a point of rounding allowed).
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            // Boxes that do not meet give an empty rectangle of width 0. Words overlap only if
            // both sides reach 0,01: boxes from 10 to 50 and from 49,995 to 80 on one line share a
            // width of 0,005 and pass.
            const QRectF overlap = words[i].box.intersected(words[j].box);
            QVERIFY2(overlap.width() < 0.01 || overlap.height() < 0.01,
                     qPrintable(QStringLiteral("page %1: \"%2\" %3,%4-%5 over \"%6\" %7,%8-%9")
                                    .arg(words[i].page).arg(words[i].text).arg(words[i].box.left()).arg(words[i].box.top())
                                    .arg(words[i].box.right()).arg(words[j].text).arg(words[j].box.left())
                                    .arg(words[j].box.top()).arg(words[j].box.right())));
        }
}

void TestAuditoriaReportPdf::bookmarksNameProductsAndMaterials_data()
{
    largestFiguresFitTheirColumns_data();
}

// The PDF's bookmarks: one per product, "code - description", in the order of the rows (the
// analytic and synthetic reports and the summary by movement type), or one per material,
// "Material N - code - description" of its principal product (the reconciliation); each
// points at the page where its rows start and holds the pages they cover.
void TestAuditoriaReportPdf::bookmarksNameProductsAndMaterials()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(QString, kind);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString base = m_out.filePath(QStringLiteral("bookmarks-%1-%2%3").arg(engine, command, kind));
    QStringList args = QStringList{command} + database + QStringList{"--company", "1", "--from", "2026-03-01", "--to", "2026-04-30"};
    if (!kind.isEmpty()) args << QStringLiteral("--kind") << kind;
    const bool reconciliation = command == QLatin1String("reconcile");
    if (reconciliation) args << QStringLiteral("--all");
    const auto ran = [&](const Result &r) { return r.exitCode == 0 || (reconciliation && r.exitCode == 3); };
    // CSV and PDF need a run each, since the program refuses two outputs at once. Both use the
    // same filters on the same database, so the rows of the CSV tell what the bookmarks must be.
    const Result csvRun = testsupport::runAuditoria(args + QStringList{"--csv", base + QStringLiteral(".csv")});
    QVERIFY2(ran(csvRun), qPrintable(csvRun.err));
    const Result pdfRun = testsupport::runAuditoria(args + QStringList{"--pdf", base + QStringLiteral(".pdf")});
    QVERIFY2(ran(pdfRun), qPrintable(pdfRun.err));

    // The entries the rows call for, in their order.
    QFile csv(base + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = testsupport::csvCells(lines.first());
    // The columns are found by name, so their order in the CSV is free. A missing one gives -1,
    // which has to be caught before it is used as an index into the cells.
    const qsizetype product = header.indexOf(QStringLiteral("codigo_produto"));
    const qsizetype description = header.indexOf(QStringLiteral("descricao_produto"));
    const qsizetype material = header.indexOf(QStringLiteral("codigo_material"));
    QVERIFY(product >= 0 && description >= 0 && material >= 0);
    QStringList expected;
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = testsupport::csvCells(line);
        QString entry = cells.at(product) + QStringLiteral(" - ") + cells.at(description);
        if (reconciliation) entry = QStringLiteral("Material %1 - %2").arg(cells.at(material), entry);
        // Only the previous entry is compared, so rows in sequence share one bookmark while a
        // product that comes back later gets another: rows A, A, B give A, B, but A, B, A give
        // three entries.
        if (expected.isEmpty() || expected.last() != entry) expected << entry;
    }
    // With fewer than two entries the comparison at the end would say nothing about their order.
    QVERIFY(expected.size() >= 2);

    const QString json = tool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), base + QStringLiteral(".pdf")});
    // If qpdf fails, its error text does not parse as JSON and the array is empty; the loop is
    // then skipped and the comparison of titles fails.
    const QJsonArray outlines = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("outlines")).toArray();
    QStringList titles;
    for (const QJsonValue &v : outlines) {
        const QJsonObject o = v.toObject();
        titles << o.value(QStringLiteral("title")).toString();
        // toInt() gives 0 for a missing or null value, so this also fails for a bookmark that
        // points nowhere.
        QVERIFY(o.value(QStringLiteral("destpageposfrom1")).toInt() >= 1);
        // The entries below a bookmark are the pages it covers, titled "Página ..."; there must be
        // at least one, and only the first title is looked at.
        const QJsonArray pages = o.value(QStringLiteral("kids")).toArray();
        QVERIFY2(!pages.isEmpty() && pages.first().toObject().value(QStringLiteral("title")).toString().startsWith(QStringLiteral("Página ")),
                 qPrintable(json));
    }
    QCOMPARE(titles, expected);
}

// Starts the tests under a QCoreApplication, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAuditoriaReportPdf)
#include "tst_auditoria_report_pdf.moc"
