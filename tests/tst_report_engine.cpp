// The banded report engine: formats, page layout (groups, keep-together, page breaks,
// page numbers, stretching memos, events), the devices (PDF file, printer, viewer) and
// the data pipeline over real SQLite queries.
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "report/DataPipeline.h"
#include "report/DisplayFormat.h"
#include "report/Error.h"
#include "report/KeptRows.h"
#include "report/PageStore.h"
#include "report/PageText.h"
#include "report/PdfDevice.h"
#include "report/PdfWriter.h"
#include "report/PrinterDevice.h"
#include "report/Report.h"
#include "report/TextDump.h"
#include "report/TextMetrics.h"
#include "report/Units.h"
#include "report/Viewer.h"
#include <QImage>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>
#include <thread>
#include <QBuffer>
#include <QRegularExpression>

using namespace report;

namespace {

// Collects the generated pages.
class PageCollector : public PageSink {
public:
    // Each page is moved in, so the sink owns it and it outlives the generation. Tests can then
    // look at the pages after the report object has gone on to something else.
    void page(Page &&p) override { pages.push_back(std::move(p)); }
    std::vector<Page> pages;
};

// One hit of findText. The page is the number the page itself carries, which starts at 1, while
// the rectangle is measured from the paper's corner, margins included: an element designed at 0 mm
// on a page with a 10 mm margin is found at 10.
struct Found {
    int page = 0;
    QRectF rect;   // mm
};

// Every text run with exactly `text`, in page order.
QList<Found> findText(const std::vector<Page> &pages, const QString &text)
{
    // The comparison is for the whole text, not a part of it. That is what lets a search for "1"
    // find the page number without also hitting "1,00" or "P1". An empty list means the text was
    // not printed, so callers check the size before they trust first().
    QList<Found> found;
    for (const Page &p : pages)
        for (const Primitive &item : p.items)
            if (const auto *t = std::get_if<TextRun>(&item); t && t->text == text)
                found << Found{p.number,
                               QRectF(unitsToMm(t->rect.x()), unitsToMm(t->rect.y()),
                                      unitsToMm(t->rect.width()), unitsToMm(t->rect.height()))};
    return found;
}

// Texts of the runs whose left edge is at `leftMm` (within 0.05 mm), in page order.
QStringList columnTexts(const std::vector<Page> &pages, double leftMm)
{
    // The edge asked for includes the page's left margin: with the 10 mm of ListReport, the
    // product column designed at 0 is found at 10 and the group footer's figure designed at 100 is
    // found at 110. The tolerance absorbs the conversion from units to millimetres.
    QStringList texts;
    for (const Page &p : pages)
        for (const Primitive &item : p.items)
            if (const auto *t = std::get_if<TextRun>(&item); t && std::abs(unitsToMm(t->rect.x()) - leftMm) < 0.05)
                texts << t->text;
    return texts;
}

// Runs a whole generation and hands over its pages. An exception thrown by the report or by a
// handler passes through to the test, and the pages collected up to then are lost with the sink.
std::vector<Page> generate(Report &r)
{
    PageCollector c;
    r.generate(c);
    // The move is written out because a member of a local object is not moved by itself on return;
    // without it the whole vector of pages would be copied.
    return std::move(c.pages);
}

// Runs an outside tool and returns what it printed. A failure does not throw: it comes back as a
// "<... failed: ...>" text, so the test that searches the output for its own words fails and,
// where it prints the output, shows why.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started, so a tool that is not
    // installed ends here as well as one that runs over 60 seconds or exits with a code other than
    // 0.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives -1 when pdfinfo fails or prints no page count. No test expects that number, so a broken
// file cannot pass for one with the right pages.
int pdfPageCount(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A movement table in a real SQLite file, read through the database layer.
class MovementData {
public:
    // One record to insert. The tests name products, amounts and texts so that each printed string
    // can be traced back to the row it came from.
    struct Row {
        QString product;
        int show;          // 1 on a product's first row, then 2, 3...
        double amount;
        QString text;
    };

    // Builds the file, the table and the rows, and leaves the query already open. The members are
    // constructed in the order query, folder, database, so the query exists before the database
    // object; only the alias joins them, and the driver and the file name have to be set here
    // before the first statement runs.
    explicit MovementData(const QList<Row> &rows)
    {
        m_database.setDriver(QStringLiteral("SQLITE"));
        m_database.setParams({QStringLiteral("SERVER NAME=") + m_dir.filePath(QStringLiteral("report.db"))});
        // SQLite numbers an integer primary key by itself when the insert leaves it out, in rising
        // order here. That makes seq the insertion order, which the select further down sorts by.
        exec(QStringLiteral("create table movimento (seq integer primary key, codigo_produto text, "
                            "exibir_produto integer, valor real, descricao text)"));
        // One prepared statement serves all the rows; only its parameters change between one
        // execSQL() and the next.
        db::Query insert(kAlias);
        insert.setSql(QStringLiteral("insert into movimento (codigo_produto, exibir_produto, valor, descricao) "
                                     "values (:produto, :exibir, :valor, :descricao)"));
        // Without a transaction of its own SQLite would commit each insert separately, which makes
        // the tests with more than a thousand rows far slower.
        exec(QStringLiteral("begin"));
        for (const Row &r : rows) {
            insert.paramByName(QStringLiteral("produto")).setAsString(r.product);
            insert.paramByName(QStringLiteral("exibir")).setAsInteger(r.show);
            insert.paramByName(QStringLiteral("valor")).setAsFloat(r.amount);
            insert.paramByName(QStringLiteral("descricao")).setAsString(r.text);
            insert.execSQL();
        }
        exec(QStringLiteral("commit"));
        // A group breaks when its field changes from one row to the next, so the rows of a product
        // have to come out next to each other, in the order the test listed them. The column names
        // are in lower case while some elements ask for them in upper case: both spellings have to
        // find the field.
        query.setSql(QStringLiteral("select codigo_produto, exibir_produto, valor, descricao from movimento order by seq"));
        // Set before open(). A forward-only result cannot be rewound, so a second pass or a second
        // generation has to run the statement again, which is the harder case for the pipeline.
        query.setForwardOnly(true);
        query.open();
    }

    // Products "P<i>" with `perGroup` rows each.
    static QList<Row> groups(int groupCount, int perGroup)
    {
        // The amount tells the row: group g, row i is worth g × 100 + i, so row 30 of P2 is 230
        // and its text is "linha 2.30". Amounts stay unique up to 100 rows a group; beyond that a
        // group would run into the figures of the next one.
        QList<Row> rows;
        for (int g = 1; g <= groupCount; ++g)
            for (int i = 1; i <= perGroup; ++i)
                rows << Row{QStringLiteral("P%1").arg(g), i, g * 100.0 + i, QStringLiteral("linha %1.%2").arg(g).arg(i)};
        return rows;
    }

    // All instances share this alias, and each test here keeps a single MovementData alive.
    static inline const QString kAlias = QStringLiteral("RelatorioTeste");
    // Public because the pipeline reads it directly, and some tests close it, change its SQL or
    // check its state after a generation.
    db::Query query{kAlias};

private:
    // For statements that return no rows; each call uses a query of its own, so the public one is
    // left alone.
    void exec(const QString &sql)
    {
        db::Query q(kAlias);
        q.setSql(sql);
        q.execSQL();
    }
    // Declared before the database object, so it is destroyed after it: the folder with the SQLite
    // file is removed only once that object is gone.
    QTemporaryDir m_dir;
    db::Database m_database{kAlias};
};

// A4 portrait, 10 mm margins: 277 mm of printable height. Header 20 mm, footer 10 mm,
// detail 5 mm: 247 mm of body, 49 rows a page.
struct ListReport {
    // The list most tests start from: a title in the header, a product and an amount on each row,
    // the page number in the footer. The bands and elements have names because the tests look them
    // up later to change them. The query is used by reference and must outlive this object.
    explicit ListReport(db::Query &query) : pipeline(QStringLiteral("ppMovimento"), query)
    {
        r.pageSetup().margins = QMarginsF(10, 10, 10, 10);
        r.setDataPipeline(&pipeline);

        Band &header = r.addBand(BandKind::Header, QStringLiteral("ppHeaderBand1"), 20);
        auto &title = header.add<Label>(QStringLiteral("ppTitulo"));
        title.setText(QStringLiteral("Relatório de teste"));
        title.setGeometry(0, 2, 100, 6);
        title.setFont(QStringLiteral("Arial"), 14, true);

        Band &detail = r.detail();
        detail.setName(QStringLiteral("ppDetailBand1"));
        detail.setHeight(5);
        auto &product = detail.add<DBText>(QStringLiteral("ppDBTextProduto"));
        product.setField(QStringLiteral("CODIGO_PRODUTO"));
        // The 0.5 mm here is the offset seen in the expected positions: the text of the first row
        // on a page is at 10 + 20 + 0.5 = 30.5 mm, and each further row is 5 mm lower.
        product.setGeometry(0, 0.5, 20, 4);
        auto &amount = detail.add<DBText>(QStringLiteral("ppDBTextValor"));
        amount.setField(QStringLiteral("valor"));
        // Two sections, the second one for negative values, which brings its own minus sign.
        amount.setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
        amount.setAlignment(Qt::AlignRight);
        // The right edge is at 40 + 30 = 70 mm, which is 80 mm on the page. With right alignment
        // this is the edge that the tests can rely on, whatever the length of the figure.
        amount.setGeometry(40, 0.5, 30, 4);

        Band &footer = r.addBand(BandKind::Footer, QStringLiteral("ppFooterBand1"), 10);
        auto &pageNo = footer.add<SystemVariable>(QStringLiteral("ppPagina"));
        pageNo.setType(SystemVariable::Type::PageNumber);
        pageNo.setGeometry(150, 2, 20, 4);
        pageNo.setAlignment(Qt::AlignRight);
    }

    // Groups the rows by product and returns the group, so that a test can chain its own settings.
    // The footer's height is the caller's, and with 5 mm it takes the room of one more row, which
    // the page counts in the tests depend on.
    Group &addProductGroup(double footerHeight)
    {
        Group &g = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("codigo_produto"));
        g.footer().setHeight(footerHeight);
        // Despite its name this element adds nothing up: it is a plain field, and prints the
        // amount of the last row of the group. Rows of 1, 2 and 3 give a footer of 3,00. At 100 mm
        // it stands clear of the amount column, so the tests can tell the two by their left edge.
        auto &total = g.footer().add<DBText>(QStringLiteral("ppDBTextTotal"));
        total.setField(QStringLiteral("valor"));
        total.setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
        total.setGeometry(100, 0.5, 30, 4);
        return g;
    }

    // The report keeps a pointer to the pipeline, so the pipeline is declared first and is
    // destroyed last.
    DataPipeline pipeline;
    Report r{QStringLiteral("ppReport1")};
};

// Changes the separators of the module's shared format settings for as long as it lives. Those
// settings belong to the whole process, so leaving a test early, by a failed check or an
// exception, must still put them back: the destructor does it.
class FormatSeparators {
public:
    // The full settings are copied before anything is changed. Create the object before
    // generating, since the figures are formatted during the generation.
    FormatSeparators(QChar decimal, QChar thousands) : m_saved(db::FormatSettings::module())
    {
        db::FormatSettings::module().decimalSeparator = decimal;
        db::FormatSettings::module().thousandSeparator = thousands;
    }
    // Puts back the whole structure, not just the two separators, so other settings changed
    // meanwhile are undone as well.
    ~FormatSeparators() { db::FormatSettings::module() = m_saved; }

private:
    db::FormatSettings m_saved;
};


// A small file system (tmpfs, 256 KB) filled to its last block, mounted over a
// temporary folder while it lives. Needs root; mounted() says whether it could.
class FullDisk {
public:
    FullDisk()
    {
        // The test for root comes first and short-circuits, so an ordinary user never reaches
        // mount(). The file system goes over the temporary folder itself, which keeps the path the
        // same before and after.
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                                                "size=256k") == 0;
        if (!m_mounted)
            return;
        QFile filler(m_dir.filePath(QStringLiteral("enchimento")));
        // Unbuffered, so each block goes straight to the file system and its refusal shows in the
        // write that caused it instead of at a later flush.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        // The loop has no body because the condition does the work: it writes blocks of 4096 bytes
        // until one is not taken in full, which is the moment the disk is full.
        while (filler.write(block) == block.size()) {
        }
    }
    // The destructor's body runs before the members are destroyed, so the file system is unmounted
    // first and QTemporaryDir then removes an ordinary folder. A mount that did not succeed is not
    // undone.
    ~FullDisk()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_dir.path()).constData());
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

// QtTest runs each private slot as a test, in the order they are declared, and calls the slot of
// the same name ending in _data beforehand to get its rows. Each test builds its own data and
// report, so none depends on an earlier one; the state they do share (format settings,
// environment, print choice) is put back by guards.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void numberFormat_data();
    void numberFormat();
    void dateFormat_data();
    void dateFormat();
    void numbersPrintWithLocaleSeparators();
    void groupFootersPrintAtBreaksWithLastRow();
    void keepTogetherMovesGroupToNextPage_data();
    void keepTogetherMovesGroupToNextPage();
    void pageBreaksAndPageNumbers();
    void pageSummaryClosesEveryPage();
    void titleAndGroupsOnNewPages();
    void beforePrintHidesElementsAndBands();
    void reportBeforePrintRunsOncePerGeneration();
    void stretchingMemoGrowsBand();
    void bandTallerThanPageContinuesOnNextPage();
    void textThatDoesNotFit();
    void emptyDataGivesOnePage();
    void forwardOnlyQueryIsReadAgainForEachGeneration();
    void unknownFieldIsReported();
    void textDumpFormat();
    void pdfFileHoldsTextsAndPageNumbers();
    void pdfShapesAndImagesRender();
    void pdfBookmarksFollowGroupsAndPages_data();
    void pdfBookmarksFollowGroupsAndPages();
    void pdfFileIsReplacedOnlyWhenComplete();
    void pdfSameBytesWithEncodingThreads_data();
    void pdfSameBytesWithEncodingThreads();
    void readAheadGivesTheQueryRows();
    void printerPrintsChosenPageRange();
    void failedPrintLeavesNoFile();
    void printToAFullDisk();
    void keptRowsInAFullTemporaryFolder();
    void printDialogOffersFileWhenAllowed_data();
    void printDialogOffersFileWhenAllowed();
    void pageStoreGivesBackEqualPages();
    void viewerNavigatesAndZooms();
    void pageNumbersPrintWholeBeyondTheirBox();
    void wideNumbersShrinkToFitTheirBox();
    void footerKeepsItsLastRow_data();
    void footerKeepsItsLastRow();
    void groupOutlineEntriesTakeTheirText();
    void groupThatPrintsNothingHasNoOutlineEntry();
    void memoLinesBreakAsQtBreaksThem_data();
    void memoLinesBreakAsQtBreaksThem();
    void textIndexCountsEveryHit_data();
    void textIndexCountsEveryHit();
    void viewerFindsHitsAcrossPages();
    void printDialogProposesTheReportFileAndKeepsTheChoice();
    void proposedPrintFile();
};

void TestReportEngine::numberFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("separators");   // decimal, thousands
    QTest::addColumn<QString>("expected");

    // The format most fields use: thousands grouped, at least one digit before the decimal
    // separator, two after it, and a second section for negative values.
    const QString money = QStringLiteral("#,0.00;-#,0.00");
    QTest::newRow("positive") << 1234.5 << money << ",." << "1.234,50";
    QTest::newRow("negative") << -1234.5 << money << ",." << "-1.234,50";
    QTest::newRow("millions") << 1234567.891 << money << ",." << "1.234.567,89";
    QTest::newRow("zero") << 0.0 << money << ",." << "0,00";
    QTest::newRow("small") << 0.07 << money << ",." << "0,07";
    // The value is rounded before its sign is decided: -0.004 becomes 0,00, and a "-0,00" must not
    // appear.
    QTest::newRow("negative rounding to zero") << -0.004 << money << ",." << "0,00";
    // A double holds 1.005 as slightly less than that, so rounding the binary value would give
    // 1,00. The expected 1,01 fixes that a half in the written digits goes up.
    QTest::newRow("half away from zero") << 1.005 << money << ",." << "1,01";
    QTest::newRow("negative half") << -2.345 << money << ",." << "-2,35";
    // The carry runs through all the digits and adds one in front: 999.995 becomes 1000.00, which
    // then also needs a thousands separator that 999 did not.
    QTest::newRow("carry") << 999.995 << money << ",." << "1.000,00";
    QTest::newRow("dot locale") << -1234.5 << money << ".," << "-1,234.50";
    QTest::newRow("three decimals") << 2.5 << "0.000" << ",." << "2,500";
    // Grouping comes from the comma in the format. Without one the five digits stay together, even
    // though the settings have a thousands separator.
    QTest::newRow("no grouping") << 12345.678 << "0.00" << ",." << "12345,68";
    // A # after the point prints a digit only if there is one: 2.5 gives "2,5". For the whole
    // number in the next row the decimal separator goes too, so the result is "3" and not "3,".
    QTest::newRow("optional decimals") << 2.5 << "#,0.##" << ",." << "2,5";
    QTest::newRow("optional decimals whole") << 3.0 << "#,0.##" << ",." << "3";
    // With # in place of 0 before the point, a value below one prints no zero in front.
    QTest::newRow("no integer zero") << 0.5 << "#.00" << ",." << ",50";
    // 2.5 gives 3, not the even neighbour 2 that banker's rounding would choose.
    QTest::newRow("integer") << 2.5 << "0" << ",." << "3";
    // With a single section a negative value uses it too and gets a minus sign in front. In the
    // next row the second section supplies parentheses instead, and no minus is added to them.
    QTest::newRow("single section negative") << -7.0 << "#,0.00" << ",." << "-7,00";
    QTest::newRow("parentheses") << -5.0 << "#,0.00;(#,0.00)" << ",." << "(5,00)";
    // The third section is for zero and can be pure text: the quotes mark literal characters and
    // are not printed.
    QTest::newRow("zero section") << 0.0 << "0.00;-0.00;'zero'" << ",." << "zero";
    QTest::newRow("literals") << 10.0 << "'R$ '#,0.00' kg'" << ",." << "R$ 10,00 kg";
    QTest::newRow("leading zeros") << 7.0 << "000" << ",." << "007";
    // The decimal digits of the value decide a half, not its binary approximation.
    QTest::newRow("binary just below a half") << 0.285 << money << ",." << "0,29";
    QTest::newRow("half in the sixth decimal") << 1.2345675 << "0.000000" << ",." << "1,234568";
    // 15 significant digits is what a double holds reliably. This value uses exactly 15, so its
    // last 5 still counts and rounds ,345 up to ,35.
    QTest::newRow("fifteen digits") << 123456789012.345 << money << ",." << "123.456.789.012,35";
    // This one is written with 16 digits. Only the first 15 are taken, so 98765432109876.54 counts
    // as 98765432109876.5 and prints ,50.
    QTest::newRow("beyond fifteen digits") << 98765432109876.54 << money << ",." << "98.765.432.109.876,50";
    // A value this small is often written with an exponent; the result still has to be a plain
    // zero.
    QTest::newRow("tiny") << 1e-7 << money << ",." << "0,00";
    // The third decimal is a 4, so nothing rounds up. The 9 after it must not be rounded first,
    // which would turn 9.9949 into 9.995 and then into 10,00.
    QTest::newRow("just below a carry") << 9.9949 << money << ",." << "9,99";
}

void TestReportEngine::numberFormat()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, separators);
    QFETCH(QString, expected);
    // The settings are passed in, so this test works on its own copy and does not depend on the
    // module's separators or change them.
    db::FormatSettings settings;
    settings.decimalSeparator = separators.at(0);
    settings.thousandSeparator = separators.at(1);
    QCOMPARE(formatNumber(value, format, settings), expected);
}

void TestReportEngine::dateFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Here mm stands between day and year and means the month, and the minutes are written nn.
    // After an hour, as in the "minutes after hour" row, the same mm means minutes.
    QTest::newRow("date and time") << "dd/mm/yyyy hh:nn" << "05/03/2024 14:07";
    QTest::newRow("short") << "d/m/yy" << "5/3/24";
    QTest::newRow("minutes after hour") << "hh:mm:ss" << "14:07:09";
    QTest::newRow("quoted") << "'dia' dd" << "dia 05";
    QTest::newRow("single digits") << "yyyy h:n:s" << "2024 14:7:9";
    // The value has no milliseconds, so zzz prints three zeros instead of nothing.
    QTest::newRow("milliseconds") << "ss.zzz" << "09.000";
    QTest::newRow("upper case") << "DD/MM/YYYY" << "05/03/2024";
}

void TestReportEngine::dateFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // Day, month, hour style, minutes and seconds are chosen so that padding shows: 5, 3, 7 and 9
    // have one digit, so dd and d give different texts.
    QCOMPARE(formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), format), expected);
}

void TestReportEngine::memoLinesBreakAsQtBreaksThem_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("texts");
    // Product names as the plant writes them, and words of every length, in random
    // order and spacing (a fixed seed: the same cases every run).
    const QStringList words = {QStringLiteral("COSTELA"), QStringLiteral("BOVINA"), QStringLiteral("SERRADA"),
                               QStringLiteral("MÚSCULO"), QStringLiteral("TRASEIRO"), QStringLiteral("FRALDINHA"),
                               QStringLiteral("RESFRIADA"), QStringLiteral("12,5"), QStringLiteral("KG."),
                               QStringLiteral("Contrafilé"), QStringLiteral("AÇÃO"), QStringLiteral("W"),
                               QStringLiteral("ffff"), QStringLiteral("TAVA"), QStringLiteral("1.250,00"),
                               QStringLiteral("PEÇA-INTEIRA"), QStringLiteral("(CX)"), QStringLiteral("A/B")};
    QRandomGenerator random(2024);
    QStringList texts;
    for (int i = 0; i < 400; ++i) {
        // About one text in eight starts with two spaces, some words are followed by two instead
        // of one, and about half the texts are trimmed at the end. Spaces at the start, in the
        // middle and at the end of a line are where two ways of breaking would most easily differ.
        QString text = random.bounded(8) == 0 ? QStringLiteral("  ") : QString();
        const int count = 1 + random.bounded(9);
        for (int w = 0; w < count; ++w) {
            text += words.at(random.bounded(int(words.size())));
            text += QString(1 + (random.bounded(6) == 0 ? 1 : 0), QLatin1Char(' '));
        }
        if (random.bounded(2))
            text = text.trimmed();
        texts << text;
    }
    // Three faces with different sizes, weights and slants, since the widths that decide a break
    // belong to the font. All three get the same texts.
    QFont regular(QStringLiteral("Arial"));
    regular.setPointSizeF(6);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8);
    bold.setBold(true);
    QFont italic(QStringLiteral("Arial"));
    italic.setPointSizeF(7);
    italic.setItalic(true);
    QTest::newRow("6 pt") << regular << texts;
    QTest::newRow("8 pt bold") << bold << texts;
    QTest::newRow("7 pt italic") << italic << texts;
}

void TestReportEngine::memoLinesBreakAsQtBreaksThem()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, texts);
    // The font is first turned into the one used for layout, and the face for it is fetched once,
    // outside the loops, since all the texts share it.
    metrics::FontFace &face = metrics::fontFace(metrics::layoutFont(font));
    int multiLine = 0;
    for (const QString &text : texts) {
        // Each width is 1.37 times the one before, from 300 up to about 5100 units: ten widths, so
        // 400 texts give 4000 comparisons for each font. The narrow ones are there for words that
        // are wider than the line itself.
        for (double width = 300; width < 6000; width *= 1.37) {
            const QStringList lines = face.wrap(text, width);
            // metrics::wrapText() is the reference here and face.wrap() must return the same
            // lines, not just the same number of them.
            QCOMPARE(lines, metrics::wrapText(font, text, width));
            // Counts the cases that broke at all. Two methods that both returned the text whole
            // would agree each time, and the check after the loops is there so that this cannot
            // pass.
            multiLine += lines.size() > 1;
        }
    }
    QVERIFY(multiLine > 500);   // most cases do break
}

void TestReportEngine::numbersPrintWithLocaleSeparators()
{
    FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    // One positive, one negative and one zero amount, so that both sections of the format are used
    // on a printed page and not just in the function.
    MovementData data({{QStringLiteral("A"), 1, 1234.5, QString()}, {QStringLiteral("A"), 2, -1234.5, QString()},
                       {QStringLiteral("B"), 1, 0.0, QString()}});
    ListReport list(data.query);
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(findText(pages, QStringLiteral("1.234,50")).size(), 1);
    QCOMPARE(findText(pages, QStringLiteral("-1.234,50")).size(), 1);
    QCOMPARE(findText(pages, QStringLiteral("0,00")).size(), 1);
    // Right-aligned in a fixed box: the text box is the element's box.
    QCOMPARE(findText(pages, QStringLiteral("-1.234,50")).first().rect.right(), 10 + 70.0);
}

// A shrink-to-fit figure wider than its box (less the margin) prints inside it, at the
// largest quarter-point size that fits, on the designed baseline; one that fits keeps the
// designed size; without shrink-to-fit the figure prints whole past its box.
void TestReportEngine::wideNumbersShrinkToFitTheirBox()
{
    // The separators are part of the searched text, so they are fixed before the pages are
    // generated.
    FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    MovementData data({{QStringLiteral("A"), 1, -999999999999.99, QString()}, {QStringLiteral("B"), 1, 12.5, QString()}});
    ListReport list(data.query);
    auto &amount = static_cast<DBText &>(*list.r.detail().find(QStringLiteral("ppDBTextValor")));
    // The box becomes 12 mm wide, from 40 to 52, far too narrow for a figure of twelve digits and
    // its separators. On the page its right edge is at 62 mm.
    amount.setGeometry(40, 0.5, 12, 4);
    // The second argument is the margin kept free inside the box, in millimetres: the figure may
    // take 12 - 0.5 = 11.5 mm.
    amount.setShrinkToFit(true, 0.5);
    // The same field in a box of the same width, but without shrinking, to show what the option
    // changes. Its right edge is at 10 + 112 = 122 mm.
    auto &plain = list.r.detail().add<DBText>(QStringLiteral("ppDBTextValorInteiro"));
    plain.setField(QStringLiteral("valor"));
    plain.setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
    plain.setAlignment(Qt::AlignRight);
    plain.setGeometry(100, 0.5, 12, 4);
    const std::vector<Page> pages = generate(list.r);

    const QString wide = QStringLiteral("-999.999.999.999,99");
    // Pointers into the page's items; they stay valid because the pages are not changed
    // afterwards. Each run is picked by its text together with its right edge, since both boxes
    // print the same figure and right alignment keeps that edge whatever the size.
    const TextRun *shrunk = nullptr, *grown = nullptr, *fits = nullptr, *sameRow = nullptr;
    for (const Primitive &item : pages.at(0).items)
        if (const auto *t = std::get_if<TextRun>(&item)) {
            if (t->text == QLatin1String("A")) sameRow = t;   // the product code, same font and top
            if (t->text == wide && std::abs(unitsToMm(t->rect.right()) - (10 + 52)) < 1e-6) shrunk = t;
            if (t->text == wide && std::abs(unitsToMm(t->rect.right()) - (10 + 112)) < 1e-6) grown = t;
            if (t->text == QLatin1String("12,50") && std::abs(unitsToMm(t->rect.right()) - (10 + 52)) < 1e-6) fits = t;
        }
    // Must come before the first use of the pointers: a run that was not found is still null.
    QVERIFY(shrunk && grown && fits && sameRow);
    QCOMPARE(sameRow->font, amount.font());
    // The room is worked out in the report's units, the same that textWidth() returns.
    const double room = mmToUnits(12 - 0.5);
    QVERIFY(metrics::textWidth(shrunk->font, wide) <= room);
    QVERIFY(shrunk->font.pointSizeF() < amount.font().pointSizeF());
    // Sizes move in steps of 0.25 points, so the remainder must be zero. Quarters are exact in
    // binary, which is why the comparison can be exact.
    QCOMPARE(std::fmod(shrunk->font.pointSizeF(), 0.25), 0.0);
    // One step up must no longer fit. Together with the check that the chosen size does, this
    // proves that it is the largest one and not just a small enough one.
    QFont larger = shrunk->font;
    larger.setPointSizeF(shrunk->font.pointSizeF() + 0.25);
    QVERIFY(metrics::textWidth(larger, wide) > room);
    // The same baseline as the designed size.
    QVERIFY(std::abs(shrunk->rect.top() + metrics::fontFace(shrunk->font).ascent() -
                     (sameRow->rect.top() + metrics::fontFace(sameRow->font).ascent())) < 1e-6);
    // The short figure fits as designed and has to keep its size, so shrinking is decided for each
    // value and not for the column.
    QCOMPARE(fits->font.pointSizeF(), amount.font().pointSizeF());
    // Without shrink-to-fit: whole, at the designed size, wider than its box.
    QCOMPARE(grown->font.pointSizeF(), plain.font().pointSizeF());
    QVERIFY(metrics::textWidth(grown->font, wide) > mmToUnits(12));

    // The PDF draws it at that size: pdftotext finds it whole inside the box.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("shrunk.pdf"));
    list.r.setDeviceType(QStringLiteral("PDFFile"));
    list.r.setTextFileName(pdf);
    QVERIFY(list.r.print());
    // With -bbox pdftotext writes each word with its box, in points from the top left corner of
    // the page.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch m = QRegularExpression(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">-999.999.999.999,99</word>")).match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    // There are 72 points and 25.4 mm to an inch. The figure must start no further left than 50.5
    // mm (143.15 points) and end no further right than 62 mm (175.75 points), with 0.2 points of
    // slack for the rounding of the tool's numbers.
    const double pointsPerMm = 72 / 25.4;
    QVERIFY2(m.captured(1).toDouble() >= (10 + 40 + 0.5) * pointsPerMm - 0.2 && m.captured(2).toDouble() <= (10 + 52) * pointsPerMm + 0.2,
             qPrintable(m.captured(0)));
}

void TestReportEngine::groupFootersPrintAtBreaksWithLastRow()
{
    // Groups of three, one and two rows. A single-row group is the case where the first row is
    // also the last one.
    MovementData data({{QStringLiteral("A"), 1, 1, QString()}, {QStringLiteral("A"), 2, 2, QString()},
                       {QStringLiteral("A"), 3, 3, QString()}, {QStringLiteral("B"), 1, 4, QString()},
                       {QStringLiteral("C"), 1, 5, QString()}, {QStringLiteral("C"), 2, 6, QString()}});
    ListReport list(data.query);
    list.addProductGroup(5);
    FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(1));

    // Details and footers in print order, by their top.
    QList<QPair<double, QString>> printed;
    // The comma keeps the formatted amounts and leaves out the product codes, the title and the
    // page number.
    for (const Primitive &item : pages[0].items)
        if (const auto *t = std::get_if<TextRun>(&item); t && t->text.contains(QLatin1Char(',')))
            printed << qMakePair(t->rect.top(), (unitsToMm(t->rect.left()) > 100 ? "footer " : "detail ") + t->text);
    // Sorted by the top edge, so the result is the order on paper and does not depend on the order
    // in which the items were stored.
    std::sort(printed.begin(), printed.end());
    QStringList order;
    for (const auto &p : printed)
        order << p.second;
    // Each footer shows the amount of the row above it. When the break is noticed the next
    // product's row has already been reached, so a footer reading the current row would print 4,00
    // under product A instead of 3,00.
    QCOMPARE(order, (QStringList{"detail 1,00", "detail 2,00", "detail 3,00", "footer 3,00", "detail 4,00",
                                 "footer 4,00", "detail 5,00", "detail 6,00", "footer 6,00"}));

    // One outline entry per page and per group, where the group starts.
    const std::vector<OutlineEntry> &outline = pages[0].outline;
    // The page's own entry and one for each of the three groups.
    QCOMPARE(outline.size(), size_t(4));
    QCOMPARE(outline[0].text, QStringLiteral("Página 1"));
    QCOMPARE(outline[0].level, 0);
    QCOMPARE(outline[2].text, QStringLiteral("B"));
    QCOMPARE(outline[2].level, 1);
    // B starts below the 10 mm margin, the 20 mm header, the three rows of A and its footer of 5
    // mm, that is at 50 mm.
    QCOMPARE(unitsToMm(outline[2].top), 10 + 20 + 3 * 5 + 5.0);
}

void TestReportEngine::keepTogetherMovesGroupToNextPage_data()
{
    QTest::addColumn<bool>("keepTogether");
    QTest::addColumn<int>("pageOfFifthGroupStart");
    QTest::addColumn<int>("rowsOfFifthGroupOnPageOne");
    // The fifth group moves as a whole. When it flows instead, five of its rows fit in the 27 mm
    // left (25 mm) and the other five go to page 2.
    QTest::newRow("kept together") << true << 2 << 0;
    QTest::newRow("flowing") << false << 1 << 5;
}

void TestReportEngine::keepTogetherMovesGroupToNextPage()
{
    QFETCH(bool, keepTogether);
    QFETCH(int, pageOfFifthGroupStart);
    QFETCH(int, rowsOfFifthGroupOnPageOne);
    // Groups of 10 rows and a 5 mm footer take 55 mm; four take 220 of the 247 mm of a
    // page body, so the fifth does not fit the 27 mm left.
    MovementData data(MovementData::groups(6, 10));
    ListReport list(data.query);
    list.addProductGroup(5).setKeepTogether(keepTogether);
    const std::vector<Page> pages = generate(list.r);

    // The product is printed on each of its rows, so the ten hits are the ten rows of the group,
    // in page order.
    const QList<Found> fifth = findText(pages, QStringLiteral("P5"));
    QCOMPARE(fifth.size(), 10);
    QCOMPARE(fifth.first().page, pageOfFifthGroupStart);
    QCOMPARE(int(std::count_if(fifth.begin(), fifth.end(), [](const Found &f) { return f.page == 1; })),
             rowsOfFifthGroupOnPageOne);
    if (keepTogether)
        QCOMPARE(fifth.first().rect.top(), 10 + 20 + 0.5);   // right under the header
    // Nothing is lost either way.
    QCOMPARE(findText(pages, QStringLiteral("P6")).size(), 10);
}

void TestReportEngine::pageBreaksAndPageNumbers()
{
    // 100 rows at 49 a page give pages of 49, 49 and 2 rows.
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);
    Band *footer = list.r.band(BandKind::Footer);
    auto &pageSet = footer->add<SystemVariable>(QStringLiteral("ppPaginas"));
    pageSet.setType(SystemVariable::Type::PageSetDesc);
    pageSet.setGeometry(0, 2, 60, 4);
    // The configured number of passes stays at 1. The need for a second one comes from the element
    // that prints the page total, which is known only when the whole report has been laid out
    // once.
    QCOMPARE(list.r.passes(), 1);
    QVERIFY(list.r.usesTwoPasses());   // a page count needs two passes

    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(3));
    for (int p = 1; p <= 3; ++p) {
        // The text is compared whole, so "1" matches just the number in the footer and the single
        // hit also shows that it was not printed twice.
        const QList<Found> number = findText(pages, QString::number(p));
        QCOMPARE(number.size(), 1);
        QCOMPARE(number.first().page, p);
        QCOMPARE(number.first().rect.top(), 297 - 10 - 10 + 2.0);   // footer at the page bottom
        QCOMPARE(findText(pages, QStringLiteral("Página %1 de 3").arg(p)).first().page, p);
        // The header repeats on each page, so the hit with index p - 1 is the one on page p.
        QCOMPARE(findText(pages, QStringLiteral("Relatório de teste"))[p - 1].page, p);
    }
    // 49 rows fit a page body of 247 mm.
    const QList<Found> rows = findText(pages, QStringLiteral("P1"));
    QCOMPARE(rows.size(), 100);
    // The index counts from zero: 48 is the 49th row, the last on page 1, 49 opens page 2 and 98
    // opens page 3.
    QCOMPARE(rows[48].page, 1);
    QCOMPARE(rows[49].page, 2);
    QCOMPARE(rows[49].rect.top(), 10 + 20 + 0.5);
    QCOMPARE(rows[98].page, 3);
}

void TestReportEngine::pageSummaryClosesEveryPage()
{
    const FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    // 60 rows split into 49 and 11, so the closing rule comes once under a full page and once
    // under a short one.
    MovementData data(MovementData::groups(1, 60));
    ListReport list(data.query);
    Band &closing = list.r.addBand(BandKind::PageSummary, QStringLiteral("ppPageSummary"), 0.5);
    auto &rule = closing.add<Line>(QStringLiteral("ppLineFecha"));
    rule.setGeometry(0, 0, 190, 0.5);
    Band &summary = list.r.addBand(BandKind::Summary, QStringLiteral("ppSummary"), 6);
    auto &total = summary.add<Label>(QStringLiteral("ppTotalGeral"));
    total.setText(QStringLiteral("Total geral"));
    total.setGeometry(0, 1, 40, 4);
    // A field in the summary prints after the data has come to its end. It must still read the
    // last row instead of nothing.
    auto &last = summary.add<DBText>(QStringLiteral("ppUltimoValor"));
    last.setField(QStringLiteral("valor"));
    last.setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
    last.setGeometry(100, 1, 30, 4);

    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(2));
    // Room for the page summary is kept: 49 rows still fit (245 + 0.5 <= 247).
    QCOMPARE(findText(pages, QStringLiteral("P1"))[48].page, 1);
    // One list per page. A line is stored by its centre, so half its width is taken off to get the
    // top edge, which is where the band starts.
    QList<double> ruleTops[2];
    for (const Page &p : pages)
        for (const Primitive &item : p.items)
            if (const auto *l = std::get_if<LineItem>(&item))
                ruleTops[p.number - 1] << unitsToMm(l->line.y1() - l->width / 2);
    // 10 + 20 + 245 = 275 mm on the full page and, in the next check, 10 + 20 + 55 = 85 mm on the
    // short one. The band follows the rows; it is not held at the foot of the page.
    QCOMPARE(ruleTops[0], QList<double>{10 + 20 + 49 * 5.0});   // right after the last row
    QCOMPARE(ruleTops[1], QList<double>{10 + 20 + 11 * 5.0});
    // The report summary follows the last page's closing rule.
    QCOMPARE(findText(pages, QStringLiteral("Total geral")).first().rect.top(), 10 + 20 + 11 * 5.0 + 0.5 + 1);
    // Its fields read the last row (printed just above it as well).
    const QList<Found> lastValue = findText(pages, QStringLiteral("160,00"));
    // The last row is worth 100 + 60, so "160,00" stands once on that row and once in the summary,
    // 86.5 mm from the top.
    QCOMPARE(lastValue.size(), 2);
    QCOMPARE(lastValue[1].rect.top(), 10 + 20 + 11 * 5.0 + 0.5 + 1);
}

void TestReportEngine::titleAndGroupsOnNewPages()
{
    MovementData data(MovementData::groups(3, 2));
    ListReport list(data.query);
    Band &title = list.r.addBand(BandKind::Title, QStringLiteral("ppTitleBand1"), 8);
    auto &intro = title.add<Label>(QStringLiteral("ppIntroducao"));
    intro.setText(QStringLiteral("Introdução"));
    intro.setGeometry(0, 1, 50, 4);
    Band &closing = list.r.addBand(BandKind::PageSummary, QStringLiteral("ppPageSummary"), 4);
    // This moves the page summary from under the last row to the bottom of the body, which is what
    // the check at the end of the loop measures.
    closing.setAlignToBottom(true);
    auto &note = closing.add<Label>(QStringLiteral("ppNota"));
    note.setText(QStringLiteral("continua"));
    note.setGeometry(0, 0, 50, 4);
    // Each group opens a page. The first one is already on a new page and must not cause an empty
    // one before it, hence three pages for three groups.
    list.addProductGroup(5).setNewPage(true);

    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(3));
    // The title once, under the header of the first page; the body follows it.
    QCOMPARE(findText(pages, QStringLiteral("Introdução")).size(), 1);
    QCOMPARE(findText(pages, QStringLiteral("Introdução")).first().rect.top(), 10 + 20 + 1.0);
    // On page 1 the 8 mm title pushes the first row from 30.5 to 38.5 mm; on the second page it
    // starts right under the header again.
    QCOMPARE(findText(pages, QStringLiteral("P1")).first().rect.top(), 10 + 20 + 8 + 0.5);
    QCOMPARE(findText(pages, QStringLiteral("P2")).first().rect.top(), 10 + 20 + 0.5);
    for (int g = 1; g <= 3; ++g) {
        QCOMPARE(findText(pages, QStringLiteral("P%1").arg(g)).first().page, g);
        // The page's own entry is stored before those of the groups that start on it, so the last
        // entry is the group's.
        QCOMPARE(pages[g - 1].outline.back().text, QStringLiteral("P%1").arg(g));
        // Aligned to the bottom: right over the footer.
        QCOMPARE(findText(pages, QStringLiteral("continua"))[g - 1].rect.top(), 297 - 10 - 10 - 4.0);
    }
}

void TestReportEngine::beforePrintHidesElementsAndBands()
{
    // The product prints on its first row only; the product footer only for products
    // with more than one row (the row printed last before the footer decides).
    MovementData data({{QStringLiteral("A"), 1, 1, QString()}, {QStringLiteral("A"), 2, 2, QString()},
                       {QStringLiteral("A"), 3, 3, QString()}, {QStringLiteral("B"), 1, 4, QString()},
                       {QStringLiteral("C"), 1, 5, QString()}, {QStringLiteral("C"), 2, 6, QString()}});
    ListReport list(data.query);
    // The footer needs a name because the handler looks it up by that name, as the title and the
    // fields do.
    Group &group = list.addProductGroup(5);
    group.footer().setName(QStringLiteral("ppGroupFooterBand1"));
    int detailCalls = 0;
    // Runs before each row's band is laid out, so it can still decide what that row prints. It
    // also sets the footer's visibility, which holds until the next row changes it: the value in
    // force when the footer is due is the one set by the last row of the group.
    list.r.detail().beforePrint = [&](Band &band) {
        ++detailCalls;
        Report &r = *band.report();
        const int show = int(r.dataPipeline()->value(QStringLiteral("EXIBIR_PRODUTO")).toInt());
        // Both calls set the flag either way. Visibility stays as it was left, so setting it only
        // to hide would keep the element hidden for all later rows.
        r.findElement(QStringLiteral("ppDBTextProduto"))->setVisible(show == 1);
        r.findBand(QStringLiteral("ppGroupFooterBand1"))->setVisible(show > 1);
    };
    FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    const std::vector<Page> pages = generate(list.r);

    // One call a row. The hidden product fields and the hidden footer do not change that.
    QCOMPARE(detailCalls, 6);
    QCOMPARE(columnTexts(pages, 10), (QStringList{"Relatório de teste", "A", "B", "C"}));   // the title, then products
    // A ends on its third row and C on its second, so both have a footer; B has one row, the flag
    // is 1 and its footer is left out.
    QCOMPARE(columnTexts(pages, 110), (QStringList{"3,00", "6,00"}));
    // B has no footer: C's first row follows B's row directly.
    QCOMPARE(findText(pages, QStringLiteral("C")).first().rect.top(),
             findText(pages, QStringLiteral("B")).first().rect.top() + 5);
}

void TestReportEngine::reportBeforePrintRunsOncePerGeneration()
{
    MovementData data(MovementData::groups(2, 2));
    ListReport list(data.query);
    // Two passes lay out the report twice for each generation. The handler must still run once,
    // because it may change texts or do work that is not to be repeated.
    list.r.setPasses(2);
    int calls = 0;
    list.r.beforePrint = [&](Report &r) {
        ++calls;
        r.find<Label>(QStringLiteral("ppTitulo"))->setText(QStringLiteral("Emissão %1").arg(calls));
    };
    // These pages are thrown away; the call is there to make the second generation the one that is
    // looked at. A handler run for each pass would have counted 4 calls by then instead of 2.
    generate(list.r);
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(calls, 2);
    QCOMPARE(findText(pages, QStringLiteral("Emissão 2")).size(), 1);
}

void TestReportEngine::stretchingMemoGrowsBand()
{
    const QString longText = QStringLiteral("Descrição longa de um produto que não cabe numa linha só da coluna estreita");
    // One text too long for its column and one that fits on a line, so that a grown band and an
    // unchanged one stand side by side in the same report.
    MovementData data({{QStringLiteral("A"), 1, 1, longText}, {QStringLiteral("B"), 1, 2, QStringLiteral("curta")}});
    ListReport list(data.query);
    auto &memo = list.r.detail().add<DBMemo>(QStringLiteral("ppDBMemoDescricao"));
    memo.setField(QStringLiteral("DESCRICAO"));
    memo.setGeometry(80, 0.5, 30, 4);
    memo.setFont(QStringLiteral("Arial"), 8);
    memo.setStretch(true);
    // A vertical rule at the left edge of its box, designed 5 mm high like the band. Stretching
    // with the band is what keeps a column rule unbroken beside a tall memo.
    auto &rule = list.r.detail().add<Line>(QStringLiteral("ppLineDireita"));
    rule.setPosition(Line::Position::Left);
    rule.setGeometry(120, 0, 1, 5);
    rule.setStretchWithBand(true);

    const std::vector<Page> pages = generate(list.r);
    // The expected lines come from the same width and font as the memo's, so the test does not
    // depend on how wide the installed font happens to be.
    const QStringList lines = metrics::wrapText(memo.font(), longText, mmToUnits(30));
    QVERIFY(lines.size() >= 3);
    const double lineHeight = unitsToMm(metrics::lineHeight(memo.font()));
    // The memo starts at 0.5 mm and ends at 4.5 in a band of 5. The band grows to hold the lines
    // and keeps the 0.5 mm below them as well as the one above.
    const double grown = 0.5 + lines.size() * lineHeight + 0.5;   // the memo's bottom gap is kept

    // Every wrapped line printed, one under the other.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(std::abs(findText(pages, lines[i]).first().rect.top() - (30.5 + i * lineHeight)) < 1e-6, qPrintable(lines[i]));
    // The next row starts below the grown band; the rule grew with the band.
    QVERIFY(std::abs(findText(pages, QStringLiteral("B")).first().rect.top() - (30 + grown + 0.5)) < 1e-6);
    QList<double> ruleLengths;
    for (const Primitive &item : pages[0].items)
        if (const auto *l = std::get_if<LineItem>(&item))
            ruleLengths << unitsToMm(l->line.length());
    // One rule a row: the first as long as the grown band, the second still 5 mm.
    QCOMPARE(ruleLengths.size(), 2);
    QVERIFY(std::abs(ruleLengths[0] - grown) < 1e-6);
    QVERIFY(std::abs(ruleLengths[1] - 5) < 1e-6);
}

void TestReportEngine::bandTallerThanPageContinuesOnNextPage()
{
    QStringList paragraphs;
    for (int i = 1; i <= 150; ++i)
        paragraphs << QStringLiteral("Inconsistência número %1").arg(i);
    // 150 lines in one field are more than a page body holds, so this band cannot be moved whole
    // to a page where it fits. It has to be split between lines.
    MovementData data({{QStringLiteral("A"), 1, 1, paragraphs.join('\n')}, {QStringLiteral("B"), 1, 2, QString()}});
    ListReport list(data.query);
    auto &memo = list.r.detail().add<DBMemo>(QStringLiteral("ppDBMemoErro"));
    memo.setField(QStringLiteral("DESCRICAO"));
    memo.setGeometry(80, 0.5, 100, 4);
    memo.setStretch(true);

    const std::vector<Page> pages = generate(list.r);
    QVERIFY(pages.size() >= 2);
    int previousPage = 1;
    double previousTop = 0;
    // Walks the lines in the order of the text. Each must be found once, and further down or on a
    // later page than the one before, so a line lost, repeated or out of order at the split shows.
    for (const QString &line : paragraphs) {
        const QList<Found> found = findText(pages, line);
        QCOMPARE(found.size(), 1);
        const Found &f = found.first();
        QVERIFY(f.page > previousPage || (f.page == previousPage && f.rect.top() > previousTop));
        QVERIFY2(f.rect.bottom() <= 297 - 10 - 10 + 1e-6, qPrintable(line));   // never over the footer
        previousPage = f.page;
        previousTop = f.rect.top();
    }
    // The next row goes on right after the end of the split band and does not open a page of its
    // own.
    QCOMPARE(findText(pages, QStringLiteral("B")).first().page, previousPage);
}

void TestReportEngine::textThatDoesNotFit()
{
    // Without a data pipeline the detail prints once. The margins are not set here, and 6.35 mm is
    // the default that the expected positions below count from.
    Report r;
    r.detail().setHeight(10);
    const QString longText = QStringLiteral("Texto comprido demais para a caixa");
    auto &cut = r.detail().add<Label>(QStringLiteral("ppCorta"));
    cut.setText(longText);
    cut.setGeometry(0, 0, 15, 4);
    // The same text in a box just as narrow, but allowed to take the width it needs. It is 5 mm
    // lower, which is how the two runs are told apart.
    auto &grows = r.detail().add<Label>(QStringLiteral("ppCresce"));
    grows.setText(longText);
    grows.setAlignment(Qt::AlignRight);
    grows.setAutoSize(true);
    grows.setGeometry(100, 5, 15, 4);

    const std::vector<Page> pages = generate(r);
    QCOMPARE(pages.size(), size_t(1));
    QString cutText;
    for (const Primitive &item : pages[0].items)
        if (const auto *t = std::get_if<TextRun>(&item); t && t->rect.top() < mmToUnits(6.35 + 1))
            cutText = t->text;
    QVERIFY(!cutText.isEmpty() && longText.startsWith(cutText) && cutText.size() < longText.size());
    // The cut must be exact: what is printed fits in 15 mm, and one character more, as the next
    // check shows, would not.
    QVERIFY(metrics::textWidth(cut.font(), cutText) <= mmToUnits(15));
    QVERIFY(metrics::textWidth(cut.font(), longText.left(cutText.size() + 1)) > mmToUnits(15));
    // Auto-size right-aligned keeps the right edge and takes the text's width.
    const Found whole = findText(pages, longText).first();
    QVERIFY(std::abs(whole.rect.right() - (6.35 + 115)) < 1e-6);
    QVERIFY(std::abs(whole.rect.width() - unitsToMm(metrics::textWidth(grows.font(), longText))) < 1e-6);
}

void TestReportEngine::emptyDataGivesOnePage()
{
    // The query opens without a single row, so no detail and no group is due. The header, the
    // footer with its number and the summary have to print all the same.
    MovementData data({});
    ListReport list(data.query);
    list.addProductGroup(5);
    Band &summary = list.r.addBand(BandKind::Summary, QStringLiteral("ppSummary"), 6);
    auto &end = summary.add<Label>(QStringLiteral("ppFim"));
    end.setText(QStringLiteral("Fim"));
    end.setGeometry(0, 1, 20, 4);
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(findText(pages, QStringLiteral("Relatório de teste")).size(), 1);
    QCOMPARE(findText(pages, QStringLiteral("Fim")).size(), 1);
    QCOMPARE(findText(pages, QStringLiteral("1")).size(), 1);   // the page number
}

void TestReportEngine::forwardOnlyQueryIsReadAgainForEachGeneration()
{
    MovementData data(MovementData::groups(3, 30));
    // A check of the test itself: with a query that could be rewound, the rest would prove nothing
    // about reading it again.
    QVERIFY(data.query.forwardOnly());
    ListReport list(data.query);
    // Each generation now reads the rows twice, so the two below run the statement over four
    // times.
    list.r.setPasses(2);
    TextDumpSink first, second;
    list.r.generate(first);
    // After a generation the query is left open at its end. The next one must not take that for an
    // empty result.
    QVERIFY(data.query.isActive());
    QVERIFY(data.query.eof());
    list.r.generate(second);
    // 90 rows make pages of 49 and 41.
    QCOMPARE(first.pageCount(), 2);
    QCOMPARE(second.lines(), first.lines());
    // Keeps equal but empty dumps from passing: the last product's 30 rows have to be there. The
    // dump puts texts in quotes, so the quoted code matches whole texts.
    QCOMPARE(second.lines().filter(QStringLiteral("\"P3\"")).size(), 30);
}

void TestReportEngine::unknownFieldIsReported()
{
    MovementData data(MovementData::groups(1, 1));
    ListReport list(data.query);
    list.r.find<DBText>(QStringLiteral("ppDBTextValor"))->setField(QStringLiteral("SALDO_INEXISTENTE"));
    PageCollector sink;
    // The error has to reach the caller and name both the field and the pipeline, since a report
    // can have many of each. Any other exception type leaves the test and fails it.
    try {
        list.r.generate(sink);
        QFAIL("no error for an unknown field");
    } catch (const Error &e) {
        QVERIFY(e.message().contains(QStringLiteral("SALDO_INEXISTENTE")));
        QVERIFY(e.message().contains(QStringLiteral("ppMovimento")));
    }
}

void TestReportEngine::textDumpFormat()
{
    Report r;
    r.pageSetup().orientation = QPageLayout::Landscape;
    r.pageSetup().margins = QMarginsF(10, 10, 10, 10);
    r.detail().setHeight(20);
    auto &label = r.detail().add<Label>(QStringLiteral("ppLabel"));
    label.setText(QStringLiteral("Empresa:"));
    label.setGeometry(10, 2, 30, 4);
    auto &line = r.detail().add<Line>(QStringLiteral("ppLine"));
    line.setGeometry(0, 10, 100, 1);
    // The line has no entry in the dump expected below; texts, filled boxes and outline entries
    // have.
    line.setPenWidth(0);
    auto &box = r.detail().add<Shape>(QStringLiteral("ppShape"));
    box.setGeometry(260, 12, 14.6, 5);
    box.setPenStyle(Qt::NoPen);
    box.setFillColor(QColor(215, 215, 215));
    TextDumpSink dump;
    r.generate(dump);
    // Positions are on the page, in millimetres with one decimal and margins included: the label
    // at 10, 2 comes out as 20.0 12.0 and the shape at 260, 12 as 270.0 22.0.
    QCOMPARE(dump.lines(), (QStringList{"1 outline 0 0.0 \"Página 1\"", "1 text 20.0 12.0 30.0x4.0 \"Empresa:\"",
                                        "1 rect 270.0 22.0 14.6x5.0"}));
}

void TestReportEngine::pdfFileHoldsTextsAndPageNumbers()
{
    FormatSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    QList<MovementData::Row> rows;
    // Ten rows for each of P0 to P11, with odd rows negative. The first two amounts are 1234.5 and
    // -1235.5, the ones searched for in the file.
    for (int i = 0; i < 120; ++i)
        rows << MovementData::Row{QStringLiteral("P%1").arg(i / 10), 1, (i % 2 ? -1 : 1) * (1234.5 + i), QString()};
    MovementData data(rows);
    ListReport list(data.query);
    Band *footer = list.r.band(BandKind::Footer);
    auto &pageSet = footer->add<SystemVariable>(QStringLiteral("ppPaginas"));
    pageSet.setType(SystemVariable::Type::PageSetDesc);
    pageSet.setGeometry(0, 2, 60, 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
    list.r.setDeviceType(QStringLiteral("PDFFile"));
    list.r.setTextFileName(path);
    QVERIFY(list.r.print());

    // 120 rows at 49 a page: 49, 49 and 22.
    QCOMPARE(pdfPageCount(path), 3);
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Relatório de teste")), qPrintable(text.left(500)));
    for (int p = 1; p <= 3; ++p)
        QVERIFY(text.contains(QStringLiteral("Página %1 de 3").arg(p)));
    QVERIFY(text.contains(QStringLiteral("1.234,50")));
    QVERIFY(text.contains(QStringLiteral("-1.235,50")));
    // The word boundaries keep P11 apart from longer words that contain it; the ten hits are rows
    // 110 to 119.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bP11\\b"))), 10);
}

void TestReportEngine::pdfShapesAndImagesRender()
{
    Report r;
    // Without margins a design position is the same as the position on paper, and at the
    // resolution used below also the pixel.
    r.pageSetup().margins = QMarginsF(0, 0, 0, 0);
    r.detail().setHeight(100);
    auto &box = r.detail().add<Shape>(QStringLiteral("ppShapeCodigo"));
    box.setGeometry(20, 20, 40, 20);
    box.setPenStyle(Qt::NoPen);
    box.setFillColor(QColor(215, 215, 215));
    // Twice as wide as high. In a box of 40 × 40 mm the kept ratio leaves it 40 × 20, so there are
    // empty strips above and below it to check.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(QColor(200, 0, 0));
    auto &image = r.detail().add<Image>(QStringLiteral("ppImage1"));
    image.setPicture(picture);
    image.setGeometry(100, 20, 40, 40);
    image.setFit(Image::Fit::KeepAspectRatio);
    image.setCenter(true);   // 40 × 20 mm, centred: 30 to 50 mm from the top

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("formas.pdf"));
    writePdf(r, pdf);
    // 25.4 dpi: one pixel per millimetre.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("25.4"),
                                     QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("formas"))});
    const QImage png(dir.filePath(QStringLiteral("formas.png")));
    QVERIFY(!png.isNull());
    QCOMPARE(png.width(), 210);
    // The middle of the grey box, which covers 20 to 60 by 20 to 40 mm. The points are taken well
    // inside the shapes, where smoothing at the edges cannot change the colour.
    QCOMPARE(QColor(png.pixel(40, 30)), QColor(215, 215, 215));
    QCOMPARE(QColor(png.pixel(120, 40)), QColor(200, 0, 0));
    QCOMPARE(QColor(png.pixel(120, 25)), QColor(Qt::white));   // outside the kept ratio
    QCOMPARE(QColor(png.pixel(70, 30)), QColor(Qt::white));
}

void TestReportEngine::pdfBookmarksFollowGroupsAndPages_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QStringList>("expected");   // "title: pages under it" (a page: "Página N @N")
    // 49 body rows a page; a group footer takes a row. P2 starts on page 1 and ends on page 3.
    QTest::newRow("one bookmark per product group, its pages under it")
        << true
        << QStringList{QStringLiteral("P1 @1: Página 1 @1"), QStringLiteral("P2 @1: Página 1 @1, Página 2 @2, Página 3 @3"),
                       QStringLiteral("P3 @3: Página 3 @3"), QStringLiteral("P4 @3: Página 3 @3")};
    QTest::newRow("a report without groups: one bookmark per page")
        << false
        << QStringList{QStringLiteral("Página 1 @1: "), QStringLiteral("Página 2 @2: "), QStringLiteral("Página 3 @3: ")};
}

void TestReportEngine::pdfBookmarksFollowGroupsAndPages()
{
    QFETCH(bool, grouped);
    QFETCH(QStringList, expected);
    QList<MovementData::Row> rows;
    // Groups with their footers take 31, 81, 6 and 11 places of 5 mm. P1 leaves 18 of the 49 on
    // page 1, so P2 fills those, all of page 2 and 14 on page 3, where P3 and P4 follow. Without
    // groups the 125 rows take three pages as well.
    for (const auto &[product, count] : {std::pair{1, 30}, {2, 80}, {3, 5}, {4, 10}})
        for (int i = 1; i <= count; ++i)
            rows << MovementData::Row{QStringLiteral("P%1").arg(product), i, double(i), QString()};
    MovementData data(rows);
    ListReport list(data.query);
    if (grouped)
        list.addProductGroup(5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marcadores.pdf"));
    writePdf(list.r, path);

    QCOMPARE(pdfPageCount(path), 3);
    // qpdf reads the outline from the finished file, so both the tree and the pages it points to
    // are checked as another program sees them.
    const QString json = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    const QJsonArray outlines = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("outlines")).toArray();
    // Gives an entry as "title @page". The page comes from where the bookmark leads, not from its
    // text, so a title with the right number and a wrong target is noticed.
    const auto entry = [](const QJsonValue &v) {
        const QJsonObject o = v.toObject();
        return QStringLiteral("%1 @%2").arg(o.value(QStringLiteral("title")).toString()).arg(o.value(QStringLiteral("destpageposfrom1")).toInt());
    };
    QStringList actual;
    for (const QJsonValue &top : outlines) {
        QStringList kids;
        for (const QJsonValue &kid : top.toObject().value(QStringLiteral("kids")).toArray())
            kids << entry(kid);
        actual << entry(top) + QStringLiteral(": ") + kids.join(QStringLiteral(", "));
    }
    QCOMPARE(actual, expected);
    // The text is unchanged by them.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bP2\\b"))), 80);
}

void TestReportEngine::pdfSameBytesWithEncodingThreads_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("fillsUp");   // the device takes half the file, then refuses
    QTest::newRow("one thread") << 1 << false;
    QTest::newRow("three threads") << 3 << false;
    // More than the machine can use: the writer has to bring the number down to its cores, which
    // the end of the test checks.
    QTest::newRow("more threads than cores") << 1000 << false;
    QTest::newRow("a device that fills up") << 3 << true;
}

// Pages packed on worker threads give the file that the layout's thread alone gives, byte
// for byte (bookmarks and fonts written between the pages included); a device that
// refuses a write stops the document with every thread.
void TestReportEngine::pdfSameBytesWithEncodingThreads()
{
    QFETCH(int, threads);
    QFETCH(bool, fillsUp);
    // 1200 rows and 40 footers take 1240 places, 26 pages. There must be enough of them for
    // several to be in work at the same time.
    MovementData data(MovementData::groups(40, 30));
    ListReport list(data.query);
    list.addProductGroup(5);
    struct Keep : PageSink {
        std::vector<Page> pages;
        void page(Page &&p) override { pages.push_back(std::move(p)); }
    } kept;
    // The pages are made once and given to each writer, so any difference between two files comes
    // from the writing and not from the layout.
    list.r.generate(kept);
    QVERIFY(kept.pages.size() > 20);

    // A device that takes `limit` bytes, then refuses.
    class Device : public QBuffer {
    public:
        // A negative limit means none.
        explicit Device(qint64 limit) : m_limit(limit) {}
    protected:
        // -1 is how a QIODevice reports a failed write. A block that would pass the limit is
        // refused whole; no part of it is kept.
        qint64 writeData(const char *data, qint64 size) override
        {
            if (m_limit >= 0 && buffer().size() + size > m_limit)
                return -1;
            return QBuffer::writeData(data, size);
        }
    private:
        qint64 m_limit;
    };
    // Writes all the pages to memory and returns the bytes, with the outcome in `ok`. The device
    // is declared before the writer, so it is still there when the writer, and any threads it has,
    // is destroyed.
    const auto write = [&](int encodingThreads, qint64 limit, bool *ok) {
        Device device(limit);
        device.open(QIODevice::WriteOnly);
        PdfWriter writer(&device);
        writer.setTitle(QStringLiteral("Movimentos"));
        writer.setEncodingThreads(encodingThreads);
        // Once a page fails, && skips the remaining pages and finish() too: the writer is then
        // destroyed in the middle of a document, which is the case to survive.
        bool good = true;
        for (const Page &p : kept.pages)
            good = good && writer.addPage(p);
        good = good && writer.finish();
        *ok = good;
        // The one thing of its own each file holds: the time it was made.
        QByteArray bytes = device.data();
        // Cut out up to its closing bracket. Two files written in different seconds would
        // otherwise differ here, with nothing wrong.
        const qsizetype date = bytes.indexOf("/CreationDate (D:");
        if (date >= 0)
            bytes.remove(date, bytes.indexOf(')', date) - date + 1);
        return bytes;
    };
    bool ok = false;
    // Zero threads means that the pages are packed on the calling thread. This file is the measure
    // for the others, and its size sets where the filling device stops.
    const QByteArray alone = write(0, -1, &ok);
    QVERIFY(ok);
    // The failure is tried without threads first, then with them. Both must report it, and the
    // threaded one must also come to an end instead of waiting for a device that takes nothing
    // more.
    if (fillsUp) {
        write(0, alone.size() / 2, &ok);
        QVERIFY(!ok);
        write(threads, alone.size() / 2, &ok);
        QVERIFY(!ok);
        return;
    }
    const QByteArray threaded = write(threads, -1, &ok);
    QVERIFY(ok);
    QVERIFY(threaded == alone);
    // Makes sure that the compared files do hold bookmarks; otherwise their order among the pages
    // would not have been tested.
    QVERIFY(alone.contains("/Outlines"));
    // Only the setting is read back, so no device is needed. hardware_concurrency() may return 0
    // when the number is not known, hence the lower bound of one.
    PdfWriter probe(nullptr);
    probe.setEncodingThreads(threads);
    QVERIFY(probe.encodingThreads() >= 1);
    QVERIFY(probe.encodingThreads() <= int(std::max(1u, std::thread::hardware_concurrency())));
}

// Rows read on a thread of their own (many batches of them) make the pages the query read
// on the report's thread makes, the watch sees each row of the first pass once, a second
// generation reads them again, and a statement that fails half way fails the report.
void TestReportEngine::readAheadGivesTheQueryRows()
{
    // 1200 rows, enough for the reading thread to hand over many batches.
    MovementData data(MovementData::groups(40, 30));
    ListReport list(data.query);
    list.addProductGroup(5);
    TextDumpSink straight;
    list.r.generate(straight);

    // Counts the rows the source shows to its watch. A failed comparison inside the lambda leaves
    // only the lambda, not the test, but QtTest still records it.
    int watched = 0;
    list.pipeline.setSource(std::make_unique<ReadAheadSource>(data.query, [&](const std::vector<db::Value> &row) {
        QCOMPARE(int(row.size()), 4);
        ++watched;
    }));
    // Two sinks for two generations. The second has to give the same pages although the source has
    // already been read to its end, and the count must stay at 1200.
    TextDumpSink ahead, again;
    list.r.generate(ahead);
    QCOMPARE(ahead.text(), straight.text());
    QCOMPARE(watched, 1200);
    list.r.generate(again);
    QCOMPARE(again.text(), straight.text());
    QCOMPARE(watched, 1200);

    // Closed before the statement is replaced; the source holds the same query and will run the
    // new one.
    data.query.close();
    // abs() of the smallest integer overflows: the statement fails on its 700th row.
    data.query.setSql(QStringLiteral("select codigo_produto, exibir_produto, "
                                     "case when seq = 700 then abs(-9223372036854775807 - 1) else valor end valor, "
                                     "descricao from movimento order by seq"));
    // The failure happens while the rows are being read ahead and has to come out of generate() as
    // the database's own error type, not end the report early with the rows read so far.
    TextDumpSink failed;
    QVERIFY_THROWS_EXCEPTION(db::Error, list.r.generate(failed));
}

void TestReportEngine::pdfFileIsReplacedOnlyWhenComplete()
{
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);
    // Row 70 is on the second page, so part of the document has been produced when the handler
    // throws.
    list.r.detail().beforePrint = [](Band &band) {
        if (band.report()->dataPipeline()->recordNo() == 70)
            throw std::runtime_error("falha no meio do relatório");
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anterior.pdf"));
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    // Stands for a report saved earlier. It has to survive untouched when the new one fails.
    previous.write("conteúdo anterior");
    previous.close();
    // The handler's exception comes out as it was thrown, not wrapped in a report error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, writePdf(list.r, path));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("conteúdo anterior"));
    // A single file in the folder: the unfinished output has been removed too, not only kept away
    // from the final name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("anterior.pdf")});   // no leftovers

    // The handler that throws at row 70 is still set. Getting the file error therefore also shows
    // that an impossible path is noticed before that row is reached.
    try {
        writePdf(list.r, dir.filePath(QStringLiteral("sem/pasta/relatorio.pdf")));
        QFAIL("no error for a folder that does not exist");
    } catch (const Error &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
    }
}

void TestReportEngine::printerPrintsChosenPageRange()
{
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);
    auto &pageSet = list.r.band(BandKind::Footer)->add<SystemVariable>(QStringLiteral("ppPaginas"));
    pageSet.setType(SystemVariable::Type::PageSetDesc);
    pageSet.setGeometry(0, 2, 60, 4);
    list.r.pageSetup().orientation = QPageLayout::Landscape;   // 190 mm high: 32 rows a page, 4 pages
    // With the dialog on, the call would wait for a user.
    list.r.setShowPrintDialog(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The range is set on the printer, as the dialog would do.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    QVERIFY(printReport(list.r, printer));

    // Only the two chosen pages are in the file, but they keep the numbers and the total of the
    // whole report, as the texts checked next show: page 2 of 4, not 1 of 2.
    QCOMPARE(pdfPageCount(path), 2);
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(!text.contains(QStringLiteral("Página 1 de 4")));
    QVERIFY(text.contains(QStringLiteral("Página 2 de 4")));
    QVERIFY(text.contains(QStringLiteral("Página 3 de 4")));
    QVERIFY(!text.contains(QStringLiteral("Página 4 de 4")));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size: +84[12](\\.\\d+)? x 595"))),
             qPrintable(info));   // A4 landscape, as the report says
}

// A print that fails half way leaves no file cut short behind.
// A print to a file on a full disk says so ("A impressora recusou uma nova página." was
// all it said) and leaves no file cut short.
void TestReportEngine::printToAFullDisk()
{
    // Declared first, so it is unmounted last, after the printer and the report are gone.
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("needs root (mount)");
    MovementData data(MovementData::groups(3, 100));
    ListReport list(data.query);
    list.r.setShowPrintDialog(false);
    const QString path = disk.filePath(QStringLiteral("impressora.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Stays empty if nothing is thrown, and the check of its beginning then fails. The text has to
    // name the folder that is full and the file that was being written.
    QString message;
    try {
        printReport(list.r, printer);
    } catch (const Error &e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Disco cheio: não há espaço em \"%1\" para gravar a impressão "
                                               "\"impressora.pdf\".").arg(disk.path())),
             qPrintable(message));
    QVERIFY(!QFile::exists(path));
}

// Rows kept past the memory bound spill into a full temporary folder: the message says
// the disk is full (Qt's own text for a short write is "Unknown error"), which stays under it.
void TestReportEngine::keptRowsInAFullTemporaryFolder()
{
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("needs root (mount)");
    // Qt takes the temporary folder from TMPDIR, so it is set before KeptRows is created. The
    // guard puts the old value back however the test ends, and runs before the disk is unmounted.
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", previous); });
    // A bound of zero, so the rows go to the temporary file instead of staying in memory.
    KeptRows kept(0);
    // Twenty texts a row and 100,000 rows come to many times what the full disk could hold even if
    // it were empty.
    const std::vector<db::Value> row(20, db::Value(QStringLiteral("uma linha que não cabe mais no disco")));
    QString message;
    try {
        for (int i = 0; i < 100000; ++i)
            kept.add(row);
        // Inside the try as well, so the error may come while a row is added or when the rows are
        // turned back to the start.
        kept.rewind();
    } catch (const Error &e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Disco cheio: não há espaço em \"%1\" para guardar as linhas do "
                                               "relatório").arg(disk.path())),
             qPrintable(message));
    // The second line of the message keeps what was being done when the disk refused, under the
    // plain statement that it is full.
    QVERIFY2(message.contains(QStringLiteral("\nNão foi possível guardar as linhas do relatório no arquivo temporário")),
             qPrintable(message));
}

void TestReportEngine::failedPrintLeavesNoFile()
{
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);
    list.r.setShowPrintDialog(false);
    int rows = 0;
    // Whatever handler was there is called on. ListReport sets none, and calling an empty one
    // would throw, hence the test before the call.
    const auto previous = list.r.detail().beforePrint;
    list.r.detail().beforePrint = [&rows, previous](Band &band) {
        // By the 80th row a full page of 49 has been laid out, so the print is well under way when
        // it fails.
        if (++rows == 80)
            throw Error(QStringLiteral("falha na terceira página"));
        if (previous)
            previous(band);
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QVERIFY_THROWS_EXCEPTION(Error, printReport(list.r, printer));
    // No row is prepared after the one that failed.
    QCOMPARE(rows, 80);
    QVERIFY(!QFile::exists(path));
    // The folder was empty before, so this also finds temporary files under other names.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestReportEngine::printDialogOffersFileWhenAllowed_data()
{
    QTest::addColumn<bool>("allowPrintToFile");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
}

void TestReportEngine::printDialogOffersFileWhenAllowed()
{
    QFETCH(bool, allowPrintToFile);
    MovementData data(MovementData::groups(1, 3));
    ListReport list(data.query);
    list.r.setAllowPrintToFile(allowPrintToFile);
    // The report's handler counts generations: a cancelled dialog must cost no work on the data.
    int beforePrintCalls = 0;
    list.r.beforePrint = [&](Report &) { ++beforePrintCalls; };
    QPrinter printer;
    bool dialogSeen = false;
    bool offersFile = false;
    bool offersRange = false;
    // printReport() blocks while the dialog is open, so the test acts from a timer that fires
    // inside the dialog's own event loop. It has to be started before the call.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        offersFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
        offersRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        // Rejecting is what makes printReport() return false. The options are read first, while
        // the dialog is still there.
        dialog->reject();
    });
    QVERIFY(!printReport(list.r, printer));   // cancelled
    QVERIFY(dialogSeen);
    QCOMPARE(offersFile, allowPrintToFile);
    QVERIFY(offersRange);
    QCOMPARE(beforePrintCalls, 0);   // nothing generated
}

void TestReportEngine::pageStoreGivesBackEqualPages()
{
    // 80 rows and 4 footers take 84 places, two pages, so there is an order to go against when
    // they are read back.
    MovementData data(MovementData::groups(4, 20));
    ListReport list(data.query);
    list.addProductGroup(5);
    // The header gets an image and a filled shape with rounded corners, and the rows a text with a
    // font and colour of its own, so that the pages hold different kinds of items to be stored.
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(QColor(10, 20, 30));
    auto &image = list.r.band(BandKind::Header)->add<Image>(QStringLiteral("ppImage1"));
    image.setPicture(logo);
    image.setGeometry(150, 1, 40, 15);
    auto &box = list.r.band(BandKind::Header)->add<Shape>(QStringLiteral("ppShape1"));
    box.setType(Shape::Type::RoundedRectangle);
    box.setFillColor(QColor(215, 215, 215));
    box.setGeometry(110, 1, 30, 10);
    auto &bold = list.r.detail().add<Label>(QStringLiteral("ppNegrito"));
    bold.setText(QStringLiteral("negrito"));
    bold.setFont(QStringLiteral("Arial"), 7, true, true);
    bold.setTextColor(Qt::darkRed);
    bold.setGeometry(120, 0.5, 20, 4);
    const std::vector<Page> pages = generate(list.r);
    QVERIFY(pages.size() >= 2);

    PageStore store;
    for (const Page &p : pages)
        store.append(p);
    QCOMPARE(store.count(), int(pages.size()));
    for (int i = int(pages.size()) - 1; i >= 0; --i) {   // in any order
        const Page back = store.page(i);
        QCOMPARE(back.number, pages[i].number);
        QCOMPARE(back.size, pages[i].size);
        // The dump covers the texts and positions. The loop below goes on with what it does not
        // show: fonts, colours, alignment, pixels and fills.
        QCOMPARE(dumpPage(back), dumpPage(pages[i]));
        for (size_t k = 0; k < back.items.size(); ++k) {
            if (const auto *t = std::get_if<TextRun>(&back.items[k])) {
                // std::get throws if the item at this index is of another kind, so the order of
                // the items is checked too.
                const auto &original = std::get<TextRun>(pages[i].items[k]);
                QCOMPARE(t->font, original.font);
                QCOMPARE(t->color, original.color);
                QCOMPARE(t->alignment, original.alignment);
            } else if (const auto *img = std::get_if<ImageItem>(&back.items[k])) {
                QCOMPARE(img->image, logo);
                QCOMPARE(img->source, std::get<ImageItem>(pages[i].items[k]).source);
            } else if (const auto *shape = std::get_if<ShapeItem>(&back.items[k])) {
                QCOMPARE(shape->fill, std::get<ShapeItem>(pages[i].items[k]).fill);
                QCOMPARE(int(shape->type), int(ShapeItem::Type::RoundedRectangle));
            }
        }
    }
}

void TestReportEngine::viewerNavigatesAndZooms()
{
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);
    Viewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    // The spies are connected before the report is set, so that the signals sent during the
    // generation are counted as well.
    QSignalSpy pages(&viewer, &Viewer::pageChanged);
    QSignalSpy status(&viewer, &Viewer::statusChanged);
    viewer.setReport(&list.r);
    // Setting the report on the viewer also tells the report its viewer, which is where print()
    // sends the pages when the device is the screen.
    QCOMPARE(list.r.viewer(), &viewer);
    list.r.setDeviceType(DeviceType::Screen);
    QVERIFY(list.r.print());   // the Screen device is the viewer

    QCOMPARE(viewer.pageCount(), 3);
    QCOMPARE(viewer.absolutePageNo(), 1);
    QCOMPARE(viewer.statusText(), QStringLiteral("Página 1 de 3"));
    QVERIFY(status.count() >= 4);   // generating pages 1..3, then the page shown
    // Starts the count afresh. Of the three steps below the last goes nowhere, so two signals are
    // expected: staying on a page is not a change.
    pages.clear();
    viewer.nextPage();
    viewer.nextPage();
    viewer.nextPage();   // already on the last page
    QCOMPARE(viewer.absolutePageNo(), 3);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.last().first().toInt(), 3);
    QCOMPARE(viewer.statusText(), QStringLiteral("Página 3 de 3"));
    viewer.priorPage();
    QCOMPARE(viewer.absolutePageNo(), 2);
    viewer.firstPage();
    QCOMPARE(viewer.absolutePageNo(), 1);
    viewer.lastPage();
    QCOMPARE(viewer.absolutePageNo(), 3);
    // Numbers outside the report are brought to the nearest page: 0 to the first, 99 to the last.
    viewer.gotoPage(0);
    QCOMPARE(viewer.absolutePageNo(), 1);
    viewer.gotoPage(99);
    QCOMPARE(viewer.absolutePageNo(), 3);
    QCOMPARE(viewer.outline().size(), size_t(3));   // one entry a page (no groups)
    // Page 2 is left on display while the zoom changes, and the last check of the test expects to
    // find it still there.
    viewer.gotoPage(2);

    // The space kept free around the page, on each side, so it counts twice against the viewport's
    // width or height.
    const int dead = viewer.deadSpace();
    const QSize view = viewer.viewport()->size();
    viewer.setZoomSetting(Viewer::ZoomSetting::PageWidth);
    // One pixel of difference is allowed for rounding to whole pixels.
    QVERIFY(std::abs(viewer.pageRect().width() - (view.width() - 2 * dead)) <= 1);
    QVERIFY(viewer.verticalScrollBar()->maximum() > 0);
    viewer.setZoomSetting(Viewer::ZoomSetting::WholePage);
    // The viewport is measured again here, since a scroll bar that comes or goes with the zoom
    // changes its size.
    QVERIFY(std::abs(viewer.pageRect().height() - (viewer.viewport()->height() - 2 * dead)) <= 1);
    QCOMPARE(viewer.verticalScrollBar()->maximum(), 0);
    viewer.setZoomPercentage(100);
    QCOMPARE(viewer.zoomSetting(), Viewer::ZoomSetting::Percentage);
    // At 100% the page has its real size on a screen of the reported resolution: 210 mm at 96 dpi
    // would be about 794 pixels.
    QVERIFY(std::abs(viewer.pageRect().width() - 210 / 25.4 * viewer.logicalDpiX()) <= 1);
    viewer.setZoomPercentage(50);
    QVERIFY(std::abs(viewer.pageRect().width() - 105 / 25.4 * viewer.logicalDpiX()) <= 1);

    // The page is drawn: the viewport holds dark text pixels of the page.
    viewer.setZoomSetting(Viewer::ZoomSetting::PageWidth);
    const QImage shot = viewer.viewport()->grab().toImage();
    // At page width the page is taller than the viewport, so its rectangle is cut to the picture
    // before any pixel is read.
    const QRect page = viewer.pageRect().intersected(shot.rect());
    int dark = 0;
    for (int y = page.top(); y <= page.bottom(); y += 2)
        for (int x = page.left(); x <= page.right(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 100;
    // Counts every second pixel in both directions, which is quick and still meets enough text
    // strokes. A blank page would give none.
    QVERIFY(dark > 50);
    QCOMPARE(viewer.absolutePageNo(), 2);
}

// A page number never loses a digit: a box made for three digits prints page 1000 and
// beyond whole, on the pages and in the PDF file read back with pdftotext.
void TestReportEngine::pageNumbersPrintWholeBeyondTheirBox()
{
    // A group for each row and a page for each group: 1003 pages with one row on each.
    MovementData data(MovementData::groups(1003, 1));
    ListReport list(data.query);
    list.addProductGroup(5).setNewPage(true);
    auto *pageNo = list.r.find<SystemVariable>(QStringLiteral("ppPagina"));
    // The width of three digits in the report's units, divided by 100 to get millimetres, with 0.1
    // mm to spare. A fourth digit has no room in it.
    pageNo->setGeometry(165, 2, metrics::textWidth(QFont(QStringLiteral("Arial"), 10), QStringLiteral("999")) / 100 + 0.1, 4);
    pageNo->setFont(QStringLiteral("Arial"), 10);
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(int(pages.size()), 1003);
    // The last number that fits, the first that does not, and the last page.
    for (int p : {999, 1000, 1003}) {
        const QList<Found> found = findText(pages, QString::number(p));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().page, p);
        // The number grows to the left, so it stays lined up with the shorter ones on other pages.
        QVERIFY2(std::abs(found.first().rect.right() - (10 + pageNo->geometry().right())) < 0.01, "right edge kept");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mil.pdf"));
    writePdf(list.r, path);
    QCOMPARE(pdfPageCount(path), 1003);
    // Each page is extracted on its own and split into words, so a number cut short or broken in
    // two would not match.
    for (int p : {1000, 1003}) {
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                               QString::number(p), path, QStringLiteral("-")});
        QVERIFY2(text.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QString::number(p)), qPrintable(text));
    }
}

// 49 rows fill a page; the product's footer does not fit under them. Kept with its last
// row, it takes that row to the next page, whose handler then knows it opens the page.
void TestReportEngine::footerKeepsItsLastRow_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("prepareAgain");
    QTest::addColumn<int>("pageOfLastRow");
    QTest::addColumn<int>("handlerRuns");
    // With both options the last row is prepared twice, at the foot of page 1 and again at the top
    // of page 2: 49 rows, 50 calls. Without the second preparation it moves with the state worked
    // out for page 1. If the footer goes alone, the row is not moved at all.
    QTest::newRow("footer kept with its row, told it opens the page") << true << true << 2 << 50;
    QTest::newRow("footer kept with its row, handler once a row") << true << false << 2 << 49;
    QTest::newRow("footer alone") << false << true << 1 << 49;
}

void TestReportEngine::footerKeepsItsLastRow()
{
    QFETCH(bool, keep);
    QFETCH(bool, prepareAgain);
    QFETCH(int, pageOfLastRow);
    QFETCH(int, handlerRuns);
    MovementData data(MovementData::groups(1, 49));
    ListReport list(data.query);
    list.addProductGroup(5).setKeepFooterWithLastRow(keep);
    list.r.detail().setPreparesAgainAtPageTop(prepareAgain);
    // Each new preparation overwrites the entry, so the map ends up with the state that was in
    // force when the row was printed.
    QMap<int, bool> atTop;   // row (exibir_produto) -> atPageTop when it was last prepared
    int runs = 0;
    list.r.detail().beforePrint = [&](Band &) {
        ++runs;
        atTop[int(list.pipeline.value(QStringLiteral("exibir_produto")).toInt())] = list.r.atPageTop();
    };
    const std::vector<Page> pages = generate(list.r);
    // Two pages in all three cases. What differs is whether page 2 holds the footer alone or the
    // row with it.
    QCOMPARE(int(pages.size()), 2);
    // Row 49 is worth 149 and its footer repeats that figure, so the first hit is the row and the
    // last is the footer.
    QCOMPARE(findText(pages, QStringLiteral("149,00")).first().page, pageOfLastRow);   // the row
    QCOMPARE(findText(pages, QStringLiteral("149,00")).size(), 2);                   // and the footer
    QCOMPARE(findText(pages, QStringLiteral("149,00")).last().page, 2);
    QCOMPARE(findText(pages, QStringLiteral("148,00")).first().page, 1);
    QCOMPARE(runs, handlerRuns);
    QVERIFY(atTop.value(1));
    QVERIFY(!atTop.value(48));
    // True only if the handler ran again after the move. With a single run it still holds the
    // answer from page 1, although the row was printed first on page 2.
    QCOMPARE(atTop.value(49), keep && prepareAgain);
    // The row that moved is printed once, not left behind on page 1 as well.
    QCOMPARE(columnTexts(pages, 10).count(QStringLiteral("P1")), 49);
}

// A group's outline entry takes the text its function gives, from the group's first row,
// on the page where the group starts; every page has its own entry.
void TestReportEngine::groupOutlineEntriesTakeTheirText()
{
    MovementData data(MovementData::groups(3, 30));
    ListReport list(data.query);
    // The function gets the pipeline while it stands on the group's first row, so it can combine
    // fields that the group itself does not use.
    list.addProductGroup(5).outlineText = [](const DataPipeline &p) {
        return p.value(QStringLiteral("codigo_produto")).toText() + QStringLiteral(" - ") +
               p.value(QStringLiteral("descricao")).toText();
    };
    const std::vector<Page> pages = generate(list.r);
    QStringList entries;
    for (const Page &p : pages)
        for (const OutlineEntry &e : p.outline)
            entries << QStringLiteral("%1:%2:%3").arg(e.level).arg(e.page).arg(e.text);
    // P1 and its footer take 31 places and P2 the next 31, so P2 runs over to page 2. It has one
    // entry all the same, on the page where it starts, and P3 starts on page 2.
    QCOMPARE(entries, (QStringList{"0:1:Página 1", "1:1:P1 - linha 1.1", "1:1:P2 - linha 2.1", "0:2:Página 2",
                                   "1:2:P3 - linha 3.1"}));
}

// A group none of whose bands print (its rows hidden, no header or footer) has no outline
// entry: the next group's first row carries only that group's entry.
void TestReportEngine::groupThatPrintsNothingHasNoOutlineEntry()
{
    MovementData data(MovementData::groups(3, 2));
    ListReport list(data.query);
    // Added directly and not through addProductGroup(), because that one puts a field in the
    // footer and the group here must have nothing to print.
    Group &g = list.r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("codigo_produto"));
    g.header().setHeight(0);
    g.footer().setHeight(0);
    // Hides the detail for both rows of P2, so that group takes no room and prints nothing.
    list.r.detail().beforePrint = [&](Band &b) {
        b.setVisible(list.pipeline.value(QStringLiteral("codigo_produto")).toText() != QLatin1String("P2"));
    };
    const std::vector<Page> pages = generate(list.r);
    QCOMPARE(pages.size(), size_t(1));
    QStringList entries;
    for (const OutlineEntry &e : pages[0].outline)
        entries << QStringLiteral("%1:%2:%3@%4").arg(e.level).arg(e.page).arg(e.text).arg(unitsToMm(e.top), 0, 'f', 1);
    // P1 starts under the header at 30 mm and its two rows take 10 mm, so P3 follows at 40. An
    // entry for P2 at the same place would send the reader to rows of P3.
    QCOMPARE(entries, (QStringList{"0:1:Página 1@0.0", "1:1:P1@30.0", "1:1:P3@40.0"}));
}

// The page text index counts every occurrence (case-insensitive, never across two texts)
// as the pages print them, and boxes each one inside its text's box.
void TestReportEngine::textIndexCountsEveryHit_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("total");
    QTest::newRow("a product's code on its rows") << "P2" << 30;
    QTest::newRow("case-insensitive") << "p2" << 30;
    // Row 30 of the second group is worth 230, and the footer repeats the last row. This test sets
    // no separators of its own, so the comma comes from the module's settings.
    QTest::newRow("a figure on a row and its footer") << "230,00" << 2;
    QTest::newRow("absent") << "P9" << 0;
    // Only the part before the line break is searched, which gives the 30 rows of P1.
    QTest::newRow("a line break ends the text") << "P1\nP2" << 30;
}

void TestReportEngine::textIndexCountsEveryHit()
{
    QFETCH(QString, needle);
    MovementData data(MovementData::groups(3, 30));
    ListReport list(data.query);
    list.addProductGroup(5);
    const std::vector<Page> pages = generate(list.r);
    PageTextIndex index;
    for (const Page &p : pages)
        index.append(p);
    // The needle as the index will use it. The count made by hand below has to use the same one,
    // or a needle with a line break would match nothing.
    const QString wanted = PageTextIndex::searchable(needle);
    const std::vector<int> counts = index.countPerPage(needle);
    QCOMPARE(int(counts.size()), int(pages.size()));
    int sum = 0;
    // The index is compared page by page with a plain count over the text runs, so hits on the
    // wrong page do not cancel out in the sum.
    for (size_t i = 0; i < pages.size(); ++i) {
        int expected = 0;
        for (const Primitive &item : pages[i].items)
            if (const auto *t = std::get_if<TextRun>(&item))
                expected += int(t->text.count(wanted, Qt::CaseInsensitive));
        QCOMPARE(counts[i], expected);
        const std::vector<QRectF> boxes = PageTextIndex::hitBoxes(pages[i], needle);
        // The number of boxes must agree with the count, since one is used to draw the hits and
        // the other to number them.
        QCOMPARE(int(boxes.size()), expected);
        for (const QRectF &b : boxes)
            QVERIFY(b.width() > 0 && b.left() >= 0 && b.right() <= pages[i].size.width());
        sum += expected;
    }
    QFETCH(int, total);
    QCOMPARE(sum, total);
    const SearchHits hits(wanted, counts);
    QCOMPARE(hits.total(), total);
    // Hits and pages are numbered from 1, while the position of a hit within its page counts from
    // 0 and so has to stay below that page's count.
    for (int n = 1; n <= hits.total(); ++n) {
        const int page = hits.pageOf(n);
        QVERIFY(page >= 1 && counts[size_t(page - 1)] > hits.indexOnPage(n));
    }
}

// The viewer's search counts the hits of every page, goes to the first one from the shown
// page on, and the next and previous hits wrap round.
void TestReportEngine::viewerFindsHitsAcrossPages()
{
    MovementData data(MovementData::groups(3, 30));
    ListReport list(data.query);
    list.addProductGroup(5);
    Viewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    viewer.setReport(&list.r);
    // Fills the viewer without going through print() and a device type.
    viewer.generate();
    QCOMPARE(viewer.pageCount(), 2);
    QSignalSpy changed(&viewer, &Viewer::searchChanged);
    // The search starts from the page shown. P1 is only on page 1, so starting here makes it wrap.
    viewer.lastPage();
    const int total = viewer.find(QStringLiteral("p1"));
    QCOMPARE(total, viewer.hitCount());
    QCOMPARE(total, 30);
    QCOMPARE(viewer.currentHit(), 1);   // nothing on page 2: wraps to the first hit
    QCOMPARE(viewer.absolutePageNo(), 1);
    QCOMPARE(int(viewer.hitBoxes().size()), 30);
    QVERIFY(changed.count() >= 1);
    // Going back from the first hit leads to the last one, and the next step forward returns to
    // the first.
    viewer.findPrevious();
    QCOMPARE(viewer.currentHit(), 30);
    viewer.findNext();
    QCOMPARE(viewer.currentHit(), 1);
    // A new search replaces the old one. The first two groups take 62 places, so P3 lies wholly on
    // page 2 and the viewer has to turn to it.
    QCOMPARE(viewer.find(QStringLiteral("P3")), 30);
    QCOMPARE(viewer.absolutePageNo(), 2);
    QCOMPARE(viewer.hitPage(viewer.currentHit()), 2);
    viewer.clearSearch();
    QCOMPARE(viewer.hitCount(), 0);
    QVERIFY(viewer.hitBoxes().empty());
}

// Without a printer on the system the dialog proposes the report's own file; its page range
// goes up to the pages of the report; the file and the copies chosen are proposed again at
// the next print of the session, the range is not: every print starts from all the pages.
void TestReportEngine::printDialogProposesTheReportFileAndKeepsTheChoice()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer: the dialog proposes it");
    // The choice is kept for the whole process, so it is cleared before the test, in case an
    // earlier print left one, and again at the end by the guard.
    PrintChoice::session().clear();
    const auto forget = qScopeGuard([] { PrintChoice::session().clear(); });
    MovementData data(MovementData::groups(1, 100));
    ListReport list(data.query);   // 3 pages
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Report.pdf"));
    list.r.setTextFileName(path);
    list.r.setAllowPrintToFile(true);

    // What the dialog proposed, copied out while it was open, because the dialog is gone by the
    // time the checks run.
    struct Seen {
        QString file;
        int maxPage = 0;
        bool range = false;
        int from = 0, to = 0;
        int copies = 0;
    };
    // Prints once, accepts the dialog as it is and returns what it showed. The timer writes into
    // `seen` while printReport() is still running, so the reference is valid.
    const auto print = [&](int pageCount) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QPrinter &p = *dialog->printer();
            seen = Seen{p.outputFileName(), dialog->maxPage(), p.printRange() == QPrinter::PageRange, p.fromPage(),
                        p.toPage(), p.copyCount()};
            dialog->accept();
        });
        // A fresh printer for each call: a file or number of copies that shows up the second time
        // can come only from the session's choice.
        QPrinter printer(QPrinter::HighResolution);
        printReport(list.r, printer, nullptr, pageCount);
        return seen;
    };

    // With nothing remembered, the report's own file is proposed, the upper page is the count
    // passed in, and accepting writes all three pages.
    Seen first = print(3);
    QCOMPARE(first.file, path);
    QCOMPARE(first.maxPage, 3);
    QVERIFY(!first.range);
    QCOMPARE(pdfPageCount(path), 3);

    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(dir.filePath(QStringLiteral("outro.pdf")));
    chosen.setPrintRange(QPrinter::PageRange);
    chosen.setFromTo(2, 3);
    chosen.setCopyCount(2);
    // Takes the place of a user's choice in the dialog: another file, pages 2 to 3 and two copies.
    PrintChoice::session().remember(chosen);
    // Zero stands for a page count that is not known yet.
    Seen second = print(0);
    QCOMPARE(second.file, dir.filePath(QStringLiteral("outro.pdf")));
    QCOMPARE(second.maxPage, 99999);   // pages not known: up to 99,999
    QVERIFY(!second.range);            // all the pages of this report
    // The copies are remembered and proposed again, yet the file checked below has 3 pages and not
    // 6.
    QCOMPARE(second.copies, 2);
    // Copies make no sense in one file: the report once, through the PDF writer.
    QCOMPARE(pdfPageCount(dir.filePath(QStringLiteral("outro.pdf"))), 3);
}

// The report's file proposed in a folder that does not exist yet: the folder is made; when
// it cannot be made, the file is proposed in the home folder.
void TestReportEngine::proposedPrintFile()
{
    QTemporaryDir dir;
    const QString inNewFolder = dir.filePath(QStringLiteral("Documentos/Report.pdf"));
    // Asking for the proposal is what creates the folder, as the next check shows; the path itself
    // comes back unchanged.
    QCOMPARE(proposedFile(inNewFolder), inNewFolder);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Documentos"))).isDir());
    // A plain file where a folder would be needed. Making the folder then fails for any user, root
    // included, which permissions alone would not ensure.
    QFile blocker(dir.filePath(QStringLiteral("arquivo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(proposedFile(dir.filePath(QStringLiteral("arquivo/Report.pdf"))), QDir::home().filePath(QStringLiteral("Report.pdf")));
}

// Supplies main() with a QApplication, which the viewer and the dialogs need. The .moc file
// included after it holds the meta-object code, because the test class is declared in a source
// file and not in a header.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
