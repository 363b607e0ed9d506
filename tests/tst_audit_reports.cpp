// The two stock audit report layouts generated over the audit statements on the shared
// fixture, on SQLite and on PostgreSQL: what prints on which row of which page (product
// identity on the first row, product footers, subtotals, grand totals, page breaks with
// product groups kept together), the page frame, the number format, the logo fetched once
// per report object, the page of a result without rows and the header's filter echo.
#include "audit/AuditRun.h"
#include "audit/RunSinks.h"
#include "report/KeptRows.h"
#include "report/TextDump.h"
#include "audit/AuditReport.h"
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "report/DataPipeline.h"
#include "report/Page.h"
#include "report/Report.h"
#include "report/Units.h"
#include "support/AuditFixtureDatabases.h"
#include "support/SharedMaterialFixture.h"
#include "support/PdfReadBack.h"
#include "support/XlsxReadBack.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

using report::unitsToMm;

namespace {

struct Run : audit::AuditFilters {
    Run()
    {
        company = 1;
        from = QDate(2026, 3, 3);
        to = QDate(2026, 3, 31);
    }
};

// A length in millimetres rounded to 0.01 mm, for comparisons.
double mm(double value)
{
    return std::round(value * 100) / 100;
}

// Page content as a person reads it: the texts of one line (same top) left to right,
// bold ones between asterisks.
struct PageView {
    int number = 0;
    std::map<int, QStringList> rows;   // top in 0.01 mm -> texts
    QHash<QString, QRectF> boxes;       // text -> its first box, mm
    QList<QLineF> lines;                // mm
    QList<report::ImageItem> images;

    // The lines of texts between two heights of the sheet (mm).
    QStringList rowsBetween(double topMm, double bottomMm) const
    {
        QStringList out;
        for (const auto &[top, texts] : rows)
            if (top >= qRound(topMm * 100) && top < qRound(bottomMm * 100))
                out << texts.join(QLatin1Char('|'));
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (const auto &[top, texts] : rows)
            out << texts;
        return out;
    }
    // Top (mm) of the first line holding `text`; -1 when none.
    double topOf(const QString &text) const
    {
        for (const auto &[top, texts] : rows)
            if (texts.contains(text))
                return top / 100.0;
        return -1;
    }
};

class ViewSink : public report::PageSink {
public:
    void page(report::Page &&p) override
    {
        PageView view;
        view.number = p.number;
        std::map<int, std::vector<std::pair<double, QString>>> cells;
        for (const report::Primitive &item : p.items) {
            if (const auto *t = std::get_if<report::TextRun>(&item)) {
                const QString text = t->font.bold() ? QLatin1Char('*') + t->text + QLatin1Char('*') : t->text;
                cells[qRound(unitsToMm(t->rect.top()) * 100)].push_back({t->rect.left(), text});
                if (!view.boxes.contains(text))
                    view.boxes.insert(text, QRectF(unitsToMm(t->rect.x()), unitsToMm(t->rect.y()),
                                                   unitsToMm(t->rect.width()), unitsToMm(t->rect.height())));
            } else if (const auto *l = std::get_if<report::LineItem>(&item)) {
                view.lines << QLineF(unitsToMm(l->line.x1()), unitsToMm(l->line.y1()), unitsToMm(l->line.x2()),
                                     unitsToMm(l->line.y2()));
            } else if (const auto *i = std::get_if<report::ImageItem>(&item)) {
                view.images << *i;
            }
        }
        for (auto &[top, list] : cells) {
            std::sort(list.begin(), list.end());
            QStringList texts;
            for (const auto &c : list)
                texts << c.second;
            view.rows[top] = texts;
        }
        pages.push_back(std::move(view));
    }
    std::vector<PageView> pages;
};

// The sheet: A4 landscape, 6.35 mm margins. Body rows lie between the header (50.8 mm)
// and the page footer.
constexpr double kBodyTop = 6.35 + 50.8;
constexpr double kSheetBottom = 210.0 - 6.35;

QByteArray bmp(const QColor &colour)
{
    QImage image(40, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

// The statement each layout reads.
static QStringList statementOf(audit::ReportKind kind, audit::Engine engine)
{
    switch (kind) {
    case audit::ReportKind::Analitico: return audit::statementRelatorioAnalitico(engine);
    case audit::ReportKind::Movimentos: return audit::statementRelatorioMovimentos(engine);
    default: return audit::statementRelatorioSintetico(engine);
    }
}

class TestAuditReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void analyticRows_data();
    void analyticRows();
    void syntheticRows_data();
    void syntheticRows();
    void pageFrame_data();
    void pageFrame();
    void productGroupsKeptTogether_data();
    void productGroupsKeptTogether();
    void analyticFootersOnEveryPage_data();
    void analyticFootersOnEveryPage();
    void numberFormat_data();
    void numberFormat();
    void emptyResult_data();
    void emptyResult();
    void movementTypeRows();
    void productOutlineNodes_data();
    void productOutlineNodes();
    void logoOncePerReportObject_data();
    void logoOncePerReportObject();
    void filterEcho_data();
    void filterEcho();
    void companyNotPermitted_data();
    void companyNotPermitted();
    void rowsReadOncePerRun_data();
    void rowsReadOncePerRun();
    void workbookOfOneReading_data();
    void workbookOfOneReading();
    void pdfFingerprintAfterItsPages_data();
    void pdfFingerprintAfterItsPages();
    void workbookContinuedOnFurtherSheets();
    void analyticPagesOfAThousand();
    void movementTypeMaterialLines_data();
    void movementTypeMaterialLines();

private:
    void addEngines();
    bool useEngine(const QString &engine);
    std::vector<PageView> generate(audit::ReportKind kind, const audit::AuditFilters &filters,
                                   const audit::FilterEcho &echo = {});
    void exec(const QString &sql, const QByteArray &bytes = {});

    std::unique_ptr<testsupport::AuditFixtureDatabases> m_fixture;
    std::optional<db::Database> m_base;
    db::FormatSettings m_savedFormats;
};

void TestAuditReports::initTestCase()
{
    m_savedFormats = db::FormatSettings::module();
    db::FormatSettings::module().decimalSeparator = QLatin1Char(',');
    db::FormatSettings::module().thousandSeparator = QLatin1Char('.');
    db::FormatSettings::module().shortDateFormat = QStringLiteral("dd/MM/yyyy");

    try {
        m_fixture = std::make_unique<testsupport::AuditFixtureDatabases>(
            testsupport::AuditFixtureDatabases::Connections::KeepOpen);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditReports::cleanupTestCase()
{
    m_base.reset();
    m_fixture.reset();
    db::FormatSettings::module() = m_savedFormats;
}

// The module's database "Data_Base" over the engine's connection; false without it.
bool TestAuditReports::useEngine(const QString &engine)
{
    m_base.reset();
    const bool sqlite = engine == QLatin1String("sqlite");
    if (!sqlite && !m_fixture->postgres())
        return false;
    m_base.emplace(QStringLiteral("Data_Base"));
    m_base->setDriver(sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRES"));
    m_base->attach(sqlite ? static_cast<void *>(m_fixture->sqlite()) : static_cast<void *>(m_fixture->postgres()));
    exec(sqlite ? QStringLiteral("select talvo_pkg_talvo_set_empresa(1)") : QStringLiteral("call talvo.pkg_talvo_set_empresa(1)"));
    return true;
}

void TestAuditReports::exec(const QString &sql, const QByteArray &bytes)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    if (!bytes.isNull())
        q.paramByName(QStringLiteral("bytes")).setAsBytes(bytes);
    q.execSQL();
}

void TestAuditReports::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

std::vector<PageView> TestAuditReports::generate(audit::ReportKind kind, const audit::AuditFilters &filters,
                                                 const audit::FilterEcho &echo)
{
    const audit::Engine engine = audit::engineOfDriver(m_base->driver());
    db::Query q(QStringLiteral("Data_Base"));
    q.setForwardOnly(true);
    q.setSql(statementOf(kind, engine));
    audit::bindParameters(q, filters);
    audit::AuditReport report(kind, q);
    report.setEcho(echo);
    ViewSink sink;
    report.report().generate(sink);
    return std::move(sink.pages);
}

void TestAuditReports::analyticRows_data()
{
    addEngines();
}

// Every movement on its row; the product's identity on its first row only; after the
// product's last row, its closing balance in bold.
void TestAuditReports::analyticRows()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const std::vector<PageView> pages = generate(audit::ReportKind::Analitico, Run{});
    QCOMPARE(pages.size(), size_t(1));
    const QStringList expected{
        "1001|Traseiro Resfriado|Carcaças|Bovinos|02013000|02/03/2026|10|E|CC|Saldo Inicial|100,00|10,00|1.000,00|100,00|10,00|1.000,00",
        "10/03/2026|10|E|NF|5001|50,00|12,00|600,00|150,00|10,67|1.600,00",
        "26/03/2026|10|S|NF|6003|-5,00|12,00|-60,00|145,00|10,62|1.540,00",
        "26/03/2026|11|S|NF|6003|-1,00|12,00|-12,00|144,00|10,61|1.528,00",
        "*144,00*|*10,61*|*1.528,00*",
        "2001|Fígado Bovino|Miúdos|Bovinos|02013000|01/03/2026|12|E|OP|9001|2,00|5,00|10,00|2,00|5,00|10,00",
        "02/03/2026|11|S|CC|Saldo Inicial|-5,00|5,00|-25,00|-3,00|5,00|-15,00",
        "31/03/2026|11|E|NF|6004|8,00|5,00|40,00|5,00|5,00|25,00",
        "*5,00*|*5,00*|*25,00*",
        "5001|Contrafilé|Carcaças|Bovinos|02013000|01/03/2026|12|E|OP|9001|40,00|20,00|800,00|40,00|20,00|800,00",
        "02/03/2026|11|E|CC|Saldo Inicial|30,00|20,00|600,00|70,00|20,00|1.400,00",
        "16/03/2026|12|S|OP|9001|-40,00|22,00|-880,00|30,00|17,33|520,00",
        "20/03/2026|11|S|NF|6001|-30,00|22,00|-660,00|0,00|0,00|-140,00",
        "25/03/2026|10|S|NF|6002|-5,00|22,00|-110,00|-5,00|50,00|-250,00",
        "01/04/2026|12|S|OP|9003|-1,00|22,00|-22,00|-6,00|45,33|-272,00",
        "*-6,00*|*45,33*|*-272,00*",
    };
    const PageView &page = pages.front();
    QCOMPARE(page.rowsBetween(kBodyTop, kSheetBottom - 11.1), expected);

    // Rows 3.7 mm apart; the product footer (6.1 mm, figures 1.3 mm down) follows the
    // product's last row, with a full-width line on its top.
    const double first = page.topOf(QStringLiteral("1001"));
    QCOMPARE(first, mm(kBodyTop + 0.5));
    QCOMPARE(page.topOf(QStringLiteral("2001")), mm(first + 4 * 3.7 + 6.1));
    const double footerTop = first - 0.5 + 4 * 3.7;
    QCOMPARE(page.topOf(QStringLiteral("*1.528,00*")), mm(footerTop + 1.3));
    const auto fullWidthAt = [&](double y) {
        return std::count_if(page.lines.begin(), page.lines.end(), [&](const QLineF &l) {
            return std::abs(l.y1() - y) < 0.2 && l.y1() == l.y2() && std::abs(l.x1() - 6.35) < 0.01 &&
                   std::abs(l.x2() - 290.65) < 0.01;
        });
    };
    QCOMPARE(fullWidthAt(footerTop + 0.13), 1);
    // The table closes with a full-width line after the last product footer.
    const double bodyEnd = kBodyTop + 13 * 3.7 + 3 * 6.1;
    QCOMPARE(fullWidthAt(bodyEnd + 0.13), 1);
}

void TestAuditReports::syntheticRows_data()
{
    addEngines();
}

// One row per product and warehouse; the product's identity on its first row; a bold
// subtotal only for products with more than one row; the grand totals after the last row.
void TestAuditReports::syntheticRows()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const std::vector<PageView> pages = generate(audit::ReportKind::Sintetico, Run{});
    QCOMPARE(pages.size(), size_t(1));
    const QStringList expected{
        "1001|Traseiro Resfriado|Carcaças|Bovinos|02013000|10|100,00|10,00|1.000,00|50,00|12,00|600,00|-5,00|12,00|-60,00|145,00|10,62|1.540,00",
        "11|0,00|0,00|0,00|0,00|0,00|0,00|-1,00|12,00|-12,00|-1,00|12,00|-12,00",
        "*100,00*|*10,00*|*1.000,00*|*50,00*|*12,00*|*600,00*|*-6,00*|*12,00*|*-72,00*|*144,00*|*10,61*|*1.528,00*",
        "5001|Contrafilé|Carcaças|Bovinos|02013000|10|0,00|0,00|0,00|0,00|0,00|0,00|-5,00|22,00|-110,00|-5,00|22,00|-110,00",
        "11|30,00|20,00|600,00|0,00|0,00|0,00|-30,00|22,00|-660,00|0,00|0,00|-60,00",
        "12|0,00|0,00|0,00|40,00|20,00|800,00|-41,00|22,00|-902,00|-1,00|102,00|-102,00",
        "*30,00*|*20,00*|*600,00*|*40,00*|*20,00*|*800,00*|*-76,00*|*22,00*|*-1.672,00*|*-6,00*|*45,33*|*-272,00*",
        "130,00|12,31|1.600,00|90,00|15,56|1.400,00|-82,00|21,27|-1.744,00|138,00|9,10|1.256,00",
    };
    const PageView &page = pages.front();
    QCOMPARE(page.rowsBetween(kBodyTop, kSheetBottom - 8.2), expected);

    // The grand totals follow the closing line of the table; the opening weight total sits
    // at 122.2 mm, 13.0 mm wide (right-aligned: ends at 135.2).
    QCOMPARE(page.topOf(QStringLiteral("1001")), mm(kBodyTop + 0.4));
    const double bodyEnd = kBodyTop + 5 * 3.4 + 2 * 5.6;
    QCOMPARE(page.topOf(QStringLiteral("130,00")), mm(bodyEnd + 0.5 + 1.0));
    QCOMPARE(page.boxes.value(QStringLiteral("130,00")).right(), mm(6.35 + 122.2 + 13.0));
    QCOMPARE(page.topOf(QStringLiteral("*-1.672,00*")), mm(kBodyTop + 5 * 3.4 + 5.6 + 1.4));
}

void TestAuditReports::pageFrame_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("footerHeight");
    QTest::addColumn<double>("pageCaptionRight");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" analytic")))
            << engine << int(audit::ReportKind::Analitico) << QStringLiteral("Auditoria Estoque - Analítico") << 11.1 << 276.0;
        QTest::newRow(qPrintable(engine + QStringLiteral(" synthetic")))
            << engine << int(audit::ReportKind::Sintetico) << QStringLiteral("Auditoria Estoque - Sintético") << 8.2 << 277.3;
        QTest::newRow(qPrintable(engine + QStringLiteral(" movement types")))
            << engine << int(audit::ReportKind::Movimentos) << QStringLiteral("Auditoria Estoque - Por Tipo de Movimento")
            << 8.2 << 277.3;
    }
}

// Header, filter echo, report code and page footer where the layout puts them (mm from
// the sheet's top-left corner: the layout's positions plus the 6.35 mm margins).
void TestAuditReports::pageFrame()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(double, footerHeight);
    QFETCH(double, pageCaptionRight);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const audit::FilterEcho echo{QStringLiteral(" 01 - FRIGORIFICO TESTE LTDA"), QStringLiteral("0 - < Todos >"),
                                 QStringLiteral("1001 - Traseiro Resfriado"), QStringLiteral("0 - < Todas >"),
                                 QStringLiteral("03/03/2026 a 31/03/2026"), QString()};
    std::vector<PageView> pages;
    ViewSink sink;
    {
        const audit::Engine e = audit::engineOfDriver(m_base->driver());
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(statementOf(audit::ReportKind(kind), e));
        Run run;
        run.product = QStringLiteral("1001");
        audit::bindParameters(q, run);
        audit::AuditReport report(audit::ReportKind(kind), q);
        report.setEcho(echo);
        QCOMPARE(report.report().pageSetup().paperSizeMm(), QSizeF(297, 210));
        report.report().generate(sink);
        QCOMPARE(report.report().passes(), kind == int(audit::ReportKind::Analitico) ? 1 : 2);
    }
    QCOMPARE(sink.pages.size(), size_t(1));
    const PageView &page = sink.pages.front();

    const auto at = [&](double topMm) { return page.rowsBetween(topMm - 0.02, topMm + 0.02); };
    QCOMPARE(at(6.35 + 9.5), QStringList{"*" + title + "*"});
    QCOMPARE(at(6.35 + 19.1), QStringList{"Empresa:| 01 - FRIGORIFICO TESTE LTDA"});
    QCOMPARE(at(6.35 + 22.8), QStringList{"Almoxarifado:|0 - < Todos >"});
    QCOMPARE(at(6.35 + 26.5), QStringList{"Produto:|1001 - Traseiro Resfriado"});
    QCOMPARE(at(6.35 + 30.2), QStringList{"Conta Estoque:|0 - < Todas >"});
    QCOMPARE(at(6.35 + 33.9), QStringList{"Período:|03/03/2026 a 31/03/2026"});
    QCOMPARE(at(6.35 + 35.1), QStringList{"*CST004*"});
    const QString headings = kind == int(audit::ReportKind::Analitico)
        ? "*Produto*|*Descrição*|*Grupo*|*Família*|*NCM*|*Data*|*Almox.*|*E/S*|*Origem*|*Documento*|*Quantidade*|"
          "*C.M.P.*|*Total*|*Quantidade*|*C.M.P.*|*Total*"
        : kind == int(audit::ReportKind::Movimentos)
        ? "*Produto*|*Descrição*|*Almox.*|*Quantidade*|*Total*|*Quantidade*|*Total*|*Quantidade*|*Total*|*Quantidade*|"
          "*Total*|*Quantidade*|*Total*|*Quantidade*|*Total*|*Quantidade*|*Total*|*Prod./MP*"
        : "*Produto*|*Descrição*|*Grupo*|*Família*|*NCM*|*Almox.*|*Quantidade*|*CMP*|*Total*|*Quantidade*|*CMP*|"
          "*Total*|*Quantidade*|*CMP*|*Total*|*Quantidade*|*CMP*|*Total*";
    QCOMPARE(at(6.35 + 46.8), QStringList{headings});
    QCOMPARE(at(6.35 + 40.7),
             QStringList{kind == int(audit::ReportKind::Analitico) ? QStringLiteral("*Saldo*")
                         : kind == int(audit::ReportKind::Movimentos)
                             ? QStringLiteral("*Saldo Inicial*|*Compras*|*Produção*|*Consumo*|*Serviços*|*Vendas*|*Saldo Final*|*Rendimento*")
                             : QStringLiteral("*Inicial*|*Entradas*|*Saídas*|*Saldo*")});

    const QString user = engine == QLatin1String("sqlite") ? QStringLiteral("TALVO$ADMIN") : QString();
    const QStringList footer = page.rowsBetween(kSheetBottom - footerHeight, kSheetBottom);
    QCOMPARE(footer.size(), 1);
    const QRegularExpression shape(QStringLiteral(
        "^VANDREKO Software\\|Usuário: (\\S+)\\|Emissão\\|\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\|Pág\\.:\\|1$"));
    const QRegularExpressionMatch m = shape.match(footer.first());
    QVERIFY2(m.hasMatch(), qPrintable(footer.first()));
    if (!user.isEmpty())
        QCOMPARE(m.captured(1), user);
    QCOMPARE(page.topOf(QStringLiteral("VANDREKO Software")), mm(kSheetBottom - footerHeight + 2.0));
    const auto right = [&](const QString &text) { return mm(page.boxes.value(text).right()); };
    QCOMPARE(right(QStringLiteral("Pág.:")), mm(6.35 + pageCaptionRight));
    QCOMPARE(right(QStringLiteral("1")), mm(6.35 + 281.3));
    QCOMPARE(right("*" + title + "*"), mm(6.35 + 281.5));
    QCOMPARE(right(QStringLiteral("Conta Estoque:")), mm(6.35 + 24.6));
    QCOMPARE(right(QStringLiteral("Período:")), mm(6.35 + 24.3));
    QCOMPARE(mm(page.boxes.value(QStringLiteral("Emissão")).left()), mm(6.35 + 218.3));
    QCOMPARE(mm(page.boxes.value(QStringLiteral("VANDREKO Software")).left()), mm(6.35 + 2.4));
}

void TestAuditReports::productGroupsKeptTogether_data()
{
    addEngines();
}

// Fourteen products of three rows and a subtotal each (15.8 mm): eight fit the first
// page's 137.8 mm of body; the ninth, which would split, starts the second page whole.
void TestAuditReports::productGroupsKeptTogether()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.company = 3;
    const std::vector<PageView> pages = generate(audit::ReportKind::Sintetico, run);
    QCOMPARE(pages.size(), size_t(2));
    // Each row by what it starts with: P the product's first row (its code), W a further
    // warehouse of it, T its subtotal (bold), S the grand totals.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QStringList kinds[2];
    for (int page = 0; page < 2; ++page)
        for (const QString &row : pages[page].rowsBetween(kBodyTop, kSheetBottom - 8.2)) {
            const QString first = row.section(QLatin1Char('|'), 0, 0);
            if (first.startsWith(QLatin1String("80")))
                kinds[page] << "P" + first;
            else if (first == QLatin1String("30") || first == QLatin1String("31") || first == QLatin1String("32"))
                kinds[page] << QStringLiteral("W");
            else if (first.startsWith(QLatin1Char('*')))
                kinds[page] << QStringLiteral("T") + first;
            else
                kinds[page] << QStringLiteral("S") + first;
        }
    const auto products = [&](int from, int to) {
        QStringList out;
        for (int p = from; p <= to; ++p)
            out << QStringLiteral("P%1").arg(8000 + p) << "W" << "W"
                << "T*" + brazil.toString(300.0 * p + 30 + 31 + 32, 'f', 2) + "*";
        return out;
    };
    QCOMPARE(kinds[0], products(1, 8));
    double total = 0;
    for (int p = 1; p <= 14; ++p)
        total += 300.0 * p + 93;
    QCOMPARE(kinds[1], products(9, 14) << "S" + brazil.toString(total, 'f', 2));
    // The page header repeats on the second page, whose rows start right under it.
    QCOMPARE(pages[1].topOf(QStringLiteral("*Auditoria Estoque - Sintético*")), mm(6.35 + 9.5));
    QCOMPARE(pages[1].topOf(QStringLiteral("8009")), mm(kBodyTop + 0.4));
    QVERIFY(pages[0].topOf(QStringLiteral("Pág.:")) > 0);
    QCOMPARE(pages[1].rowsBetween(kSheetBottom - 8.2, kSheetBottom).first().section(QLatin1Char('|'), -1), QStringLiteral("2"));
}

void TestAuditReports::analyticFootersOnEveryPage_data()
{
    addEngines();
}

// A long analytic report flows over pages; each page has the header, its own page number
// and the closing line after its last row; no product footer is lost at the break.
void TestAuditReports::analyticFootersOnEveryPage()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.company = 3;
    const std::vector<PageView> pages = generate(audit::ReportKind::Analitico, run);
    QCOMPARE(pages.size(), size_t(2));
    int footers = 0;
    int rows = 0;
    for (const PageView &page : pages) {
        QCOMPARE(page.topOf(QStringLiteral("*Auditoria Estoque - Analítico*")), mm(6.35 + 9.5));
        QCOMPARE(page.rowsBetween(kSheetBottom - 11.1, kSheetBottom).first().section(QLatin1Char('|'), -1),
                 QString::number(page.number));
        for (const QString &row : page.rowsBetween(kBodyTop, kSheetBottom - 11.1))
            ++(row.startsWith(QLatin1Char('*')) ? footers : rows);
    }
    QCOMPARE(rows, 14 * 3);
    QCOMPARE(footers, 14);
}

void TestAuditReports::numberFormat_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("negativeTotal");
    QTest::addColumn<QString>("balance");
    QTest::newRow("Brazilian separators") << "," << "." << "-1.744,00" << "1.256,00";
    QTest::newRow("English separators") << "." << "," << "-1,744.00" << "1,256.00";
}

// Figures with two decimals, thousands grouped, a leading minus, separators of the locale.
void TestAuditReports::numberFormat()
{
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(QString, negativeTotal);
    QFETCH(QString, balance);
    useEngine(QStringLiteral("sqlite"));
    db::FormatSettings &formats = db::FormatSettings::module();
    formats.decimalSeparator = decimal.at(0);
    formats.thousandSeparator = thousands.at(0);
    const std::vector<PageView> pages = generate(audit::ReportKind::Sintetico, Run{});
    formats.decimalSeparator = QLatin1Char(',');
    formats.thousandSeparator = QLatin1Char('.');
    const QStringList totals = pages.front().rowsBetween(kBodyTop, kSheetBottom - 8.2).last().split(QLatin1Char('|'));
    QCOMPARE(totals.value(8), negativeTotal);
    QCOMPARE(totals.value(11), balance);
}

void TestAuditReports::emptyResult_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" analytic"))) << engine << int(audit::ReportKind::Analitico);
        QTest::newRow(qPrintable(engine + QStringLiteral(" synthetic"))) << engine << int(audit::ReportKind::Sintetico);
        QTest::newRow(qPrintable(engine + QStringLiteral(" movement types"))) << engine << int(audit::ReportKind::Movimentos);
    }
}

// The summary by movement type of product 5001 in its three warehouses: the product's
// identity and its yield (40 kg put out over 40 + 1 kg consumed, three decimals) on its
// first row only, the bold subtotal, the grand totals equal to it.
void TestAuditReports::movementTypeRows()
{
    useEngine(QStringLiteral("sqlite"));
    Run run;
    run.product = QStringLiteral("5001");
    const std::vector<PageView> pages = generate(audit::ReportKind::Movimentos, run);
    QCOMPARE(pages.size(), size_t(1));
    const QStringList rows = pages.front().rowsBetween(kBodyTop, kSheetBottom - 8.2);
    QCOMPARE(rows, (QStringList{
        "5001|Contrafilé|10|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|-5,00|-110,00|-5,00|-110,00|0,976",
        "11|30,00|600,00|0,00|0,00|0,00|0,00|0,00|0,00|-30,00|-660,00|0,00|0,00|0,00|-60,00",
        "12|0,00|0,00|0,00|0,00|40,00|800,00|-41,00|-902,00|0,00|0,00|0,00|0,00|-1,00|-102,00",
        "*30,00*|*600,00*|*0,00*|*0,00*|*40,00*|*800,00*|*-41,00*|*-902,00*|*-30,00*|*-660,00*|*-5,00*|*-110,00*|"
        "*-6,00*|*-272,00*",
        "30,00|600,00|0,00|0,00|40,00|800,00|-41,00|-902,00|-30,00|-660,00|-5,00|-110,00|-6,00|-272,00"}));
}

// No row: one page with the header, the echo, the headings, the line saying so and the
// footer; no totals.
void TestAuditReports::emptyResult()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.product = QString();   // an emptied product field matches no product
    audit::FilterEcho echo;
    echo.produto = QStringLiteral(" - < Todos >");
    const std::vector<PageView> pages = generate(audit::ReportKind(kind), run, echo);
    QCOMPARE(pages.size(), size_t(1));
    const PageView &page = pages.front();
    QCOMPARE(page.rowsBetween(kBodyTop, kSheetBottom - 11.1), QStringList{audit::kSemMovimento});
    QCOMPARE(page.topOf(audit::kSemMovimento), mm(kBodyTop + 3.0));
    QVERIFY(page.allTexts().contains(QStringLiteral("Produto:")));
    QVERIFY(page.allTexts().contains(QStringLiteral(" - < Todos >")));
    QVERIFY(page.allTexts().contains(QStringLiteral("VANDREKO Software")));

    // The same report object with rows again prints them, without the line.
    db::Query q(QStringLiteral("Data_Base"));
    const audit::Engine e = audit::engineOfDriver(m_base->driver());
    q.setSql(statementOf(audit::ReportKind(kind), e));
    audit::bindParameters(q, run);
    audit::AuditReport report(audit::ReportKind(kind), q);
    ViewSink empty;
    report.report().generate(empty);
    audit::bindParameters(q, Run{});
    q.close();
    ViewSink full;
    report.report().generate(full);
    QVERIFY(!full.pages.front().allTexts().contains(audit::kSemMovimento));
    QVERIFY(full.pages.front().allTexts().contains(QStringLiteral("1001")));
}

void TestAuditReports::logoOncePerReportObject_data()
{
    addEngines();
}

// The logo is read when a report object first prints; later prints of the same object
// keep that picture without asking the database again; a new object reads it anew.
void TestAuditReports::logoOncePerReportObject()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const auto setLogo = [&](const QByteArray &bytes) {
        exec(QStringLiteral("update talvo_fis.empresa set logotipo = :bytes where codigo_empresa = 1"), bytes);
    };
    const auto printedLogo = [](audit::AuditReport &r) -> QColor {
        ViewSink sink;
        r.report().generate(sink);
        const QList<report::ImageItem> &images = sink.pages.front().images;
        if (images.isEmpty())
            return QColor();
        const QRectF box(unitsToMm(images.first().rect.x()), unitsToMm(images.first().rect.y()),
                         unitsToMm(images.first().rect.width()), unitsToMm(images.first().rect.height()));
        if (box.toRect() != QRectF(6.35 + 0.8, 6.35 + 0.8, 46.6, 14.6).toRect())
            return Qt::magenta;
        return images.first().image.pixelColor(5, 5);
    };
    const audit::Engine e = audit::engineOfDriver(m_base->driver());
    db::Query synthetic(QStringLiteral("Data_Base"));
    synthetic.setSql(audit::statementRelatorioSintetico(e));
    audit::bindParameters(synthetic, Run{});

    setLogo(bmp(Qt::red));
    audit::AuditReport first(audit::ReportKind::Sintetico, synthetic);
    QCOMPARE(printedLogo(first), QColor(Qt::red));
    setLogo(bmp(Qt::blue));
    QCOMPARE(printedLogo(first), QColor(Qt::red));
    audit::AuditReport second(audit::ReportKind::Sintetico, synthetic);
    QCOMPARE(printedLogo(second), QColor(Qt::blue));

    // No logo, or bytes that are no picture: the report prints without one.
    db::Query analytic(QStringLiteral("Data_Base"));
    analytic.setSql(audit::statementRelatorioAnalitico(e));
    audit::bindParameters(analytic, Run{});
    exec(QStringLiteral("update talvo_fis.empresa set logotipo = null where codigo_empresa = 1"));
    audit::AuditReport withoutLogo(audit::ReportKind::Analitico, analytic);
    QCOMPARE(printedLogo(withoutLogo), QColor());
    setLogo(QByteArray("not a bitmap"));
    audit::AuditReport badLogo(audit::ReportKind::Analitico, analytic);
    QCOMPARE(printedLogo(badLogo), QColor());
    exec(QStringLiteral("update talvo_fis.empresa set logotipo = null where codigo_empresa = 1"));
}

void TestAuditReports::filterEcho_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<double>("warehouse");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("account");
    QTest::addColumn<QStringList>("echo");
    QTest::addColumn<QStringList>("warnings");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        const auto row = [&](const char *tag) -> QTestData & { return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + tag)) << engine; };
        row("nothing chosen") << 0.0 << "0" << 0.0
                              << QStringList{"0 - < Todos >", "0 - < Todos >", "0 - < Todas >"} << QStringList{};
        row("all chosen") << 11.0 << "1001" << 11031.0
                          << QStringList{"11 - Câmara Fria 2", "1001 - Traseiro Resfriado", "11031 - ESTOQUE CARNES"}
                          << QStringList{};
        row("warehouse of another company") << 20.0 << "0" << 0.0
                                            << QStringList{"20 - < Todos >", "0 - < Todos >", "0 - < Todas >"}
                                            << QStringList{"Almoxarifado não pertence à Empresa!"};
        row("unknown codes") << 99.0 << "9999" << 999.0 << QStringList{"99 - < Todos >", "9999 - < Todos >", "999 - "}
                             << QStringList{"Almoxarifado não encontrado!", "O produto informado não foi encontrado!",
                                            "Conta estoque não encontrada!"};
    }
}

// A run's echo reads as the window's fields and labels would, and the codes its look-ups
// refuse are named with the window's messages.
void TestAuditReports::filterEcho()
{
    QFETCH(QString, engine);
    QFETCH(double, warehouse);
    QFETCH(QString, product);
    QFETCH(double, account);
    QFETCH(QStringList, echo);
    QFETCH(QStringList, warnings);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.warehouse = warehouse;
    run.product = product;
    run.account = account;
    audit::RunRequest request;
    request.filters = run;
    audit::AuditRun auditRun(request);
    auditRun.check();
    const audit::FilterEcho result = auditRun.echo();
    const QStringList messages = auditRun.problems();
    QCOMPARE(result.empresa, QStringLiteral(" 01 - FRIGORIFICO TESTE LTDA"));
    QCOMPARE((QStringList{result.almoxarifado, result.produto, result.contaEstoque}), echo);
    QCOMPARE(result.periodo, QStringLiteral("03/03/2026 a 31/03/2026"));
    QCOMPARE(messages, warnings);
}

void TestAuditReports::companyNotPermitted_data()
{
    addEngines();
}

// Company 2 is not among the companies the user may see: no echo, an error.
void TestAuditReports::companyNotPermitted()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.company = 2;
    audit::RunRequest request;
    request.filters = run;
    audit::AuditRun auditRun(request);
    QVERIFY_THROWS_EXCEPTION(db::Error, auditRun.check());
}

void TestAuditReports::rowsReadOncePerRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("memoryCells");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        for (const int kind : {int(audit::ReportKind::Sintetico), int(audit::ReportKind::Analitico)}) {
            const QString name = engine + (kind == int(audit::ReportKind::Sintetico) ? " synthetic" : " analytic");
            QTest::newRow(qPrintable(name + " in memory")) << engine << kind << report::KeptRows::kDefaultMemoryCells;
            // Beyond 40 cells (one or two rows) the rest goes to the temporary file.
            QTest::newRow(qPrintable(name + " past the memory bound")) << engine << kind << qint64(40);
        }
    }
}

// A run reads its statement once: the synthetic's two passes and every later generation
// of the same run (a print from the preview) show the rows of that reading, also after the
// data changed in between, and rows kept past the memory bound (in the temporary file) give
// the same pages as rows kept in memory and as rows read straight from the statement.
void TestAuditReports::rowsReadOncePerRun()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(qint64, memoryCells);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    Run run;
    run.company = 3;   // fourteen products over two pages
    const audit::ReportKind reportKind = audit::ReportKind(kind);
    const audit::Engine sqlEngine = audit::engineOfDriver(m_base->driver());
    const auto pagesText = [](audit::AuditReport &r) {
        report::TextDumpSink sink;
        r.report().generate(sink);
        return sink.text();
    };

    db::Query straight(QStringLiteral("Data_Base"));
    straight.setForwardOnly(true);
    straight.setSql(reportKind == audit::ReportKind::Analitico ? audit::statementRelatorioAnalitico(sqlEngine)
                                                               : audit::statementRelatorioSintetico(sqlEngine));
    audit::bindParameters(straight, run);
    audit::AuditReport reference(reportKind, straight);
    const QString expected = pagesText(reference);
    QVERIFY(!expected.isEmpty());

    db::Query q(QStringLiteral("Data_Base"));
    q.setForwardOnly(true);
    q.setSql(straight.sql());
    audit::bindParameters(q, run);
    audit::AuditReport kept(reportKind, q);
    kept.readQueryOnce(memoryCells);
    QCOMPARE(pagesText(kept), expected);
    const auto *source = dynamic_cast<const report::KeptRowsSource *>(kept.pipeline().source());
    QVERIFY(source);
    QCOMPARE(source->queryRuns(), 1);
    QCOMPARE(source->kept().spilled(), memoryCells < 1000);

    // The data changes between the preview and the print: the print shows what was read,
    // where a report over the statement itself shows the change.
    exec(QStringLiteral("update talvo_ven.produto set descricao = descricao || ' X'"));
    const QString again = pagesText(kept);
    const QString reread = pagesText(reference);
    exec(QStringLiteral("update talvo_ven.produto set descricao = substr(descricao, 1, length(descricao) - 2)"));
    QVERIFY(reread != expected);
    QCOMPARE(again, expected);
    QCOMPARE(source->queryRuns(), 1);
}

void TestAuditReports::pdfFingerprintAfterItsPages_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        QTest::newRow(qPrintable(engine + " analytic")) << engine << int(audit::ReportKind::Analitico);
        QTest::newRow(qPrintable(engine + " synthetic")) << engine << int(audit::ReportKind::Sintetico);
        QTest::newRow(qPrintable(engine + " movement summary")) << engine << int(audit::ReportKind::Movimentos);
    }
}

// The PDF's pages are written as the rows arrive and the fingerprint of those rows after
// the last page: the metadata and the document information carry the SHA-256 of the CSV
// lines of the same run (`tail -n +2 file.csv | sha256sum`) and their count, for a report
// whose rows go past the memory bound (40 cells: a report of two passes keeps nearly all
// of them in the temporary file).
void TestAuditReports::pdfFingerprintAfterItsPages()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QTemporaryDir folder;
    Run filters;
    filters.company = 3;   // fourteen products over two pages
    audit::RunRequest request;
    request.kind = audit::ReportKind(kind);
    request.filters = filters;

    const QString csvPath = folder.filePath(QStringLiteral("rows.csv"));
    audit::AuditRun csvRun(request);
    audit::CsvSink csv(csvPath);
    const audit::RunResult csvResult = csvRun.feed(csv);
    const QString pdfPath = folder.filePath(QStringLiteral("report.pdf"));
    audit::AuditRun pdfRun(request);
    audit::PdfSink pdf(pdfPath);
    pdf.setMemoryCells(40);
    const audit::RunResult pdfResult = pdfRun.feed(pdf);

    QFile csvFile(csvPath);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csvFile.readAll();
    const QByteArray body = csvBytes.mid(csvBytes.indexOf('\n') + 1);
    QVERIFY(body.count('\n') * 10 > 40);   // past the bound
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QCOMPARE(pdfResult.rows, csvResult.rows);
    QCOMPARE(pdfResult.rows, qint64(body.count('\n')));
    QVERIFY(pdfResult.pages >= 1);
    QCOMPARE(testsupport::pdfPageCount(pdfPath), pdfResult.pages);
    QCOMPARE(testsupport::pdfProperty(pdfPath, QStringLiteral("SHA256daslinhas")), sha);
    QCOMPARE(testsupport::pdfProperty(pdfPath, QStringLiteral("Linhas")), QString::number(body.count('\n')));
    QCOMPARE(testsupport::pdfInformation(pdfPath, QStringLiteral("SHA256daslinhas")), sha);
    QCOMPARE(testsupport::pdfInformation(pdfPath, QStringLiteral("Linhas")), QString::number(body.count('\n')));

    // Written after the last page: the metadata packet follows every page object.
    QFile pdfFile(pdfPath);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = pdfFile.readAll();
    const qsizetype lastPage = pdfBytes.lastIndexOf("/Type /Page ");
    QVERIFY(lastPage > 0);
    QVERIFY(pdfBytes.indexOf("<x:xmpmeta") > lastPage);
}

void TestAuditReports::workbookOfOneReading_data()
{
    addEngines();
}

// The workbook's two sheets ("Dados" and the report's) are written from one reading of the
// statement: data changed once the rows are read shows on neither sheet.
void TestAuditReports::workbookOfOneReading()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("auditoria.xlsx"));
    audit::RunRequest request;
    request.kind = audit::ReportKind::Analitico;
    request.filters = Run();
    audit::AuditRun run(request);
    audit::XlsxSink sink(path);
    bool changed = false;
    const auto restore = qScopeGuard([&] {
        if (changed)
            exec(QStringLiteral("update talvo_ven.produto set descricao = substr(descricao, 1, length(descricao) - 2)"));
    });
    const audit::RunResult result = run.feed(sink, [&](const QString &step) {
        if (!changed && step.contains(QStringLiteral("linhas lidas"))) {
            exec(QStringLiteral("update talvo_ven.produto set descricao = descricao || ' X'"));
            changed = true;
        }
    });
    QVERIFY(changed);
    QVERIFY(result.rows > 0);

    const QJsonObject book = testsupport::readXlsx(path);
    QStringList sheets;
    for (const QJsonValue &name : book.value("sheets").toArray()) sheets << name.toString();
    QCOMPARE(sheets, (QStringList{QStringLiteral("Auditoria Analítica"), QStringLiteral("Dados")}));
    int descriptions = 0;
    for (const QString &sheet : sheets) {
        for (const QJsonValue &cell : book.value("cells").toObject().value(sheet).toArray()) {
            const QString text = cell.toArray().at(3).toString();
            QVERIFY2(!text.endsWith(QStringLiteral(" X")), qPrintable(sheet + QStringLiteral(": ") + text));
            if (text.startsWith(QStringLiteral("Traseiro"))) ++descriptions;
        }
    }
    QVERIFY(descriptions > 0);
}

namespace {

// The sum a SUBTOTAL(9, ranges…) formula of `sheet` gives over the cells of `book`: the
// numbers in its ranges, other formulas (subtotals) left out, as a spreadsheet sums them.
double subtotalOf(const QJsonObject &book, const QString &sheet, const QString &formula)
{
    static const QRegularExpression range(QStringLiteral("(?:'([^']+)'!)?([A-Z]+)(\\d+):([A-Z]+)(\\d+)"));
    const auto column = [](const QString &letters) {
        int c = 0;
        for (const QChar ch : letters) c = c * 26 + (ch.unicode() - 'A' + 1);
        return c;
    };
    double sum = 0;
    for (const QRegularExpressionMatch &m : range.globalMatch(formula)) {
        const QString of = m.captured(1).isEmpty() ? sheet : m.captured(1);
        const int c1 = column(m.captured(2)), r1 = m.captured(3).toInt(), c2 = column(m.captured(4)),
                  r2 = m.captured(5).toInt();
        for (const QJsonValue &v : book.value("cells").toObject().value(of).toArray()) {
            const QJsonArray cell = v.toArray();
            const int r = cell.at(0).toInt(), c = cell.at(1).toInt();
            if (r >= r1 && r <= r2 && c >= c1 && c <= c2 && cell.at(2).toString() == QLatin1String("n"))
                sum += cell.at(3).toDouble();
        }
    }
    return sum;
}

// The data rows of the sheets whose names start with `name`, in order, without the
// heading row of each.
QList<QJsonArray> dataRows(const QJsonObject &book, const QString &name)
{
    QList<QJsonArray> rows;
    for (const QJsonValue &sheet : book.value("sheets").toArray()) {
        if (!sheet.toString().startsWith(name)) continue;
        QMap<int, QJsonArray> byRow;
        for (const QJsonValue &v : book.value("cells").toObject().value(sheet.toString()).toArray()) {
            const QJsonArray cell = v.toArray();
            if (cell.at(0).toInt() == 1) continue;
            QJsonArray &row = byRow[cell.at(0).toInt()];
            row.append(QJsonArray{cell.at(1), cell.at(3)});
        }
        rows += byRow.values();
    }
    return rows;
}

} // namespace

// Past a sheet's rows the workbook goes on to further sheets ("… (2)"), the report's before
// "Dados": the rows read on are the rows of one sheet, and a subtotal whose product spans
// two sheets sums the ranges of both (shown here with sheets of 13 rows: the report's first
// sheet holds its head and two rows).
void TestAuditReports::workbookContinuedOnFurtherSheets()
{
    if (!useEngine(QStringLiteral("sqlite")))
        QFAIL("no SQLite fixture");
    QTemporaryDir folder;
    const auto write = [&](const QString &name, int rowsPerSheet) {
        audit::RunRequest request;
        request.kind = audit::ReportKind::Analitico;
        request.filters = Run();
        audit::AuditRun run(request);
        audit::XlsxSink sink(folder.filePath(name));
        sink.setRowsPerSheet(rowsPerSheet);
        run.feed(sink);
        return testsupport::readXlsx(folder.filePath(name));
    };
    const QJsonObject whole = write(QStringLiteral("inteira.xlsx"), 0);
    const QJsonObject split = write(QStringLiteral("partida.xlsx"), 13);

    QStringList names;
    for (const QJsonValue &v : split.value("sheets").toArray()) names << v.toString();
    QVERIFY2(names.size() >= 5, qPrintable(names.join(QLatin1String(", "))));
    const int dados = int(names.indexOf(QStringLiteral("Dados")));
    QVERIFY(dados > 1);
    for (int i = 0; i < names.size(); ++i) {
        const QString base = i < dados ? QStringLiteral("Auditoria Analítica") : QStringLiteral("Dados");
        const int n = i < dados ? i + 1 : i - dados + 1;
        QCOMPARE(names.at(i), n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n));
        // Every sheet prints its headings at the top of each page: a continued report sheet
        // its super-headings and headings (its first two rows), "Dados" its field names.
        const QString titles = split.value("printTitles").toObject().value(names.at(i)).toString();
        if (i >= dados) QCOMPARE(titles, QStringLiteral("1:1"));
        else if (n > 1) QCOMPARE(titles, QStringLiteral("1:2"));
        else QVERIFY2(titles.contains(QRegularExpression(QStringLiteral("^(\\d+):(\\d+)$"))), qPrintable(titles));
    }
    QCOMPARE(dataRows(split, QStringLiteral("Dados")), dataRows(whole, QStringLiteral("Dados")));

    // The same subtotals, in the same order, each the sum of the cells its formula names.
    QList<double> wholeTotals, splitTotals;
    for (const QJsonValue &f : whole.value("formulas").toObject().value(QStringLiteral("Auditoria Analítica")).toArray())
        wholeTotals << f.toArray().at(3).toDouble();
    int acrossSheets = 0;
    for (int i = 0; i < dados; ++i) {
        for (const QJsonValue &v : split.value("formulas").toObject().value(names.at(i)).toArray()) {
            const QJsonArray f = v.toArray();
            const QString formula = f.at(2).toString();
            splitTotals << f.at(3).toDouble();
            if (!formula.startsWith(QStringLiteral("=SUBTOTAL("))) continue;
            if (formula.contains(QLatin1Char('!'))) ++acrossSheets;
            QVERIFY2(qAbs(subtotalOf(split, names.at(i), formula) - f.at(3).toDouble()) < 0.0005,
                     qPrintable(names.at(i) + QStringLiteral(": ") + formula));
        }
    }
    QCOMPARE(splitTotals.size(), wholeTotals.size());
    for (int i = 0; i < wholeTotals.size(); ++i)
        QVERIFY2(qAbs(splitTotals.at(i) - wholeTotals.at(i)) < 0.0005, qPrintable(QString::number(i)));
    QVERIFY(acrossSheets > 0);
}

// A month at the plant's volume: over a thousand analytic pages. Every page's first row
// names its product (a closing balance never starts a page alone, and a product that
// continues on a page prints its identity there); descriptions print whole, so variants
// tell apart; the page number prints whole, its caption moved left only as far as the
// number needs (pages 1 to 999 keep the designed place).
void TestAuditReports::analyticPagesOfAThousand()
{
    const QStringList columns{"CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "NOME_GRUPO", "NOME_FAMILIA", "CODIGO_NCM",
                              "DATA_SALDO", "CODIGO_ALMOXARIFADO", "OPERACAO", "ORIGEM", "DOCUMENTO", "PESO",
                              "VALOR_UNITARIO", "TOTAL_MOVIMENTO", "SALDO_PESO", "SALDO_VALOR_MEDIO", "SALDO_VALOR",
                              "exibir_produto"};
    std::vector<std::vector<db::Value>> rows;
    constexpr int products = 1350;
    for (int p = 1; p <= products; ++p) {
        const QString description = p == 1 ? QStringLiteral("FRALDINHA BOVINA RESFRIADA - EXPORTAÇÃO")
                                    : p == 2 ? QStringLiteral("FRALDINHA BOVINA RESFRIADA - BANDEJA 1 KG")
                                             : QStringLiteral("PRODUTO %1 RESFRIADO - VARIANTE %2").arg(p).arg(p % 7);
        const int count = 20 + p % 17;
        for (int i = 1; i <= count; ++i)
            rows.push_back({QString::number(10000 + p), description, "CORTES", "BOVINOS", "0201.30.00",
                            QDate(2026, 3, 1 + i % 28), 10, "S", "NF", QString::number(p * 100 + i), -1.0 * i, 25.0,
                            -25.0 * i, 100.0 - i, 25.0, 2500.0 - 25 * i, i});
    }
    report::DataPipeline pipeline(QStringLiteral("ppRelatorioAnalitico"),
                                  std::make_unique<report::MemorySource>(columns, std::move(rows)));
    report::Report r(QStringLiteral("ppReport_Analitico"));
    audit::buildAnaliticoLayout(r, pipeline);
    r.detail().beforePrint = [&](report::Band &) { audit::showProductOfRow(r, audit::ReportKind::Analitico, pipeline); };

    // Pages are checked as they come; only a few are kept.
    class Check : public ViewSink {
    public:
        void page(report::Page &&p) override
        {
            // The footer's texts (the page number may also print as a figure in the body).
            QHash<QString, QRectF> footerBoxes;
            for (const report::Primitive &item : p.items)
                if (const auto *t = std::get_if<report::TextRun>(&item); t && unitsToMm(t->rect.top()) > kSheetBottom - 11.1)
                    footerBoxes.insert(t->text, QRectF(unitsToMm(t->rect.x()), unitsToMm(t->rect.y()),
                                                       unitsToMm(t->rect.width()), unitsToMm(t->rect.height())));
            ViewSink::page(std::move(p));
            PageView &view = pages.back();
            const QStringList body = view.rowsBetween(kBodyTop, kSheetBottom - 11.1);
            if (body.isEmpty() || !QRegularExpression(QStringLiteral("^1\\d{4}\\|")).match(body.first()).hasMatch())
                unnamed << view.number;
            const QStringList footer = view.rowsBetween(kSheetBottom - 11.1, kSheetBottom);
            if (footer.isEmpty() || footer.first().section(QLatin1Char('|'), -1) != QString::number(view.number))
                wrongNumber << view.number;
            const QRectF caption = footerBoxes.value(QStringLiteral("Pág.:"));
            const QRectF number = footerBoxes.value(QString::number(view.number));
            captionRight[view.number] = mm(caption.right());
            if (caption.right() >= number.left() + 0.1 || mm(number.right()) != mm(6.35 + 281.3))
                overlapping << view.number;
            if (view.number != 1 && view.number != 1000)
                pages.pop_back();
            ++count;
        }
        QList<int> unnamed, wrongNumber, overlapping;
        QMap<int, double> captionRight;
        int count = 0;
    } check;
    r.generate(check);
    QVERIFY2(check.count > 1000, qPrintable(QString::number(check.count)));
    QCOMPARE(check.unnamed, QList<int>{});
    QCOMPARE(check.wrongNumber, QList<int>{});
    QCOMPARE(check.overlapping, QList<int>{});
    for (int p : {1, 99, 999})
        QCOMPARE(check.captionRight.value(p), mm(6.35 + 276.0));
    QVERIFY(check.captionRight.value(1000) < mm(6.35 + 276.0));
    const QStringList first = check.pages.front().allTexts();
    QVERIFY(first.contains(QStringLiteral("EXPORTAÇÃO")));
    QVERIFY(first.contains(QStringLiteral("BANDEJA 1 KG")));
}

void TestAuditReports::movementTypeMaterialLines_data()
{
    addEngines();
}

// The summary by movement type of company 5 (SharedMaterialFixture.h): after the last
// product of each material with more than one product, the material's line (its products
// together), in the PDF and in the workbook; the purchase of material 501 counts once.
void TestAuditReports::movementTypeMaterialLines()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    for (const QString &sql : testsupport::sharedMaterialFixture()) exec(sql);
    Run run;
    run.company = 5;
    const std::vector<PageView> pages = generate(audit::ReportKind::Movimentos, run);
    QCOMPARE(pages.size(), size_t(1));
    const QStringList rows = pages.front().rowsBetween(kBodyTop, kSheetBottom - 8.2);
    QCOMPARE(rows, (QStringList{
        "50101|Fraldinha Resfriada|50|100,00|1.000,00|60,00|600,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|160,00|1.600,00",
        "50102|Fraldinha - Bandeja 1 kg|50|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|-8,00|-80,00|-8,00|-80,00",
        "*Material 501 - 2 produtos*",
        "*100,00*|*1.000,00*|*60,00*|*600,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*-8,00*|*-80,00*|*152,00*|*1.520,00*",
        "estoque registrado por material",
        "50201|Cupim Resfriado|50|0,00|0,00|30,00|600,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|30,00|600,00",
        "50202|Cupim Congelado|50|0,00|0,00|30,00|600,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|30,00|600,00",
        "*Material 502 - 2 produtos*",
        "*0,00*|*0,00*|*60,00*|*1.200,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*0,00*|*60,00*|*1.200,00*",
        "estoque registrado por material",
        "100,00|1.000,00|120,00|1.800,00|0,00|0,00|0,00|0,00|0,00|0,00|-8,00|-80,00|212,00|2.720,00"}));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("movimentos.xlsx"));
    audit::RunRequest request;
    request.kind = audit::ReportKind::Movimentos;
    request.filters = run;
    audit::AuditRun auditRun(request);
    audit::XlsxSink sink(path);
    auditRun.feed(sink);
    const QJsonObject book = testsupport::readXlsx(path);
    const QString sheet = QStringLiteral("Por Tipo de Movimento");
    const QJsonArray cells = testsupport::xlsxCells(book, sheet);
    // The rows whose description column holds a material's caption, and the values stored
    // with their SUBTOTAL formulas: purchases (column I) and closing weight (column S).
    QMap<QString, int> captions;
    for (const QJsonValue &v : cells) {
        const QJsonArray c = v.toArray();
        if (c.at(1).toInt() == 2 && c.at(3).toString().startsWith(QStringLiteral("Material ")))
            captions.insert(c.at(3).toString(), c.at(0).toInt());
    }
    QCOMPARE(captions.keys(), (QStringList{QStringLiteral("Material 501 - 2 produtos (estoque registrado por material)"),
                                           QStringLiteral("Material 502 - 2 produtos (estoque registrado por material)")}));
    const auto stored = [&](int row, int column) {
        for (const QJsonValue &v : book.value("formulas").toObject().value(sheet).toArray()) {
            const QJsonArray f = v.toArray();
            if (f.at(0).toInt() == row && f.at(1).toInt() == column) return f.at(3).toDouble();
        }
        return std::nan("");
    };
    const int first = captions.first(), second = captions.last();
    QCOMPARE(stored(first, 9), 60.0);
    QCOMPARE(stored(first, 19), 152.0);
    QCOMPARE(stored(second, 9), 60.0);
    QCOMPARE(stored(second, 19), 60.0);
    QCOMPARE(second - first, 3);   // the two products of material 502, then its line
}

void TestAuditReports::productOutlineNodes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    for (const char *engine : {"sqlite", "postgres"})
        for (const auto &[name, kind] : {std::pair{"analitico", audit::ReportKind::Analitico},
                                         std::pair{"sintetico", audit::ReportKind::Sintetico},
                                         std::pair{"movimentos", audit::ReportKind::Movimentos}})
            QTest::addRow("%s, %s", engine, name) << QString::fromLatin1(engine) << int(kind);
}

// Every kind's outline names each product by code and description ("1001 - Traseiro
// Resfriado"), under the page where it starts.
void TestAuditReports::productOutlineNodes()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const auto k = audit::ReportKind(kind);
    const audit::Engine e = audit::engineOfDriver(m_base->driver());
    db::Query q(QStringLiteral("Data_Base"));
    q.setForwardOnly(true);
    q.setSql(statementOf(k, e));
    audit::bindParameters(q, Run{});
    audit::AuditReport report(k, q);
    struct OutlineSink : report::PageSink {
        QStringList products;
        void page(report::Page &&p) override
        {
            for (const report::OutlineEntry &entry : p.outline)
                if (entry.level > 0)
                    products << entry.text;
        }
    } sink;
    report.report().generate(sink);
    QVERIFY(!sink.products.isEmpty());
    QVERIFY2(sink.products.contains(QStringLiteral("1001 - Traseiro Resfriado")), qPrintable(sink.products.join(QLatin1Char('|'))));
    for (const QString &node : sink.products)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ - \\S")).match(node).hasMatch(), qPrintable(node));
}

QTEST_MAIN(TestAuditReports)
#include "tst_audit_reports.moc"
