// `auditoria report ... --xlsx FILE` and `--fingerprint`, run as a process on the shared
// audit fixture (SQLite folder and PostgreSQL database): the workbook read back with
// openpyxl and compared cell by cell with `--csv` of the same rows, its header, filter and
// formats, and the fingerprint that the workbook, the PDF and --fingerprint carry.
#include "support/AuditFixtureDatabases.h"
#include "support/AuditoriaProgram.h"
#include "support/PdfReadBack.h"
#include "support/XlsxReadBack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

using Result = testsupport::ProgramRun;

using testsupport::csvCells;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fingerprintLine(const QString &text, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}

// Texts of the database that a spreadsheet would take as formulas (or whose first
// character it would drop), and texts that hold a spreadsheet's separators: product
// descriptions, a group and a family of the audit fixture. (A carriage return cannot be
// planted here: the fixture's statements are split into lines.)
const QStringList kHostileTexts{
    "update talvo_ven.produto set descricao = '=1+2' where sequencial_produto = 1",
    "update talvo_ven.produto set descricao = '@SUM(A1)' where sequencial_produto = 6",
    "update talvo_ven.produto set descricao = '-2+3' where sequencial_produto = 3",
    "update talvo_ven.produto set descricao = '+55 11 5555-0000' where sequencial_produto = 4",
    "update talvo_ven.produto set descricao = '=HYPERLINK(\"http://example.com/x\";\"clique\")' where sequencial_produto = 5",
    "update talvo_ven.produto set descricao = '\tFígado com tab' where sequencial_produto = 8",
    "update talvo_mat.grupo set nome = 'Carcaças, resfriadas' where codigo_grupo = 1 and codigo_familia = 1",
    "update talvo_mat.familia set nome = 'Bovinos \"especiais\", resfriados' where codigo_familia = 1",
};

// Whether a spreadsheet would run a text so beginning as a formula.
bool formulaLike(const QString &text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

} // namespace

class TestAuditoriaReportXlsx : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workbookMatchesCsv_data();
    void workbookMatchesCsv();
    void reportSheetLikeThePrintedReport_data();
    void reportSheetLikeThePrintedReport();
    void spreadsheetCsvAsBrazilianSpreadsheetReadsIt_data();
    void spreadsheetCsvAsBrazilianSpreadsheetReadsIt();
    void spreadsheetCsvOpenedByLibreOffice_data();
    void spreadsheetCsvOpenedByLibreOffice();
    void fingerprintOfEveryOutput_data();
    void fingerprintOfEveryOutput();
    void unwritableWorkbook();

private:
    QStringList databaseArgs(const QString &engine) const;
    QStringList filterArgs(const QString &kind) const;
    Result run(const QStringList &args) const;
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    // The fixture with texts that look like formulas or hold a spreadsheet's separators.
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_hostile;
    QTemporaryDir m_out;
};

void TestAuditoriaReportXlsx::initTestCase()
{
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
        m_hostile = std::make_unique<testsupport::AuditFixtureDatabases>(
            testsupport::AuditFixtureDatabases::Connections::Close, kHostileTexts);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditoriaReportXlsx::cleanupTestCase()
{
    m_databases.reset();
    m_hostile.reset();
}

QStringList TestAuditoriaReportXlsx::databaseArgs(const QString &engine) const
{
    return m_databases->databaseArgs(engine);
}

QStringList TestAuditoriaReportXlsx::filterArgs(const QString &kind) const
{
    return {"--company", "1", "--from", "2026-03-01", "--to", "2026-04-30", "--kind", kind};
}

Result TestAuditoriaReportXlsx::run(const QStringList &args) const
{
    return testsupport::runAuditoria(QStringList{QStringLiteral("report")} + args);
}

void TestAuditoriaReportXlsx::workbookMatchesCsv_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos")})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + kind)) << engine << kind;
}

void TestAuditoriaReportXlsx::workbookMatchesCsv()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString csv = m_out.filePath(engine + kind + QStringLiteral(".csv"));
    const QString xlsx = m_out.filePath(engine + kind + QStringLiteral(".xlsx"));
    Result r = run(database + filterArgs(kind) + QStringList{"--csv", csv});
    QCOMPARE(r.exitCode, 0);
    r = run(database + filterArgs(kind) + QStringList{"--xlsx", xlsx});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 3);
    const QJsonObject book = testsupport::readXlsx(xlsx);
    // The report's sheet first, then the rows as the CSV has them on "Dados".
    QCOMPARE(book.value("sheets").toArray(),
             (QJsonArray{kind == QLatin1String("analytic")     ? QStringLiteral("Auditoria Analítica")
                         : kind == QLatin1String("movimentos") ? QStringLiteral("Por Tipo de Movimento")
                                                               : QStringLiteral("Auditoria Sintética"),
                         QStringLiteral("Dados")}));
    const QJsonArray cells = testsupport::xlsxCells(book, QStringLiteral("Dados"));
    const QStringList header = csvCells(lines.first());
    QCOMPARE(book.value("freeze").toObject().value("Dados").toString(), QStringLiteral("A2"));
    // Printed, every page starts with the field names.
    QCOMPARE(book.value("printTitles").toObject().value("Dados").toString(), QStringLiteral("1:1"));
    const QString filter = book.value("filter").toObject().value("Dados").toString();
    QVERIFY2(filter.startsWith(QStringLiteral("A1:")) && filter.endsWith(QString::number(lines.size())),
             qPrintable(filter));
    int numbers = 0, dates = 0;
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList expected = csvCells(lines.at(row));
        QCOMPARE(expected.size(), header.size());
        for (int c = 0; c < expected.size(); ++c) {
            const QJsonArray cell = testsupport::xlsxCell(cells, row + 1, c + 1);
            const QString where = QStringLiteral("row %1, %2: csv \"%3\", xlsx %4")
                                      .arg(row + 1)
                                      .arg(header.at(c), expected.at(c),
                                           QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact)));
            if (expected.at(c).isEmpty()) {
                QVERIFY2(cell.isEmpty(), qPrintable(where));
                continue;
            }
            QVERIFY2(!cell.isEmpty(), qPrintable(where));
            const QString type = cell.at(2).toString();
            if (row > 0 && type == QLatin1String("n")) {
                ++numbers;
                QVERIFY2(qAbs(cell.at(3).toDouble() - expected.at(c).toDouble()) < 1e-8, qPrintable(where));
                QVERIFY2(cell.at(4).toString() == QLatin1String("#,##0.00;-#,##0.00") ||
                             cell.at(4).toString() == QLatin1String("0"),
                         qPrintable(where));
            } else if (row > 0 && type == QLatin1String("d")) {
                ++dates;
                QVERIFY2(cell.at(3).toString().startsWith(expected.at(c)), qPrintable(where));
                QCOMPARE(cell.at(4).toString(), QStringLiteral("dd/mm/yyyy"));
            } else {
                QVERIFY2(type == QLatin1String("s") && cell.at(3).toString() == expected.at(c), qPrintable(where));
            }
        }
    }
    QVERIFY(numbers > 0);
    if (kind == QLatin1String("analytic"))
        QVERIFY(dates > 0);
    // Columns fit what they hold: none is narrower than its title.
    const QJsonObject widths = book.value("widths").toObject().value("Dados").toObject();
    QCOMPARE(widths.size(), header.size());
    QVERIFY(widths.value("A").toDouble() >= header.at(0).size());
}

void TestAuditoriaReportXlsx::reportSheetLikeThePrintedReport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic")})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + kind)) << engine << kind;
}

// The first sheet as the printed report: its headings in order, the fingerprint on the
// first rows, a subtotal row per product where the report prints one (SUBTOTAL formulas
// whose stored values are the report's product totals, the product's rows grouped under
// it), and a grand total equal to the report's.
void TestAuditoriaReportXlsx::reportSheetLikeThePrintedReport()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const bool analytic = kind == QLatin1String("analytic");
    const QString csv = m_out.filePath(engine + kind + QStringLiteral("-sheet.csv"));
    const QString xlsx = m_out.filePath(engine + kind + QStringLiteral("-sheet.xlsx"));
    QCOMPARE(run(database + filterArgs(kind) + QStringList{"--csv", csv}).exitCode, 0);
    const Result r = run(database + filterArgs(kind) + QStringList{"--xlsx", xlsx});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The statement's rows by product, from the CSV.
    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = csvCells(lines.first());
    QList<QStringList> rows;
    for (int i = 1; i < lines.size(); ++i) rows << csvCells(lines.at(i));
    QVERIFY(rows.size() > 3);
    const auto field = [&](const QStringList &row, const char *name) {
        const int i = header.indexOf(QString::fromLatin1(name));
        return i < 0 ? qQNaN() : row.at(i).toDouble();
    };

    const QString sheet = analytic ? QStringLiteral("Auditoria Analítica") : QStringLiteral("Auditoria Sintética");
    const QJsonObject book = testsupport::readXlsx(xlsx);
    QCOMPARE(book.value("sheets").toArray().first().toString(), sheet);
    const QJsonArray cells = testsupport::xlsxCells(book, sheet);
    const auto value = [&](int row, int column) {
        const QJsonArray cell = testsupport::xlsxTypedValue(cells, row, column);
        return cell.isEmpty() ? QVariant() : cell.at(1).toVariant();
    };
    QCOMPARE(value(1, 1).toString(), analytic ? QStringLiteral("Auditoria Estoque - Analítico")
                                              : QStringLiteral("Auditoria Estoque - Sintético"));
    int headings = -1;
    QHash<QString, QVariant> head;
    for (int row = 2; row < 40 && headings < 0; ++row) {
        if (value(row, 1).toString() == QLatin1String("Produto")) headings = row;
        else head.insert(value(row, 1).toString(), value(row, 3));
    }
    QVERIFY(headings > 0);
    QCOMPARE(head.value(QStringLiteral("Linhas:")).toLongLong(), qint64(rows.size()));
    const QJsonObject custom = book.value("custom").toObject();
    QCOMPARE(head.value(QStringLiteral("SHA-256 das linhas:")).toString(), custom.value("SHA-256 das linhas").toString());
    QCOMPARE(head.value(QStringLiteral("Período:")).toString(), QStringLiteral("01/03/2026 a 30/04/2026"));
    QVERIFY(head.value(QStringLiteral("Banco de dados:")).toString().startsWith(
        engine == QLatin1String("sqlite") ? QStringLiteral("SQLite ") : QStringLiteral("PostgreSQL ")));

    QStringList expected{"Produto", "Descrição", "Grupo", "Família", "NCM"};
    if (analytic)
        expected << QStringList{"Data", "Almox.", "E/S", "Origem", "Documento", "Quantidade", "C.M.P.", "Total",
                                "Quantidade", "C.M.P.", "Total"};
    else {
        expected << "Almox.";
        for (int block = 0; block < 4; ++block) expected << QStringList{"Quantidade", "CMP", "Total"};
    }
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(value(headings, c + 1).toString(), expected.at(c));
    QCOMPARE(value(headings - 1, analytic ? 14 : 7).toString(), analytic ? QStringLiteral("Saldo") : QStringLiteral("Inicial"));
    QCOMPARE(book.value("freeze").toObject().value(sheet).toString(), QStringLiteral("A%1").arg(headings + 1));
    // Printed, every page starts with the super-headings and the headings.
    QCOMPARE(book.value("printTitles").toObject().value(sheet).toString(), QStringLiteral("%1:%2").arg(headings - 1).arg(headings));
    QVERIFY(book.value("filter").toObject().value(sheet).toString().startsWith(QStringLiteral("A%1:").arg(headings)));

    // Stored values of the formulas, by row and column.
    QHash<QPair<int, int>, double> stored;
    QHash<QPair<int, int>, QString> formulas;
    for (const QJsonValue &f : book.value("formulas").toObject().value(sheet).toArray()) {
        const QJsonArray a = f.toArray();
        stored.insert({a.at(0).toInt(), a.at(1).toInt()}, a.at(3).toDouble());
        formulas.insert({a.at(0).toInt(), a.at(1).toInt()}, a.at(2).toString());
    }
    const QJsonObject levels = book.value("levels").toObject().value(sheet).toObject();

    // The totals each product's footer prints, and the report's grand totals: column of the
    // sheet, the product total's field (analytic: the closing balance of its last row) and the
    // grand total's field (analytic: the sum of the closing balances).
    struct Checked { int column; const char *product; const char *grand; };
    QList<Checked> checked;
    if (analytic)
        checked = {{14, "saldo_peso", "saldo_peso"}, {15, "saldo_valor_medio", nullptr}, {16, "saldo_valor", "saldo_valor"}};
    QList<QByteArray> productFields, grandFields;   // keep the names the list points at
    if (!analytic) {
        for (const char *m : {"saldo_inicial", "entradas", "saidas", "saldo_final"})
            for (const char *part : {"_peso", "_cmp", "_valor"}) {
                productFields << "total_pr_" + QByteArray(m) + part;
                grandFields << "total_" + QByteArray(m) + part;
            }
        for (int i = 0; i < productFields.size(); ++i)
            checked.append({7 + i, productFields[i].constData(), grandFields[i].constData()});
    }

    int row = headings + 1;
    int subtotals = 0;
    QHash<int, double> grand;   // analytic: the sum of the closing balances
    for (int first = 0; first < rows.size();) {
        int last = first;
        const QString product = rows[first].at(header.indexOf(QStringLiteral("codigo_produto")));
        while (last + 1 < rows.size() && rows[last + 1].at(header.indexOf(QStringLiteral("codigo_produto"))) == product) ++last;
        const int count = last - first + 1;
        const bool hasSubtotal = analytic || count > 1;
        for (int i = first; i <= last; ++i, ++row) {
            QCOMPARE(value(row, 1).toString(), product);
            QCOMPARE(levels.value(QString::number(row)).toInt(), hasSubtotal ? 1 : 0);
        }
        if (hasSubtotal) {
            ++subtotals;
            const QString where = QStringLiteral("product %1, row %2").arg(product).arg(row);
            QVERIFY2(value(row, 2).toString() == QLatin1String("Total do produto"), qPrintable(where));
            QVERIFY2(levels.value(QString::number(row)).toInt() == 0, qPrintable(where));
            for (const Checked &c : checked) {
                const QPair<int, int> at{row, c.column};
                QVERIFY2(stored.contains(at), qPrintable(where));
                const double printed = field(rows[last], c.product);
                QVERIFY2(qAbs(stored.value(at) - printed) < 0.0005,
                         qPrintable(where + QStringLiteral(" column %1: %2 vs %3").arg(c.column).arg(stored.value(at)).arg(printed)));
                const QByteArray name(c.product);
                const bool averageCost = name.endsWith("_cmp") || name.endsWith("_medio");
                QVERIFY2(formulas.value(at).startsWith(averageCost ? QStringLiteral("=IF(") : QStringLiteral("=SUBTOTAL(9,")),
                         qPrintable(formulas.value(at)));
                if (c.grand) {
                    grand[c.column] += printed;
                }
            }
            ++row;
        } else {
            for (const Checked &c : checked)
                if (c.grand) grand[c.column] += field(rows[last], c.product);
        }
        first = last + 1;
    }
    QVERIFY(subtotals > 0);
    QCOMPARE(value(row, 2).toString(), QStringLiteral("Total geral"));
    for (const Checked &c : checked) {
        if (!c.grand) continue;
        const double printed = analytic ? grand.value(c.column) : field(rows.first(), c.grand);
        const double got = stored.value({row, c.column});
        QVERIFY2(qAbs(got - printed) < 0.005, qPrintable(QStringLiteral("column %1: %2 vs %3").arg(c.column).arg(got).arg(printed)));
    }

    // Weights to the gram, money to the cent, dates as dates.
    const int weight = analytic ? 11 : 7, money = analytic ? 13 : 9;
    QCOMPARE(testsupport::xlsxCell(cells, headings + 1, weight).at(4).toString(), QStringLiteral("#,##0.000;-#,##0.000"));
    QCOMPARE(testsupport::xlsxCell(cells, headings + 1, money).at(4).toString(), QStringLiteral("#,##0.00;-#,##0.00"));
    if (analytic) {
        QCOMPARE(testsupport::xlsxCell(cells, headings + 1, 6).at(2).toString(), QStringLiteral("d"));
        QCOMPARE(testsupport::xlsxCell(cells, headings + 1, 6).at(4).toString(), QStringLiteral("dd/mm/yyyy"));
    }
}

void TestAuditoriaReportXlsx::spreadsheetCsvAsBrazilianSpreadsheetReadsIt_data()
{
    workbookMatchesCsv_data();
}

// The spreadsheet CSV read as a spreadsheet reads it: UTF-8 after its byte-order mark,
// cells split at ";" (and, under a default import, at "," and tab as well: every cell that
// holds one is quoted), a number with a decimal comma is a number, a date yyyy-mm-dd a
// date; every cell equal to the --csv cell of the same rows, except a text that a
// spreadsheet would run as a formula, which gets a leading apostrophe. The database's
// texts of the fixture hold such texts, commas, a tab and a carriage return.
void TestAuditoriaReportXlsx::spreadsheetCsvAsBrazilianSpreadsheetReadsIt()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    const QStringList database = m_hostile->databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString csv = m_out.filePath(engine + kind + QStringLiteral("-m.csv"));
    const QString sheetCsv = m_out.filePath(engine + kind + QStringLiteral("-planilha.csv"));
    QCOMPARE(run(database + filterArgs(kind) + QStringList{"--csv", csv}).exitCode, 0);
    const Result r = run(database + filterArgs(kind) + QStringList{"--csv-planilha", sheetCsv});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("gravadas em ") + sheetCsv), qPrintable(r.err));

    const QByteArray bytes = fileBytes(sheetCsv);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString machineText = QString::fromUtf8(fileBytes(csv));
    // --csv is the exact data: the texts as the database holds them.
    QVERIFY(machineText.contains(QStringLiteral(",=1+2,")));
    QVERIFY(machineText.contains(QStringLiteral("@SUM(A1)")));
    const QStringList machine = machineText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList sheet = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(sheet.size(), machine.size());
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QRegularExpression quotedCell(QStringLiteral("\"([^\"]|\"\")*\""));
    int numbers = 0, negatives = 0, dates = 0, accents = 0, guarded = 0, commas = 0;
    for (int i = 0; i < sheet.size(); ++i) {
        // Outside its quoted cells a line holds no character a default import splits at but ";".
        QString bare = sheet.at(i);
        bare.remove(quotedCell);
        QVERIFY2(!bare.contains(QLatin1Char(',')) && !bare.contains(QLatin1Char('\t')), qPrintable(sheet.at(i)));
        const QStringList cells = csvCells(sheet.at(i), QLatin1Char(';'));
        const QStringList expected = csvCells(machine.at(i));
        QCOMPARE(cells.size(), expected.size());
        for (int c = 0; c < cells.size(); ++c) {
            const QString &cell = cells.at(c);
            const QString where = QStringLiteral("line %1, column %2: \"%3\" vs \"%4\"").arg(i + 1).arg(c + 1).arg(cell, expected.at(c));
            bool isNumber = false;
            const double x = brazil.toDouble(cell, &isNumber);
            const QDate d = QDate::fromString(cell.left(10), Qt::ISODate);
            if (i > 0 && isNumber && !cell.contains(QLatin1Char('.'))) {
                ++numbers;
                if (x < 0) ++negatives;
                if (cell.contains(QLatin1Char(','))) ++commas;
                QVERIFY2(qAbs(x - expected.at(c).toDouble()) < 1e-8, qPrintable(where));
            } else if (i > 0 && d.isValid() && cell.size() >= 10 && cell.at(4) == QLatin1Char('-')) {
                ++dates;
                QVERIFY2(QString(cell).replace(QLatin1Char('T'), QLatin1Char(' ')) == expected.at(c), qPrintable(where));
            } else if (formulaLike(expected.at(c))) {
                ++guarded;
                QVERIFY2(cell == QLatin1Char('\'') + expected.at(c), qPrintable(where));
            } else {
                QVERIFY2(cell == expected.at(c), qPrintable(where));
                if (cell.contains(QRegularExpression(QStringLiteral("[ÁÉÍÓÚÂÊÔÃÕÇáéíóúâêôãõç]")))) ++accents;
            }
        }
    }
    QVERIFY(numbers > 0);
    QVERIFY(negatives > 0);
    QVERIFY(commas > 0);
    QVERIFY(accents > 0);
    QVERIFY(guarded > 0);
    if (kind == QLatin1String("analytic"))
        QVERIFY(dates > 0);
    // A decimal number is written with a comma, never with a full stop, and quoted.
    QVERIFY(sheet.join(QLatin1Char('\n')).contains(QRegularExpression(QStringLiteral(";\"-?\\d+,\\d+\"(;|$)"))));
}

void TestAuditoriaReportXlsx::spreadsheetCsvOpenedByLibreOffice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("options");
    // The import as the program ships it, a user's first double click: "," ";" and tab
    // all separate cells, special numbers are not detected, formulas are not evaluated;
    // the language Portuguese (Brazil), the character set from the byte-order mark.
    const QString asShipped = QStringLiteral("CSV:44/59/9,34,76,1,,1046,false,false,false,false,false,-1,false");
    // A Brazilian user's own settings: ";" only, special numbers detected, and formulas
    // evaluated (the worst case for a text that looks like one).
    const QString brazilian = QStringLiteral("CSV:59,34,76,1,,1046,false,true,false,false,false,-1,true");
    for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos")}) {
        QTest::newRow(qPrintable(kind + QStringLiteral(" default import"))) << kind << asShipped;
        QTest::newRow(qPrintable(kind + QStringLiteral(" Brazilian, formulas evaluated"))) << kind << brazilian;
    }
}

// The spreadsheet CSV opened by LibreOffice, then read back: the columns of the --csv,
// every figure a number (882.288 kg stays 882.288, a negative one negative), every date a
// date, the texts with their accents, and every text that looks like a formula (=1+2,
// @SUM(A1), =HYPERLINK(…)) a text, never a formula.
void TestAuditoriaReportXlsx::spreadsheetCsvOpenedByLibreOffice()
{
    QFETCH(QString, kind);
    QFETCH(QString, options);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    const QStringList database = m_hostile->databaseArgs(QStringLiteral("sqlite"));
    const QString csv = m_out.filePath(kind + QStringLiteral("-lo.csv"));
    const QString sheetCsv = m_out.filePath(kind + QStringLiteral("-lo-planilha.csv"));
    QCOMPARE(run(database + filterArgs(kind) + QStringList{"--csv", csv}).exitCode, 0);
    QCOMPARE(run(database + filterArgs(kind) + QStringList{"--csv-planilha", sheetCsv}).exitCode, 0);
    QTemporaryDir profile, out;
    QProcess office;
    office.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--infilter=") + options,
                           QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), out.path(),
                           sheetCsv});
    QVERIFY(office.waitForFinished(180000));
    const QString converted = out.filePath(kind + QStringLiteral("-lo-planilha.xlsx"));
    QVERIFY2(QFile::exists(converted), office.readAllStandardError().constData());
    const QJsonObject book = testsupport::readXlsx(converted);
    const QString sheetName = book.value("sheets").toArray().first().toString();
    const QJsonArray cells = testsupport::xlsxCells(book, sheetName);
    QVERIFY2(book.value("formulas").toObject().value(sheetName).toArray().isEmpty(),
             qPrintable(QString::fromUtf8(QJsonDocument(book.value("formulas").toObject()).toJson())));
    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = csvCells(lines.first());
    int columns = 0;
    for (const QJsonValue &cell : cells)
        columns = std::max(columns, cell.toArray().at(1).toInt());
    QCOMPARE(columns, header.size());
    for (int c = 0; c < header.size(); ++c)
        QCOMPARE(testsupport::xlsxTypedValue(cells, 1, c + 1).at(1).toString(), header.at(c));
    int numbers = 0, negatives = 0, dates = 0, accents = 0, guarded = 0;
    for (int row = 1; row < lines.size(); ++row) {
        const QStringList expected = csvCells(lines.at(row));
        for (int c = 0; c < expected.size(); ++c) {
            const QJsonArray cell = testsupport::xlsxTypedValue(cells, row + 1, c + 1);
            const QString where = QStringLiteral("row %1, %2: \"%3\" vs %4").arg(row + 1).arg(header.at(c), expected.at(c),
                QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact)));
            bool isNumber = false;
            const double x = expected.at(c).toDouble(&isNumber);
            if (expected.at(c).isEmpty()) {
                QVERIFY2(cell.isEmpty(), qPrintable(where));
            } else if (QDate::fromString(expected.at(c).left(10), Qt::ISODate).isValid()) {
                ++dates;
                const QString iso = expected.at(c).size() > 10 ? QString(expected.at(c)).replace(QLatin1Char(' '), QLatin1Char('T'))
                                                               : expected.at(c) + QStringLiteral("T00:00:00");
                QVERIFY2(cell.at(0).toString() == QLatin1String("d") && cell.at(1).toString() == iso, qPrintable(where));
            } else if (isNumber && !expected.at(c).startsWith(QLatin1Char('0'))) {
                ++numbers;
                if (x < 0) ++negatives;
                QVERIFY2(cell.at(0).toString() == QLatin1String("n") && qAbs(cell.at(1).toDouble() - x) < 1e-8,
                         qPrintable(where));
            } else if (formulaLike(expected.at(c))) {
                ++guarded;
                QVERIFY2(cell.at(0).toString() == QLatin1String("s") && cell.at(1).toString() == QLatin1Char('\'') + expected.at(c),
                         qPrintable(where));
            } else if (!isNumber) {
                QVERIFY2(cell.at(1).toString() == expected.at(c), qPrintable(where));
                if (expected.at(c).contains(QRegularExpression(QStringLiteral("[ÁÉÍÓÚÂÊÔÃÕÇáéíóúâêôãõç]")))) ++accents;
            }
        }
    }
    QVERIFY(numbers > 0);
    QVERIFY(negatives > 0);
    if (kind == QLatin1String("analytic"))
        QVERIFY(dates > 0);
    QVERIFY(accents > 0);
    QVERIFY(guarded >= 2);
}

void TestAuditoriaReportXlsx::fingerprintOfEveryOutput_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void TestAuditoriaReportXlsx::fingerprintOfEveryOutput()
{
    QFETCH(QString, engine);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString csv = m_out.filePath(engine + QStringLiteral("-fp.csv"));
    const QString xlsx = m_out.filePath(engine + QStringLiteral("-fp.xlsx"));
    const QString pdf = m_out.filePath(engine + QStringLiteral("-fp.pdf"));
    const QStringList filters = filterArgs(QStringLiteral("analytic"));
    QCOMPARE(run(database + filters + QStringList{"--csv", csv}).exitCode, 0);
    QCOMPARE(run(database + filters + QStringList{"--xlsx", xlsx}).exitCode, 0);
    const Result pdfRun = run(database + filters + QStringList{"--pdf", pdf});
    QVERIFY2(pdfRun.exitCode == 0, qPrintable(pdfRun.err));
    const Result printed = run(database + filters + QStringList{"--fingerprint"});
    QCOMPARE(printed.exitCode, 0);

    // The fingerprint is the SHA-256 of the CSV lines after the header.
    const QByteArray csvBytes = fileBytes(csv);
    const QByteArray body = csvBytes.mid(csvBytes.indexOf('\n') + 1);
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("SHA-256 das linhas")), sha);
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("Linhas")), QString::number(body.count('\n')));
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("Filtros")),
             QStringLiteral("empresa=1 período=2026-03-01..2026-04-30 almoxarifado=0 produto=0 conta=0 tipo=analítico"));
    const QString base = fingerprintLine(printed.out, QStringLiteral("Banco de dados"));
    QVERIFY2(base.startsWith(engine == QLatin1String("sqlite") ? QStringLiteral("SQLite ") : QStringLiteral("PostgreSQL ")),
             qPrintable(base));
    QVERIFY(!printed.out.contains(QStringLiteral("password"), Qt::CaseInsensitive));
    QVERIFY(!QFile::exists(m_out.filePath(QStringLiteral("-"))));

    // The workbook carries the same in its document properties, and names this program
    // as its writer; every part of the package is intact.
    const QJsonObject book = testsupport::readXlsx(xlsx);
    QCOMPARE(book.value("application").toString(), QStringLiteral("auditoria"));
    QVERIFY(book.value("damagedPart").isNull());
    const QJsonObject custom = book.value("custom").toObject();
    QCOMPARE(custom.value("SHA-256 das linhas").toString(), sha);
    QCOMPARE(custom.value("Linhas").toString(), QString::number(body.count('\n')));
    QCOMPARE(custom.value("Banco de dados").toString(), base);
    QVERIFY(QDateTime::fromString(custom.value("Gerado em").toString(), Qt::ISODate).isValid());

    // And the PDF in its metadata.
    const QString meta = testsupport::pdfMetadata(pdf);
    QVERIFY2(meta.contains(QStringLiteral("SHA-256 das linhas: ") + sha), qPrintable(meta));
    QVERIFY(meta.contains(QStringLiteral("<auditoria:Linhas>%1</auditoria:Linhas>").arg(body.count('\n'))));
}

void TestAuditoriaReportXlsx::unwritableWorkbook()
{
    const QString target = m_out.filePath(QStringLiteral("no-such-folder/rows.xlsx"));
    const Result r = run(databaseArgs(QStringLiteral("sqlite")) + filterArgs(QStringLiteral("synthetic")) +
                         QStringList{"--xlsx", target});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("no-such-folder")), qPrintable(r.err));
    QVERIFY(!QFile::exists(target));
    // Two outputs at once are refused.
    const Result two = run(databaseArgs(QStringLiteral("sqlite")) + filterArgs(QStringLiteral("synthetic")) +
                           QStringList{"--xlsx", target, "--fingerprint"});
    QCOMPARE(two.exitCode, 2);
}

QTEST_GUILESS_MAIN(TestAuditoriaReportXlsx)
#include "tst_auditoria_report_xlsx.moc"
