// Report export on the report window base and the export window: workbooks read back with
// openpyxl (sheets, titles, typed cells, empty cells for nulls, the text-reading writer's
// rules, column widths), the overwrite question and the other boxes through the message
// recorder, the PDF read back with pdftotext, opening a workbook with no program able to,
// the export window's layout and save step, and the fingerprint of the rows that every
// workbook and PDF carries in its document properties.
#include "support/WindowSuite.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <PdfReadBack.h>
#include <XlsxReadBack.h>
#include <framework/C_Print_Form5.h>
#include <framework/U_RelatorioExportar.h>
#include <platform/db/Database.h>
#include <platform/db/FormatSettings.h>
#include <platform/db/Query.h>
#include <platform/report/DataPipeline.h>
#include <platform/report/Elements.h>
#include <platform/report/Report.h>
#include <platform/ui/Application.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/SaveDialog.h>
#include <platform/ui/SpeedButton.h>
#include <memory>
#include <stdexcept>

using testsupport::readXlsx;
using testsupport::xlsxCell;
using testsupport::xlsxCells;
using testsupport::xlsxTypedValue;

namespace {

// The tests compare these texts character for character with the recorded boxes, including the
// blank before the line break in kSobrescrever, so a change of wording in the forms has to be made
// here too.
const QString kConcluido = QStringLiteral(".:: Processo Concluído ::.");
const QString kErroGerar = QStringLiteral(
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kSobrescrever = QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");
// Closing text of exportar_excel and exportar_pdf; exportar_excel2 ends with a question titled
// kConcluido instead.
const QString kSucesso = QStringLiteral("Relatório exportado com sucesso");

// Openers that record what they were asked to open and fail when told to.
struct FakeOpeners {
    // Filled in call order, and before the opener throws, so a failed attempt is logged like a
    // successful one.
    QStringList excel, office;
    // Both openers fail unless a test switches them on, so no real program is needed or started.
    bool excelWorks = false, officeWorks = false;
    // The lambdas capture this, so the object must stay at the same address for as long as they
    // are installed. The fixture keeps it as a member for that reason, and cleanupTestCase removes
    // the lambdas.
    void install()
    {
        TF_Print_Form5::setSpreadsheetOpeners(
            {[this](const QString &f) {
                 // Logged ahead of the throw: the "office suite" and "neither" rows expect the
                 // path here although this opener failed.
                 excel << f;
                 if (!excelWorks) throw std::runtime_error("no desktop application");
             },
             [this](const QString &a) {
                 office << a;
                 if (!officeWorks) throw std::runtime_error("no office suite");
             }});
    }
};

// Runs the external pdftotext, where "-" sends the text to standard output and -layout keeps the
// arrangement on the page. If the program can't start, the result is empty and the callers'
// contains() checks fail.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Up to one minute; the return value is not looked at, because missing output shows up in the
    // text the caller checks.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that can't be opened gives the same empty array as an empty file, so callers compare with
// known bytes such as "kept" or the "%PDF" start.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Fixture for the whole suite. initTestCase builds the application and a three-row SQLite table
// once; init then gives each test its own query, form, message recorder and openers. A typical
// test opens the query through openMovimentos, queues the answer to the coming question, calls an
// export method and reads the written file back. All tests share the folder m_dir, so a file name
// used twice meets the earlier file, which matters to the writers that ask before overwriting.
class ReportExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void excel2WritesTypedCellsAndEmptyNulls();
    void excel2EmptyQueryGivesTitleRow();
    void excel2AppendsOneEmptySheetPerExport();
    void excel2FailureIsOneInformationBox();
    void excel2OpensTheWorkbookOnYes_data();
    void excel2OpensTheWorkbookOnYes();
    void excelReadsTheTexts();
    void excelEmptyQueryHasNoTitles();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void officeAddress_data();
    void officeAddress();
    void pdfPrintsTheReportIntoTheFile();
    void everyExportCarriesTheFingerprint();
    void exportWindowLayout();
    void exportWindowSaveStep_data();
    void exportWindowSaveStep();
    void exportWindowEmptyPath();
    void exportWindowSaveDialog();
    void exportarRelatorioShowsAndReleasesTheWindow();

private:
    // Takes a whole clause including the word WHERE, or nothing for all three rows.
    void openMovimentos(const QString &where = QString());

    // Members are destroyed in reverse order, so the database and the query would go before the
    // folder holding the database file, and the application last.
    std::unique_ptr<ui::Application> m_app;
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_database;
    std::unique_ptr<db::Query> m_query;
    // Tests write (*m_messages)->: the star unwraps the unique_ptr and the arrow is the recorder's
    // own operator.
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    FakeOpeners m_openers;
    // Not owned through a smart pointer: created by the application in init and given up with
    // release() in cleanup.
    TF_Print_Form5 *m_form = nullptr;
};

void ReportExportTest::initTestCase()
{
    m_app = testsupport::startWindowApplication();
    // The rows are chosen for the cases they bring. Row 1 has texts that look like a number
    // ('00123') and a date ('15/01/2024'), row 2 has nulls in columns 3 to 6, and row 3 has a
    // negative number, a leap day, a timestamp at midnight and a text of 39 characters. The column
    // widths and the fingerprints expected below are worked out from these exact values.
    m_database = testsupport::openSqliteDataBase(
        m_dir.filePath(QStringLiteral("export.db")),
        QStringLiteral(
        "CREATE TABLE movimento (codigo INTEGER, produto TEXT, peso REAL, data DATE, momento TIMESTAMP,"
        " documento TEXT, observacao TEXT);"
        "INSERT INTO movimento VALUES"
        " (1, 'Picanha', 1520.5, '2024-01-15', '2024-01-15 08:30:00', '00123', '15/01/2024'),"
        " (2, 'Fraldinha', NULL, NULL, NULL, NULL, 'lote A'),"
        " (3, 'Costela', -88.25, '2024-02-29', '2024-02-29 00:00:00', 'NF-77', 'um texto bem mais comprido que a coluna')"));
}

void ReportExportTest::cleanupTestCase()
{
    // Drops the lambdas that point into m_openers before the test object goes away.
    TF_Print_Form5::setSpreadsheetOpeners({});
    // Taken down in the reverse order of initTestCase: the database first, then the application.
    m_database.reset();
    m_app.reset();
}

void ReportExportTest::init()
{
    // Installed before the form is created and removed after it is released, so the recorder
    // covers the form's whole life.
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    // Assigning over the member empties the logs and resets both flags while its address stays the
    // same, which the captured this relies on.
    m_openers = FakeOpeners();
    m_openers.install();
    m_query = std::make_unique<db::Query>();
    m_form = m_app->createForm<TF_Print_Form5>();
}

// Qt Test runs this after each test function or data row, also when a failed check has returned
// early, so the shared state is put back here and not at the end of the tests.
void ReportExportTest::cleanup()
{
    m_form->release();
    m_query.reset();
    m_messages.reset();
    // exportWindowSaveDialog installs a runner that refers to one of its local variables; left in
    // place, it would outlive that variable.
    ui::SaveDialog::setRunner(nullptr);
}

void ReportExportTest::openMovimentos(const QString &where)
{
    // ORDER BY fixes the sheet row of a record: row 1 holds the titles, so without a filter codigo
    // 1 is on row 2 and codigo 3 on row 4.
    m_query->setSql(QStringLiteral("SELECT codigo, produto, peso, data, momento, documento, observacao FROM movimento ") +
                    where + QStringLiteral(" ORDER BY codigo"));
    m_query->open();
}

void ReportExportTest::excel2WritesTypedCellsAndEmptyNulls()
{
    openMovimentos();
    const QString path = m_dir.filePath(QStringLiteral("typed.xlsx"));
    (*m_messages)->answerNext(ui::MsgButton::No);
    m_form->exportar_excel2(m_query.get(), path);

    // A success shows one box, which both reports the end and asks whether to open the workbook.
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Question);
    QCOMPARE((*m_messages)->last().message.title, kConcluido);
    QCOMPARE((*m_messages)->last().message.text, QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?"));
    QVERIFY(m_openers.excel.isEmpty());   // No: nothing is opened
    // The export walks the caller's own query and leaves it at the end, not back on the first
    // record.
    QVERIFY(m_query->eof());

    const QJsonObject book = readXlsx(path);
    // Besides the data sheet the workbook gets an empty one, checked at the end of this test.
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    const QJsonArray cells = xlsxCells(book, QStringLiteral("Relatório"));
    const QStringList titles{"codigo", "produto", "peso", "data", "momento", "documento", "observacao"};
    // Sheet rows and columns count from 1. A cell reads as row, column, type, value and number
    // format, so at(2) is the type and at(3) the value.
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(xlsxCell(cells, 1, c + 1).at(3).toString(), titles.at(c));
    // Row of the first record: types by field type.
    QCOMPARE(xlsxCell(cells, 2, 1), QJsonArray({2, 1, "n", 1, "General"}));
    QCOMPARE(xlsxCell(cells, 2, 2).at(2).toString(), QStringLiteral("s"));
    QCOMPARE(xlsxCell(cells, 2, 3).at(3).toDouble(), 1520.5);
    // A DATE and a TIMESTAMP both become date cells; the date alone reads back with midnight as
    // its time.
    QCOMPARE(xlsxTypedValue(cells, 2, 4), QJsonArray({"d", "2024-01-15T00:00:00"}));
    QCOMPARE(xlsxTypedValue(cells, 2, 5), QJsonArray({"d", "2024-01-15T08:30:00"}));
    QCOMPARE(xlsxTypedValue(cells, 2, 6), QJsonArray({"s", "00123"}));   // a text stays a text here
    QCOMPARE(xlsxTypedValue(cells, 2, 7), QJsonArray({"s", "15/01/2024"}));
    // Nulls are empty cells: no 0, no date of 1899.
    for (int c : {3, 4, 5, 6})
        QVERIFY2(xlsxCell(cells, 3, c).isEmpty(), qPrintable(QString::number(c)));
    // Row 4 is the third record, which shows that the nulls of row 3 neither shifted nor dropped a
    // row.
    QCOMPARE(xlsxCell(cells, 4, 3).at(3).toDouble(), -88.25);
    QCOMPARE(xlsxTypedValue(cells, 4, 5), QJsonArray({"d", "2024-02-29T00:00:00"}));
    QVERIFY(xlsxCells(book, QStringLiteral("Sheet2")).isEmpty());
}

void ReportExportTest::excel2EmptyQueryGivesTitleRow()
{
    // No codigo is negative, so the query opens with its seven fields and no record.
    openMovimentos(QStringLiteral("WHERE codigo < 0"));
    const QString path = m_dir.filePath(QStringLiteral("empty2.xlsx"));
    m_form->exportar_excel2(m_query.get(), path);
    const QJsonArray cells = xlsxCells(readXlsx(path), QStringLiteral("Relatório"));
    // Seven cells for seven fields, and the loop places them all on row 1: the titles are written
    // even without records.
    QCOMPARE(cells.size(), 7);
    for (const QJsonValue &c : cells)
        QCOMPARE(c.toArray().at(0).toInt(), 1);
}

void ReportExportTest::excel2AppendsOneEmptySheetPerExport()
{
    const QString path = m_dir.filePath(QStringLiteral("twice.xlsx"));
    // A file with plain text in it stands in the way, so the first export has to replace something
    // that is not a workbook.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    openMovimentos();
    (*m_messages)->answerNext(ui::MsgButton::No);
    m_form->exportar_excel2(m_query.get(), path);
    m_query->close();
    // The second export has fewer rows than the first. Rows left over from the first would show as
    // codigo 1 on row 2 or as a filled row 3.
    openMovimentos(QStringLiteral("WHERE codigo = 3"));
    (*m_messages)->answerNext(ui::MsgButton::No);
    m_form->exportar_excel2(m_query.get(), path);

    // Never a question before overwriting: only the two "done" questions.
    QCOMPARE((*m_messages)->count(), 2);
    QCOMPARE((*m_messages)->shown().at(0).message.title, kConcluido);
    // The data sheet is replaced but the empty sheets add up: Sheet2 after the first export,
    // Sheet3 after the second.
    const QJsonObject book = readXlsx(path);
    QCOMPARE(book.value("sheets").toArray(),
             QJsonArray({QStringLiteral("Relatório"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    const QJsonArray cells = xlsxCells(book, QStringLiteral("Relatório"));
    QCOMPARE(xlsxCell(cells, 2, 1).at(3).toInt(), 3);   // the first sheet holds the second export only
    QVERIFY(xlsxCell(cells, 3, 1).isEmpty());
}

void ReportExportTest::excel2FailureIsOneInformationBox()
{
    openMovimentos();
    // The folder doesn't exist, so the workbook can't be written at this path.
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/x.xlsx"));
    m_form->exportar_excel2(m_query.get(), path);
    // One box in all: the failure replaces the "done" question and does not precede it.
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Information);
    QCOMPARE((*m_messages)->last().message.text, kErroGerar);
    QVERIFY(!QFile::exists(path));
}

void ReportExportTest::excel2OpensTheWorkbookOnYes_data()
{
    QTest::addColumn<bool>("excelWorks");
    QTest::addColumn<bool>("officeWorks");
    // How often the second opener is expected to be called: 0 when the first one works, 1 when it
    // throws.
    QTest::addColumn<int>("officeCalls");
    QTest::addColumn<bool>("warning");
    QTest::newRow("default application") << true << false << 0 << false;
    QTest::newRow("office suite") << false << true << 1 << false;
    // The warning belongs to this case alone, where both openers throw.
    QTest::newRow("neither") << false << false << 1 << true;
}

void ReportExportTest::excel2OpensTheWorkbookOnYes()
{
    QFETCH(bool, excelWorks);
    QFETCH(bool, officeWorks);
    QFETCH(int, officeCalls);
    QFETCH(bool, warning);
    m_openers.excelWorks = excelWorks;
    m_openers.officeWorks = officeWorks;
    openMovimentos();
    // The three data rows share this name. The later ones find the file of the earlier one, which
    // adds no box because exportar_excel2 overwrites without asking.
    const QString path = m_dir.filePath(QStringLiteral("aberta.xlsx"));
    (*m_messages)->answerNext(ui::MsgButton::Yes);
    m_form->exportar_excel2(m_query.get(), path);

    // The first opener is tried exactly once in all three cases, with the path as it was given.
    QCOMPARE(m_openers.excel, QStringList{path});
    QCOMPARE(m_openers.office.size(), officeCalls);
    if (officeCalls)
        QCOMPARE(m_openers.office.constFirst(), TF_Print_Form5::enderecoOpenOffice(path));
    // Two boxes when neither opener works: the "done" question answered with Yes, then the
    // warning.
    QCOMPARE((*m_messages)->count(), warning ? 2 : 1);
    if (warning) {
        const ui::Message &m = (*m_messages)->last().message;
        QCOMPARE(m.icon, ui::MsgIcon::Warning);
        QCOMPARE(m.title, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(m.text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se "
                                        "algum destes softwares estão instalado!"));
    }
    QVERIFY(QFile::exists(path));   // the written file always stays
    QCOMPARE(readXlsx(path).value("sheets").toArray().first().toString(), QStringLiteral("Relatório"));
}

void ReportExportTest::excelReadsTheTexts()
{
    openMovimentos();
    const QString path = m_dir.filePath(QStringLiteral("automacao.xlsx"));
    // A column count of 0 writes all the fields; the last part of this test passes 3. No answer is
    // queued because this writer closes with an information box, not a question.
    m_form->exportar_excel(m_query.get(), path, 0);
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Information);
    QCOMPARE((*m_messages)->last().message.text, kSucesso);
    QVERIFY(m_query->eof());

    const QJsonObject book = readXlsx(path);
    // Unlike exportar_excel2 this writer adds no empty sheet. The sheet's name is taken from the
    // file, not assumed.
    QCOMPARE(book.value("sheets").toArray().size(), 1);
    const QString sheet = book.value("sheets").toArray().first().toString();
    const QJsonArray cells = xlsxCells(book, sheet);
    QCOMPARE(xlsxCell(cells, 1, 1).at(3).toString(), QStringLiteral("codigo"));
    // Numbers and dates still arrive typed, although this writer goes by the texts of the fields.
    QCOMPARE(xlsxTypedValue(cells, 2, 3), QJsonArray({"n", 1520.5}));
    QCOMPARE(xlsxTypedValue(cells, 2, 4), QJsonArray({"d", "2024-01-15T00:00:00"}));
    QCOMPARE(xlsxTypedValue(cells, 2, 5), QJsonArray({"d", "2024-01-15T08:30:00"}));
    QCOMPARE(xlsxTypedValue(cells, 2, 6), QJsonArray({"n", 123}));                    // leading zeros dropped
    QCOMPARE(xlsxTypedValue(cells, 2, 7), QJsonArray({"d", "2024-01-15T00:00:00"}));  // a date text is a date
    // A text that reads neither as a number nor as a date stays a text.
    QCOMPARE(xlsxTypedValue(cells, 4, 6), QJsonArray({"s", "NF-77"}));
    for (int c : {3, 4, 5, 6})
        QVERIFY(xlsxCell(cells, 3, c).isEmpty());
    // Widths: a title longer than the default width gets its length + 3; a value longer
    // than the width its length + 10; the others keep the default.
    const QJsonObject widths = book.value("widths").toObject().value(sheet).toObject();
    // (The file keeps a width in characters plus the cell padding, under one character.)
    const auto width = [&](const char *column) { return widths.value(QLatin1String(column)).toDouble(); };
    // The title "documento" has 9 characters and gets 9 + 3 = 12. The longest value, "NF-77", has
    // 5 and does not widen the column further. The upper bound leaves room for the padding.
    QVERIFY2(width("F") >= 9 + 3 && width("F") < 9 + 3 + 1, qPrintable(QString::number(width("F"))));
    QVERIFY(width("E") >= 19 + 10 && width("E") < 19 + 10 + 1);   // "15/01/2024 08:30:00"
    // The 39-character text of row 3 gives 39 + 10 = 49, which wins over what the 10-character
    // title "observacao" would give.
    QVERIFY(width("G") >= 39 + 10 && width("G") < 39 + 10 + 1);
    QVERIFY(width("B") >= 9 + 10 && width("B") < 9 + 10 + 1);     // "Fraldinha"
    // The file lists no width for a column left at the default, so a missing entry is the expected
    // result.
    QVERIFY(!widths.contains("A") && !widths.contains("C"));

    // The first NumeroTotalColunas fields only.
    m_query->close();
    openMovimentos();
    const QString three = m_dir.filePath(QStringLiteral("tres.xlsx"));
    m_form->exportar_excel(m_query.get(), three, 3);
    const QJsonArray cells3 = xlsxCells(readXlsx(three), sheet);
    // at(1) is the column number. The loop would also pass with no cells at all, so the check
    // after it, on the third title, proves that something was written.
    for (const QJsonValue &c : cells3)
        QVERIFY(c.toArray().at(1).toInt() <= 3);
    QCOMPARE(xlsxCell(cells3, 1, 3).at(3).toString(), QStringLiteral("peso"));
}

void ReportExportTest::excelEmptyQueryHasNoTitles()
{
    openMovimentos(QStringLiteral("WHERE codigo < 0"));
    const QString path = m_dir.filePath(QStringLiteral("vazia.xlsx"));
    m_form->exportar_excel(m_query.get(), path, 0);
    const QJsonObject book = readXlsx(path);
    // With no record this writer leaves the sheet quite empty, while exportar_excel2 still writes
    // the titles; it reports success all the same.
    QCOMPARE(xlsxCells(book, book.value("sheets").toArray().first().toString()).size(), 0);
    QCOMPARE((*m_messages)->last().message.text, kSucesso);
}

void ReportExportTest::overwriteQuestion_data()
{
    // The writer's name also serves as the file's extension, so the excel rows write to
    // "existente.excel" and the pdf rows to "existente.pdf".
    QTest::addColumn<QString>("writer");
    // The button travels as an int and is cast back in the test, which spares registering the enum
    // with Qt's meta types.
    QTest::addColumn<int>("answer");
    QTest::newRow("excel, no") << "excel" << int(ui::MsgButton::No);
    QTest::newRow("excel, yes") << "excel" << int(ui::MsgButton::Yes);
    QTest::newRow("pdf, no") << "pdf" << int(ui::MsgButton::No);
    QTest::newRow("pdf, yes") << "pdf" << int(ui::MsgButton::Yes);
}

void ReportExportTest::overwriteQuestion()
{
    QFETCH(QString, writer);
    QFETCH(int, answer);
    const QString path = m_dir.filePath(QStringLiteral("existente.") + writer);
    // Written anew for each data row, because a row answered with Yes has replaced the content.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    openMovimentos();
    // The pipeline is declared before the report that points to it, so the report is destroyed
    // first. Both are set up for the excel rows too, which do not use them.
    report::DataPipeline pipeline(QStringLiteral("ppMovimento"), *m_query);
    report::Report r;
    r.setDataPipeline(&pipeline);
    (*m_messages)->answerNext(ui::MsgButton(answer));
    if (writer == QLatin1String("excel"))
        m_form->exportar_excel(m_query.get(), path, 0);
    else
        m_form->exportar_pdf(&r, path);

    const ui::Message &asked = (*m_messages)->shown().at(0).message;
    QCOMPARE(asked.icon, ui::MsgIcon::Warning);
    QCOMPARE(asked.text, kSobrescrever);
    // Compared as a whole set: a third button, such as Cancel, would fail here.
    QCOMPARE(asked.buttons, ui::MsgButtons(ui::MsgButton::Yes | ui::MsgButton::No));
    if (ui::MsgButton(answer) == ui::MsgButton::No) {
        QCOMPARE((*m_messages)->count(), 1);   // nothing more is said
        QCOMPARE(contents(path), QByteArray("kept"));
    } else {
        // After Yes the question is followed by the success box, so the export has really run.
        QCOMPARE((*m_messages)->count(), 2);
        QCOMPARE((*m_messages)->last().message.text, kSucesso);
        QVERIFY(contents(path) != QByteArray("kept"));
    }
}

void ReportExportTest::officeAddress_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("address");
    // Backslashes become slashes, and a path starting with a drive letter gets a third slash after
    // "file:".
    QTest::newRow("backslashes") << "C:\\Relatorios\\Auditoria.xlsx" << "file:///C:/Relatorios/Auditoria.xlsx";
    QTest::newRow("absolute path") << "/home/ana/auditoria.xlsx" << "file:///home/ana/auditoria.xlsx";
    // Characters outside ASCII are percent-encoded from their UTF-8 bytes: "ó" is C3 B3 and
    // becomes %C3%B3, and a blank becomes %20.
    QTest::newRow("blanks and accents") << "/tmp/Relatório de março.xlsx"
                                        << "file:///tmp/Relat%C3%B3rio%20de%20mar%C3%A7o.xlsx";
    // Left as it is, "#" would start a fragment and the address would name the file "/tmp/a".
    QTest::newRow("hash") << "/tmp/a#1.xlsx" << "file:///tmp/a%231.xlsx";
}

void ReportExportTest::officeAddress()
{
    QFETCH(QString, file);
    QFETCH(QString, address);
    QCOMPARE(TF_Print_Form5::enderecoOpenOffice(file), address);
}

void ReportExportTest::pdfPrintsTheReportIntoTheFile()
{
    openMovimentos();
    report::DataPipeline pipeline(QStringLiteral("ppMovimento"), *m_query);
    report::Report r;
    r.setDataPipeline(&pipeline);
    // add() returns a reference to an element that lives in the band, so title and produto are
    // usable for as long as the report exists.
    auto &title = r.addBand(report::BandKind::Header, QStringLiteral("ppHeaderBand1"), 12)
                      .add<report::Label>(QStringLiteral("ppTitulo"));
    title.setText(QStringLiteral("Movimentos exportados"));
    title.setGeometry(0, 2, 120, 6);
    r.detail().setHeight(5);
    auto &produto = r.detail().add<report::DBText>(QStringLiteral("ppDBTextProduto"));
    produto.setField(QStringLiteral("produto"));
    produto.setGeometry(0, 0.5, 60, 4);
    // Switched on so that the last check of this test can tell that the export switched it off.
    r.setShowPrintDialog(true);

    const QString path = m_dir.filePath(QStringLiteral("relatorio.pdf"));
    m_form->exportar_pdf(&r, path);
    // The file is new, so the success box comes without an overwrite question.
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.text, kSucesso);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Movimentos exportados")), qPrintable(text));
    // Names from the first and the last record: the detail band was printed through to the end of
    // the data.
    QVERIFY(text.contains(QStringLiteral("Picanha")) && text.contains(QStringLiteral("Costela")));
    // The report keeps the device settings of the export.
    QCOMPARE(r.deviceType(), report::DeviceType::PdfFile);
    QCOMPARE(r.textFileName(), path);
    QVERIFY(!r.showPrintDialog());
}

// The three exports of the same rows carry the same fingerprint, that of the rows
// written as CSV lines (worked out here by hand); the text-reading writer's of the
// columns it writes.
void ReportExportTest::everyExportCarriesTheFingerprint()
{
    // The filter goes in as a parameter, not as text in the SQL, because the "Filtros" property is
    // expected to show parameter names and values.
    m_query->setSql(QStringLiteral("SELECT codigo, produto, peso, data, momento, documento, observacao FROM movimento"
                                   " WHERE codigo >= :codigo ORDER BY codigo"));
    // Leaves the records 2 and 3, one full of nulls and one with a timestamp at midnight.
    m_query->paramByName(QStringLiteral("codigo")).setAsInteger(2);
    m_query->open();
    const auto sha = [](const char *lines) {
        return QString::fromLatin1(QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex());
    };
    // One line per record, without a title line and with a line break after the last one. A null
    // leaves nothing between its commas, so the four nulls of record 2 give five commas in a row.
    // The timestamp of record 3 is at midnight and is written as the date alone.
    const QString all = sha("2,Fraldinha,,,,,lote A\n"
                            "3,Costela,-88.25,2024-02-29,2024-02-29,NF-77,um texto bem mais comprido que a coluna\n");
    // The property names the folder of the database file, not "export.db" itself.
    const QString database = QStringLiteral("SQLite ") + QFileInfo(m_dir.path()).absoluteFilePath();

    (*m_messages)->answerNext(ui::MsgButton::No);
    const QString excel2 = m_dir.filePath(QStringLiteral("fp2.xlsx"));
    // The three exports share one open query without reopening it. Each leaves the cursor at the
    // end, so the next has to go back to the first record by itself; otherwise its row count would
    // not be 2.
    m_form->exportar_excel2(m_query.get(), excel2);
    const QString excel = m_dir.filePath(QStringLiteral("fp.xlsx"));
    m_form->exportar_excel(m_query.get(), excel, 0);
    const QString twoColumns = m_dir.filePath(QStringLiteral("fp-2.xlsx"));
    m_form->exportar_excel(m_query.get(), twoColumns, 2);
    for (const QString &path : {excel2, excel, twoColumns}) {
        const QJsonObject book = readXlsx(path);
        const QJsonObject custom = book.value("custom").toObject();
        // With two columns the hash covers codigo and produto alone, so it differs from that of
        // the full rows.
        QCOMPARE(custom.value("SHA-256 das linhas").toString(),
                 path == twoColumns ? sha("2,Fraldinha\n3,Costela\n") : all);
        QCOMPARE(custom.value("Linhas").toString(), QStringLiteral("2"));
        QCOMPARE(custom.value("Filtros").toString(), QStringLiteral("codigo=2"));
        QCOMPARE(custom.value("Banco de dados").toString(), database);
        // The time of the export changes with each run, so it is just required to parse as an ISO
        // date and time.
        QVERIFY(QDateTime::fromString(custom.value("Gerado em").toString(), Qt::ISODate).isValid());
        // The fingerprint is written twice: as a custom property and, with its label, in the
        // workbook's comments.
        QVERIFY2(book.value("properties").toObject().value("description").toString().contains(
                     QStringLiteral("SHA-256 das linhas: ") + custom.value("SHA-256 das linhas").toString()),
                 qPrintable(path));
    }

    report::DataPipeline pipeline(QStringLiteral("ppMovimento"), *m_query);
    report::Report r;
    r.setDataPipeline(&pipeline);
    r.detail().setHeight(5);
    auto &produto = r.detail().add<report::DBText>(QStringLiteral("ppDBTextProduto"));
    produto.setField(QStringLiteral("produto"));
    produto.setGeometry(0, 0.5, 60, 4);
    const QString pdf = m_dir.filePath(QStringLiteral("fp.pdf"));
    m_form->exportar_pdf(&r, pdf);
    // The property names in the PDF are those of the workbook without blanks and hyphens. The page
    // prints produto alone, yet the fingerprint is that of all seven fields of the query.
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("SHA256daslinhas")), all);
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Linhas")), QStringLiteral("2"));
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Filtros")), QStringLiteral("codigo=2"));
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Bancodedados")), database);
    // Reading the rows first leaves every row for the pages, and the report its own properties.
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Fraldinha")) && text.contains(QStringLiteral("Costela")), qPrintable(text));
    QVERIFY(r.documentProperties().isEmpty());

    // A filter text longer than a custom property may hold (255 characters) is cut there;
    // the comments keep it whole and the export succeeds.
    m_query->setSql(QStringLiteral("SELECT codigo FROM movimento WHERE produto <> :produto ORDER BY codigo"));
    // "produto=" has 8 characters, so the whole filter text has 308 and the custom property keeps
    // the name and 247 of the 300 x's.
    const QString longText(300, QLatin1Char('x'));
    m_query->paramByName(QStringLiteral("produto")).setAsString(longText);
    m_query->open();
    (*m_messages)->answerNext(ui::MsgButton::No);
    const QString longFilter = m_dir.filePath(QStringLiteral("fp-longo.xlsx"));
    m_form->exportar_excel2(m_query.get(), longFilter);
    QCOMPARE((*m_messages)->last().message.title, kConcluido);
    const QJsonObject longBook = readXlsx(longFilter);
    QCOMPARE(longBook.value("custom").toObject().value("Filtros").toString(),
             (QStringLiteral("produto=") + longText).left(255));
    // The line break right after the text makes sure that all 300 characters are there and that
    // the entry ends with them.
    QVERIFY(longBook.value("properties").toObject().value("description").toString().contains(
        QStringLiteral("Filtros: produto=") + longText + QLatin1Char('\n')));
    // No produto equals the long text, so all three records remain.
    QCOMPARE(longBook.value("custom").toObject().value("Linhas").toString(), QStringLiteral("3"));

    // A report without data says so: no rows.
    report::Report empty;
    // This report has no pipeline, so the export must do without a query behind it.
    const QString emptyPdf = m_dir.filePath(QStringLiteral("fp-vazio.pdf"));
    m_form->exportar_pdf(&empty, emptyPdf);
    QCOMPARE(testsupport::pdfProperty(emptyPdf, QStringLiteral("Linhas")), QStringLiteral("0"));
    QCOMPARE(testsupport::pdfProperty(emptyPdf, QStringLiteral("SHA256daslinhas")), sha(""));
}

void ReportExportTest::exportWindowLayout()
{
    auto *w = m_app->createForm<TF_RelatorioExportar>();
    // Creating the export window also creates a hidden report form, and the global pointer moves
    // to it even though the fixture's own form is still alive.
    QCOMPARE(F_Print_Form5, w->exportador());
    QVERIFY(w->exportador() && !w->exportador()->isVisible());
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("Exportar"));
    QCOMPARE(w->B_Localiza->text(), QStringLiteral("&Salvar"));
    QCOMPARE(w->B_Localiza->toolTip(), QStringLiteral("Salvar"));
    QVERIFY(w->B_Localiza->isVisible() && w->B_Sair->isVisible());
    // Buttons that exist on the window but must not show in this one.
    QVERIFY(!w->b_detalhe->isVisible() && !w->b_imprime->isVisible() && !w->b_grafico->isVisible());
    QCOMPARE(w->cxComboFormaExportar->count(), 2);
    // The order of the entries matters: the save step goes by the index, 0 for Excel and 1 for
    // PDF.
    QCOMPARE(w->cxComboFormaExportar->itemText(0), QStringLiteral("Excel"));
    QCOMPARE(w->cxComboFormaExportar->itemText(1), QStringLiteral("PDF"));
    QCOMPARE(w->cxComboFormaExportar->currentIndex(), 0);
    QCOMPARE(w->cxComboFormaExportar->width(), 219);
    QCOMPARE(w->caminho->width(), 331);
    QCOMPARE(w->caminho->text(), QString());
    QCOMPARE(w->b_arquivo->size(), QSize(20, 22));
    QCOMPARE(w->Label1->text(), QStringLiteral("Formato"));
    QCOMPARE(w->Label11->text(), QStringLiteral("Caminho"));
    QVERIFY(w->Label1->geometry().right() < w->cxComboFormaExportar->geometry().left());
    QVERIFY(w->caminho->geometry().right() < w->b_arquivo->geometry().left());
    QCOMPARE(w->SaveDialog1->defaultExt(), QStringLiteral("xlsx"));
    // Optional: with this variable set, a picture of the window is saved into the folder it names.
    // The result is not checked and the test does not depend on it.
    const QByteArray grabDir = qgetenv("AUDITORIA_GRAB_DIR");
    if (!grabDir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(grabDir));
        w->grab().save(QString::fromLocal8Bit(grabDir) + QStringLiteral("/F_RelatorioExportar.png"));
    }
    // A QPointer turns null when its object is deleted. No events are processed between release()
    // and the check, so the form must be gone by the time release() returns.
    QPointer<TF_Print_Form5> hidden = w->exportador();
    w->release();
    QVERIFY(hidden.isNull());   // the hidden instance goes with the window
    // The global pointer is cleared with the hidden form and is not set back to the fixture's
    // form.
    QCOMPARE(F_Print_Form5, static_cast<TF_Print_Form5 *>(nullptr));
}

void ReportExportTest::exportWindowSaveStep_data()
{
    // Index in the format list: 0 for Excel, 1 for PDF.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // The Excel path is used exactly as typed, without adding an extension.
    QTest::newRow("excel, as typed") << 0 << "planilha" << "planilha";
    QTest::newRow("excel, with extension") << 0 << "planilha.xlsx" << "planilha.xlsx";
    QTest::newRow("pdf") << 1 << "relatorio" << "relatorio.pdf";
    // For PDF ".pdf" is appended whatever the path ends with, hence the doubled extension.
    QTest::newRow("pdf, already .pdf") << 1 << "relatorio.pdf" << "relatorio.pdf.pdf";
    // The save dialog's default extension is xlsx in both formats, so a path chosen there reaches
    // the PDF export in this form.
    QTest::newRow("pdf, from the save dialog") << 1 << "escolhido.xlsx" << "escolhido.xlsx.pdf";
}

void ReportExportTest::exportWindowSaveStep()
{
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    openMovimentos();
    report::DataPipeline pipeline(QStringLiteral("ppMovimento"), *m_query);
    report::Report r;
    r.setDataPipeline(&pipeline);
    // A folder of its own for each data row, so that the listing below shows what this one export
    // wrote.
    QTemporaryDir dir;
    auto *w = m_app->createForm<TF_RelatorioExportar>();
    // The query and the report are set by hand here; on the normal way in, exportar_relatorio
    // fills them.
    w->Q_Registro = m_query.get();
    w->ppRelatorio = &r;
    w->show();
    w->cxComboFormaExportar->setCurrentIndex(format);
    w->caminho->setText(dir.filePath(typed));
    (*m_messages)->answerNext(ui::MsgButton::No);
    w->B_Localiza->Click();
    QVERIFY2(QFile::exists(dir.filePath(written)), qPrintable(QDir(dir.path()).entryList().join(',')));
    // Exactly one file: nothing was also written under the name as typed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(w->isVisible());   // the window stays open for another export
    if (format == 0)
        QCOMPARE(readXlsx(dir.filePath(written)).value("sheets").toArray().first().toString(),
                 QStringLiteral("Relatório"));
    else
        QVERIFY(contents(dir.filePath(written)).startsWith("%PDF"));
    // The window holds plain pointers to the query and to the local report, so it is released
    // before the report is destroyed.
    w->release();
}

void ReportExportTest::exportWindowEmptyPath()
{
    auto *w = m_app->createForm<TF_RelatorioExportar>();
    w->show();
    w->activateWindow();
    // The focus starts on another control, so that its move to the path field can be seen.
    w->cxComboFormaExportar->setFocus();
    // Neither a query nor a report has been set: the empty path has to be noticed before either is
    // needed.
    w->B_Localiza->Click();
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Information);
    QCOMPARE((*m_messages)->last().message.text,
             QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
    // Retried while events are processed, because a change of focus may take effect only after the
    // click has returned.
    QTRY_COMPARE(w->activeControl(), static_cast<QWidget *>(w->caminho));
    // A path of blanks is not empty: it goes to the export as it is.
    QTemporaryDir dir;
    // The blanks form a relative path that is resolved against the current folder, so the test
    // moves into its temporary one.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Restores the folder also when a check returns early. It is declared after dir and therefore
    // runs before the temporary folder is removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    w->caminho->setText(QStringLiteral("   "));
    openMovimentos();
    w->Q_Registro = m_query.get();
    (*m_messages)->clear();
    (*m_messages)->answerNext(ui::MsgButton::No);
    w->B_Localiza->Click();
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.title, kConcluido);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("   "))));
    w->release();
}

void ReportExportTest::exportWindowSaveDialog()
{
    auto *w = m_app->createForm<TF_RelatorioExportar>();
    w->show();
    // PDF is chosen on purpose: the dialog adds xlsx even then.
    w->cxComboFormaExportar->setCurrentIndex(1);
    QString answer = QStringLiteral("/tmp/escolhido");
    // Stands in for the real dialog and returns the current value of answer. The variable is
    // captured by reference, so changing it below changes the next result; an empty path means
    // cancelled.
    ui::SaveDialog::setRunner([&](ui::SaveDialog &, QWidget *) { return answer; });
    w->b_arquivo->Click();
    QCOMPARE(w->caminho->text(), QStringLiteral("/tmp/escolhido.xlsx"));   // the default extension
    answer.clear();   // cancelled: the path stays
    w->b_arquivo->Click();
    QCOMPARE(w->caminho->text(), QStringLiteral("/tmp/escolhido.xlsx"));
    w->release();
}

void ReportExportTest::exportarRelatorioShowsAndReleasesTheWindow()
{
    openMovimentos();
    report::Report r;
    bool seen = false;
    QTimer poll;   // creating the window lets pending events run: wait until it is shown
    poll.setInterval(10);
    // exportar_relatorio does not return until the window is closed, so the window has to be
    // examined from a timer while that call is running.
    connect(&poll, &QTimer::timeout, this, [&] {
        // The global pointer is null until the window has been created, and the window may exist
        // for a while before it is visible; until then the timer simply tries again.
        if (!F_RelatorioExportar || !F_RelatorioExportar->isVisible())
            return;
        // Stopped before the click, so that events handled while the window closes can't run this
        // block again.
        poll.stop();
        // Collected in a flag because a QCOMPARE in here would return from the lambda alone and
        // leave the window open.
        seen = F_RelatorioExportar->isVisible() && F_RelatorioExportar->Q_Registro == m_query.get() &&
               F_RelatorioExportar->ppRelatorio == &r && F_RelatorioExportar->NumeroTotalColunas == 4 &&
               F_RelatorioExportar->cxComboFormaExportar->currentIndex() == 0 &&
               F_RelatorioExportar->caminho->text().isEmpty();
        // Clicked whatever the result was, so a wrong value fails the check on seen and does not
        // leave the test waiting.
        F_RelatorioExportar->B_Sair->Click();
    });
    // Must run before the call below, which blocks until the timer has closed the window.
    poll.start();
    m_form->exportar_relatorio(m_query.get(), &r, 4);
    QVERIFY(seen);
    // Once the call is back, both global pointers are cleared: the window and its hidden report
    // form are gone.
    QCOMPARE(F_RelatorioExportar, static_cast<TF_RelatorioExportar *>(nullptr));
    QCOMPARE(F_Print_Form5, static_cast<TF_Print_Form5 *>(nullptr));
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(ReportExportTest)
#include "tst_report_export.moc"
