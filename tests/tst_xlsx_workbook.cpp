// xlsx::Workbook, the workbook writer of every output, read back with openpyxl and as the
// sheet part's XML: cells in any order within a row, a cell written twice, numbers as
// "%.16G" gives them, texts the XML must escape, merged headings, outline levels, and
// writes the writer must refuse.
#include "support/XlsxReadBack.h"
#include "xlsx/Workbook.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// A part of the package as stored, unpacked.
QByteArray part(const QString &path, const QString &name)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
             path, name});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "<" + p.readAllStandardError() + ">";
    return p.readAllStandardOutput();
}

QString printfText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.16G", v);
    return QString::fromLatin1(text);
}

} // namespace

class TestXlsxWorkbook : public QObject {
    Q_OBJECT

private slots:
    void numbersAsPrintfWritesThem_data();
    void numbersAsPrintfWritesThem();
    void cellsOfARow();
    void refusedWrites_data();
    void refusedWrites();

private:
    QTemporaryDir m_dir;
};

void TestXlsxWorkbook::numbersAsPrintfWritesThem_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("whole") << 1234567.0;
    QTest::newRow("cents") << 882.288;
    QTest::newRow("a third") << 1.0 / 3;
    QTest::newRow("sum of tenths") << 0.1 + 0.2;
    QTest::newRow("negative") << -272.0000000001;
    QTest::newRow("small") << 1.5e-7;
    QTest::newRow("large") << 6.02214076e23;
    QTest::newRow("sixteen digits") << 1234567890123456.0;
    QTest::newRow("seventeen digits") << 12345678901234567.0;
    QTest::newRow("very large") << 1.25e300;
    QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min();
}

// The sheet holds each number as the library's own "%.16G" text, in the C conventions
// under any locale: a spreadsheet reads the same value.
void TestXlsxWorkbook::numbersAsPrintfWritesThem()
{
    QFETCH(double, value);
    const QString path = m_dir.filePath(QStringLiteral("%1.xlsx").arg(QTest::currentDataTag()));
    {
        xlsx::Workbook book(path);
        xlsx::Sheet sheet = book.addSheet(QStringLiteral("Números"));
        sheet.writeNumber(0, 0, value);
        sheet.writeFormula(0, 1, QStringLiteral("=A1"), value, book.addFormat(QStringLiteral("#,##0.00")));
        book.save();
    }
    const QByteArray xml = part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray expected = printfText(value).toLatin1();
    QVERIFY2(xml.contains("<c r=\"A1\"><v>" + expected + "</v></c>"), xml.constData());
    QVERIFY2(xml.contains("<f>A1</f><v>" + expected + "</v></c>"), xml.constData());
    const QJsonArray cells = testsupport::xlsxCells(testsupport::readXlsx(path), QStringLiteral("Números"));
    QCOMPARE(testsupport::xlsxCell(cells, 1, 1).at(3).toDouble(), printfText(value).toDouble());
}

// Cells of one row in any order of their columns, a cell written twice (the last text
// holds), blank cells only where a format is, texts with the characters XML escapes and
// leading spaces, a merged heading, rows of an outline level with and without cells.
void TestXlsxWorkbook::cellsOfARow()
{
    const QString path = m_dir.filePath(QStringLiteral("cells.xlsx"));
    {
        xlsx::Workbook book(path);
        const xlsx::Format bold = book.addFormat(QString(), true);
        const xlsx::Format money = book.addFormat(QStringLiteral("#,##0.00"));
        xlsx::Sheet sheet = book.addSheet(QStringLiteral("Folha"));
        sheet.mergeColumns(0, 0, 2, QStringLiteral("Saldo & <Total>"), bold);
        sheet.writeText(1, 3, QStringLiteral("d"));
        sheet.writeText(1, 0, QStringLiteral("  recuado"));
        sheet.writeNumber(1, 2, 5, money);
        sheet.writeText(1, 1, QStringLiteral("primeiro"));
        sheet.writeText(1, 1, QStringLiteral("segundo"));
        sheet.writeNumber(1, 4, std::nan(""), money);   // an empty cell in its format
        sheet.writeNumber(1, 5, HUGE_VAL);              // no cell
        sheet.setRowLevel(2, 1);
        sheet.writeText(2, 0, QStringLiteral("linha\r\nseguinte"));
        sheet.setRowLevel(3, 1);   // a row of the outline without cells
        sheet.writeNumber(4, 0, 1);
        sheet.freezeRows(1);
        sheet.autoFilter(0, 0, 4, 4);
        xlsx::Sheet second = book.addSheet(QStringLiteral("Vazia"));
        second.setColumnWidth(0, 20);
        book.save();
    }
    const QJsonObject book = testsupport::readXlsx(path);
    QCOMPARE(book.value("sheets").toArray(), (QJsonArray{QStringLiteral("Folha"), QStringLiteral("Vazia")}));
    const QJsonArray cells = testsupport::xlsxCells(book, QStringLiteral("Folha"));
    QCOMPARE(testsupport::xlsxTypedValue(cells, 1, 1), (QJsonArray{QStringLiteral("s"), QStringLiteral("Saldo & <Total>")}));
    QCOMPARE(testsupport::xlsxTypedValue(cells, 2, 1), (QJsonArray{QStringLiteral("s"), QStringLiteral("  recuado")}));
    QCOMPARE(testsupport::xlsxTypedValue(cells, 2, 2), (QJsonArray{QStringLiteral("s"), QStringLiteral("segundo")}));
    QCOMPARE(testsupport::xlsxCell(cells, 2, 3).at(3).toDouble(), 5.0);
    QCOMPARE(testsupport::xlsxCell(cells, 2, 3).at(4).toString(), QStringLiteral("#,##0.00"));
    QCOMPARE(testsupport::xlsxTypedValue(cells, 2, 4), (QJsonArray{QStringLiteral("s"), QStringLiteral("d")}));
    QVERIFY(testsupport::xlsxCell(cells, 2, 5).isEmpty());
    QVERIFY(testsupport::xlsxCell(cells, 2, 6).isEmpty());
    // A carriage return as the format escapes it, which spreadsheet programs read back as
    // the character (openpyxl shows the escape).
    QCOMPARE(testsupport::xlsxTypedValue(cells, 3, 1),
             (QJsonArray{QStringLiteral("s"), QStringLiteral("linha_x000D_\nseguinte")}));
    QCOMPARE(cells.size(), 7);
    QCOMPARE(book.value("levels").toObject().value("Folha").toObject(), (QJsonObject{{"3", 1}, {"4", 1}}));
    QCOMPARE(book.value("freeze").toObject().value("Folha").toString(), QStringLiteral("A2"));
    QCOMPARE(book.value("filter").toObject().value("Folha").toString(), QStringLiteral("A1:E5"));
    QVERIFY(book.value("damagedPart").isNull());
    QVERIFY(testsupport::xlsxCells(book, QStringLiteral("Vazia")).isEmpty());

    const QByteArray xml = part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(xml.contains("<dimension ref=\"A1:E5\"/>"), xml.constData());   // the formatted blank E2 counts
    QVERIFY2(xml.contains("<mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells>"), xml.constData());
    QVERIFY2(xml.contains("outlineLevelRow=\"1\""), xml.constData());
    QVERIFY2(xml.contains("<row r=\"4\" outlineLevel=\"1\"/>"), xml.constData());
    QVERIFY2(xml.contains("<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  recuado</t></is></c>"
                          "<c r=\"B2\" t=\"inlineStr\"><is><t>segundo</t></is></c>"),
             xml.constData());
    QVERIFY2(xml.indexOf("<mergeCells") > xml.indexOf("<autoFilter") &&
                 xml.indexOf("<mergeCells") < xml.indexOf("<pageMargins"),
             xml.constData());
}

void TestXlsxWorkbook::refusedWrites_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("an earlier row") << 0 << 0;
    QTest::newRow("past the last row") << xlsx::Sheet::kMaxRows << 0;
    QTest::newRow("past the last column") << 2 << xlsx::Sheet::kMaxColumns;
    QTest::newRow("a negative row") << -1 << 0;
}

// Rows go in ascending order and within the sheet's limits; any other write fails with a
// message naming the cell, and the target is not written.
void TestXlsxWorkbook::refusedWrites()
{
    QFETCH(int, row);
    QFETCH(int, column);
    const QString path = m_dir.filePath(QStringLiteral("refused.xlsx"));
    xlsx::Workbook book(path);
    xlsx::Sheet sheet = book.addSheet();
    sheet.writeNumber(1, 0, 1);
    try {
        sheet.writeText(row, column, QStringLiteral("x"));
        QFAIL("the write was taken");
    } catch (const xlsx::Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1)),
                 qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestXlsxWorkbook)
#include "tst_xlsx_workbook.moc"
