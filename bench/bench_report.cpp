// Report engine throughput: generates a PDF file from N synthetic movement rows read
// from an in-memory SQLite query (forward-only), on a landscape page with a header,
// sixteen columns, product groups, a closing rule and a footer with "page N of M".
// Prints pages per second, the peak resident memory and how memory grew from page 100
// to the last page.
//
//   bench_report [rows] [output.pdf] [--two-pass]
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "report/DataPipeline.h"
#include "report/PdfDevice.h"
#include "report/Report.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Ties the queries below to the Database that main opens under the same name, so exec() and
// fillData() can run only once that object exists.
const QString kAlias = QStringLiteral("Bench");

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it never falls, even when memory is
// given back. That is why growth per page is measured with currentRssKb() instead.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory now, in KB (the peak says nothing of growth after a start-up peak).
long currentRssKb()
{
    // Both start at 0, so a system without /proc gives 0, which main takes as "not measured".
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        // The first two numbers of statm are the total and the resident size, both counted in
        // pages. The total is read just to reach the second one.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // Pages to KB: with pages of 4096 bytes the factor is 4, so 2500 resident pages give 10000 KB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Processor time of this process (user and system), in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds are added first, then the microseconds of both parts: 1.25 s user and 0.50 s
    // system give 1 + 750000 / 1e6 = 1.75.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// For statements without parameters or results; fillData() uses its own Query for the insert
// because that one binds a value.
void exec(const QString &sql)
{
    db::Query q(kAlias);
    q.setSql(sql);
    q.execSQL();
}

// N rows: products of 1 to 12 movements, running balances, texts of realistic length.
void fillData(int rows)
{
    // The insert leaves out seq, so SQLite numbers the rows itself, and main reads them back in
    // that order.
    exec(QStringLiteral("create table movimento (seq integer primary key, codigo_produto integer, "
                        "descricao_produto text, nome_grupo text, nome_familia text, codigo_ncm text, "
                        "data_saldo text, codigo_almoxarifado integer, operacao text, origem text, "
                        "documento text, peso real, valor_unitario real, total_movimento real, "
                        "saldo_peso real, saldo_valor_medio real, saldo_valor real, exibir_produto integer)"));
    db::Query fill(kAlias);
    // The recursive part counts n from 1 up to :rows, and all values derive from n, so runs of the
    // same size get the same data. Integer division puts seven neighbouring rows in one product: n
    // = 7 to 13 are product 1001. exibir_produto is 1 where n % 7 is 0, here n = 7, the first row
    // of that product. The two sevens must change together, or the product's name would show on
    // the wrong row. Days stay within 1 to 28 January, inside the period printed in the header.
    fill.setSql(QStringLiteral(
        "insert into movimento (codigo_produto, descricao_produto, nome_grupo, nome_familia, codigo_ncm, "
        "data_saldo, codigo_almoxarifado, operacao, origem, documento, peso, valor_unitario, total_movimento, "
        "saldo_peso, saldo_valor_medio, saldo_valor, exibir_produto) "
        "with recursive seq(n) as (select 1 union all select n + 1 from seq where n < :rows) "
        "select 1000 + n / 7, 'PRODUTO CARNE BOVINA CORTE ' || (n / 7), 'GRUPO ' || (n % 13), "
        "'FAMILIA ' || (n % 29), '0201.30.00', date('2024-01-01', '+' || (n % 28) || ' days'), "
        "1 + n % 4, case when n % 3 = 0 then 'S' else 'E' end, 'NF', 'NF ' || (100000 + n), "
        "(n % 97) * 12.5 * case when n % 3 = 0 then -1 else 1 end, 18.75 + (n % 11), "
        "(n % 97) * 12.5 * (18.75 + (n % 11)), (n % 500) * 3.25 - 400, 19.10, (n % 500) * 62.1 - 7640, "
        "1 + n % 7 from seq"));
    fill.paramByName(QStringLiteral("rows")).setAsInteger(rows);
    fill.execSQL();
}

// Adds a text element whose height in millimetres is half its point size, so 8 points get 4 mm,
// somewhat more than the 2.8 mm of the type itself. The band keeps the element; the returned
// reference lets the caller refine it, as the title and the italic captions do.
report::Label &label(report::Band &band, const QString &name, const QString &text, double left, double top,
                     double width, double points, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    auto &l = band.add<report::Label>(name);
    l.setText(text);
    l.setGeometry(left, top, width, points * 0.5);
    l.setFont(QStringLiteral("Arial"), points, bold);
    l.setAlignment(align);
    return l;
}

// Draws one edge of a box: `position` picks the side, so a vertical rule is a narrow box with Left
// or Right. `stretch` is for bands whose height may change while printing.
void rule(report::Band &band, const QString &name, double left, double top, double width, double height,
          report::Line::Position position = report::Line::Position::Top, bool stretch = false)
{
    auto &l = band.add<report::Line>(name);
    l.setGeometry(left, top, width, height);
    l.setPosition(position);
    l.setStretchWithBand(stretch);
}

// One report column, with positions in millimetres. `field` is also the tail of the element names
// built in buildLayout(), so it must be unique, while headings may repeat, as "Total" does. An
// empty `format` sets no pattern for the value.
struct Column {
    const char *heading;
    const char *field;
    double left;
    double width;
    Qt::Alignment align;
    const char *format;
};

// Headings hold accented letters and are read as UTF-8; field names and formats are plain ASCII.
// The last three columns, from 233.3 mm on, sit under the "Saldo" caption and are repeated in the
// group footer, which selects them by position.
const Column kColumns[] = {
    {"Produto", "CODIGO_PRODUTO", 0.8, 13.8, Qt::AlignRight, ""},
    {"Descrição", "DESCRICAO_PRODUTO", 15.6, 35.1, Qt::AlignLeft, ""},
    {"Grupo", "NOME_GRUPO", 51.9, 27.9, Qt::AlignLeft, ""},
    {"Família", "NOME_FAMILIA", 81.0, 27.9, Qt::AlignLeft, ""},
    {"NCM", "CODIGO_NCM", 110.6, 13.1, Qt::AlignLeft, ""},
    {"Data", "DATA_SALDO", 124.9, 13.7, Qt::AlignLeft, "dd/mm/yyyy"},
    {"Almox.", "CODIGO_ALMOXARIFADO", 139.7, 7.8, Qt::AlignLeft, ""},
    {"E/S", "OPERACAO", 148.4, 4.1, Qt::AlignHCenter, ""},
    {"Origem", "ORIGEM", 153.2, 10.0, Qt::AlignLeft, ""},
    {"Documento", "DOCUMENTO", 163.8, 19.2, Qt::AlignLeft, ""},
    {"Quantidade", "PESO", 183.9, 16.3, Qt::AlignRight, "#,0.00;-#,0.00"},
    {"C.M.P.", "VALOR_UNITARIO", 201.6, 10.0, Qt::AlignRight, "#,0.00;-#,0.00"},
    {"Total", "TOTAL_MOVIMENTO", 213.0, 17.1, Qt::AlignRight, "#,0.00;-#,0.00"},
    {"Quantidade", "SALDO_PESO", 233.3, 18.2, Qt::AlignRight, "#,0.00;-#,0.00"},
    {"C.M.P.", "SALDO_VALOR_MEDIO", 252.7, 10.0, Qt::AlignRight, "#,0.00;-#,0.00"},
    {"Total", "SALDO_VALOR", 263.8, 19.2, Qt::AlignRight, "#,0.00;-#,0.00"},
};

// Builds all bands in `r`, which is handed just the address of the pipeline: the pipeline must
// outlive the printing. main later looks up the footer band by name, so this has to run first.
void buildLayout(report::Report &r, report::DataPipeline &pipeline, bool twoPass)
{
    using namespace report;
    r.pageSetup().orientation = QPageLayout::Landscape;
    r.setDataPipeline(&pipeline);
    // Measured after the orientation is set; taken earlier, it would be the portrait width and the
    // rules would end short of the right edge.
    const double right = r.pageSetup().printableSizeMm().width();

    Band &header = r.addBand(BandKind::Header, QStringLiteral("ppHeaderBand1"), 50.8);
    auto &logo = header.add<Shape>(QStringLiteral("ppShapeLogo"));
    logo.setGeometry(0.8, 0.8, 46.6, 14.6);
    logo.setType(Shape::Type::RoundedRectangle);
    auto &title = label(header, QStringLiteral("ppLabelTitulo"), QStringLiteral("Auditoria Estoque - Analítico"),
                        200, 9.5, 81.5, 14, true, Qt::AlignRight);
    title.setAutoSize(true);
    rule(header, QStringLiteral("ppLine1"), 0, 16.1, right, 1);
    const char *captions[] = {"Empresa:", "Almoxarifado:", "Produto:", "Conta Estoque:", "Período:"};
    const char *values[] = {" 01 - FRIGORÍFICO DEMONSTRAÇÃO LTDA", "0 - < Todos >", "0 - < Todos >",
                            "0 - < Todas >", "01/01/2024 a 31/01/2024"};
    for (int i = 0; i < 5; ++i) {
        // Lines are 3.7 mm apart: the first starts at 19.1 and the fifth at 19.1 + 4 * 3.7 = 33.9,
        // so its 4 mm of text ends above the rule at 39.4.
        const double top = 19.1 + i * 3.7;
        auto &c = label(header, QStringLiteral("ppCaption%1").arg(i), QString::fromUtf8(captions[i]), 0, top, 24.3, 8,
                        false, Qt::AlignRight);
        // Starting from the font that label() set keeps its family and size and changes only the
        // slant.
        QFont italic = c.font();
        italic.setItalic(true);
        c.setFont(italic);
        label(header, QStringLiteral("ppValor%1").arg(i), QString::fromUtf8(values[i]), 25.4, top, 120, 8);
    }
    auto &codeBox = header.add<Shape>(QStringLiteral("ppShapeCodigo"));
    codeBox.setGeometry(270.1, 34.7, 14.6, 5.0);
    codeBox.setPenStyle(Qt::NoPen);
    codeBox.setFillColor(QColor(215, 215, 215));
    label(header, QStringLiteral("ppLabelCodigo"), QStringLiteral("CST004"), 270.1, 35.3, 14.6, 10, true,
          Qt::AlignHCenter);
    rule(header, QStringLiteral("ppLineSaldo"), 232.0, 39.4, 52.2, 1);
    label(header, QStringLiteral("ppLabelSaldo"), QStringLiteral("Saldo"), 234.2, 40.7, 48.9, 7, true, Qt::AlignHCenter);
    rule(header, QStringLiteral("ppLine2"), 0, 45.2, right, 1);
    rule(header, QStringLiteral("ppLine3"), 0, 50.5, right, 0.3);
    // 39.4 + 11.4 = 50.8, the height of the header, so the vertical rules reach its lower edge and
    // meet those of the detail band.
    rule(header, QStringLiteral("ppLineV1"), 232.0, 39.4, 1, 11.4, Line::Position::Left);
    rule(header, QStringLiteral("ppLineV2"), right - 1, 39.4, 1, 11.4, Line::Position::Right);

    Band &detail = r.detail();
    detail.setName(QStringLiteral("ppDetailBand3"));
    detail.setHeight(3.7);
    // Heading and field come from the same entry, which keeps them aligned when a column is moved
    // or resized.
    for (const Column &c : kColumns) {
        label(header, QStringLiteral("ppHead%1").arg(c.field), QString::fromUtf8(c.heading), c.left, 46.8, c.width, 7,
              true, c.align);
        auto &t = detail.add<DBText>(QStringLiteral("ppDBText%1").arg(c.field));
        t.setField(QString::fromLatin1(c.field));
        t.setGeometry(c.left, 0.4, c.width, 3);
        t.setFont(QStringLiteral("Arial"), 6);
        t.setAlignment(c.align);
        t.setDisplayFormat(QString::fromLatin1(c.format));
    }
    // These three stretch with the band so that the vertical lines stay unbroken from row to row
    // if a row grows.
    rule(detail, QStringLiteral("ppLineD1"), 0, 0, 1, 3.7, Line::Position::Left, true);
    rule(detail, QStringLiteral("ppLineD2"), 232.0, 0, 1, 3.7, Line::Position::Left, true);
    rule(detail, QStringLiteral("ppLineD3"), right - 1, 0, 1, 3.7, Line::Position::Right, true);
    // The same elements serve row after row, so visibility is set both ways each time; setting
    // only false would leave the columns hidden for the products that follow.
    detail.beforePrint = [](Band &band) {
        const bool first = band.report()->dataPipeline()->value(QStringLiteral("exibir_produto")).toInt() == 1;
        // These names must match entries of kColumns, since the element names were built from the
        // same text.
        for (const char *field : {"CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "NOME_GRUPO", "NOME_FAMILIA", "CODIGO_NCM"})
            band.find(QStringLiteral("ppDBText%1").arg(field))->setVisible(first);
    };

    // Grouping by value needs the rows of a product to be adjacent. Ordering by seq gives that,
    // because the product code rises with it.
    Group &group = r.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("CODIGO_PRODUTO"));
    Band &groupFooter = group.footer();
    groupFooter.setHeight(6.1);
    rule(groupFooter, QStringLiteral("ppLineG0"), 0, 0, right, 1);
    rule(groupFooter, QStringLiteral("ppLineG1"), 0, 0, 1, 6.1, Line::Position::Left);
    rule(groupFooter, QStringLiteral("ppLineG2"), 232.0, 0, 1, 6.1, Line::Position::Left);
    rule(groupFooter, QStringLiteral("ppLineG3"), right - 1, 0, 1, 6.1, Line::Position::Right);
    for (const Column &c : kColumns) {
        // Leaves the three balance columns, at 233.3, 252.7 and 263.8; the movement total at 213.0
        // is skipped. They are plain fields, so nothing is summed here.
        if (c.left < 233)
            continue;
        auto &t = groupFooter.add<DBText>(QStringLiteral("ppDBTextTotal%1").arg(c.field));
        t.setField(QString::fromLatin1(c.field));
        t.setGeometry(c.left, 1.3, c.width, 3);
        t.setFont(QStringLiteral("Arial"), 6, true);
        t.setAlignment(c.align);
        t.setDisplayFormat(QString::fromLatin1(c.format));
    }

    Band &closing = r.addBand(BandKind::PageSummary, QStringLiteral("ppPageSummaryBand1"), 0.5);
    rule(closing, QStringLiteral("ppLineFecha"), 0, 0, right, 0.5);

    Band &footer = r.addBand(BandKind::Footer, QStringLiteral("ppFooterBand1"), 11.1);
    label(footer, QStringLiteral("ppLabelEmissor"), QStringLiteral("Emissor de teste"), 2.4, 3, 60, 8);
    label(footer, QStringLiteral("ppLabelUsuario"), QStringLiteral("Usuário: TALVO"), 108.7, 3, 69.4, 8, false,
          Qt::AlignHCenter);
    label(footer, QStringLiteral("ppLabelEmissao"), QStringLiteral("Emissão"), 218.3, 3, 11, 8);
    auto &when = footer.add<SystemVariable>(QStringLiteral("ppSystemVariable1"));
    when.setType(SystemVariable::Type::PrintDateTime);
    when.setGeometry(230.2, 3, 25, 4);
    when.setFont(QStringLiteral("Arial"), 8);
    auto &page = footer.add<SystemVariable>(QStringLiteral("ppSystemVariable2"));
    // The "of M" part needs the page total, which is known only after a complete pass; a single
    // pass prints the page number alone.
    page.setType(twoPass ? SystemVariable::Type::PageSetDesc : SystemVariable::Type::PageNumberDesc);
    page.setGeometry(251.3, 3, 30, 4);
    page.setFont(QStringLiteral("Arial"), 8);
    page.setAlignment(Qt::AlignRight);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed.
    // Offscreen lets the bench run without a display, and a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool twoPass = args.contains(QStringLiteral("--two-pass"));
    QStringList positional;
    // Options are filtered out wherever they stand, so "--two-pass 5000 out.pdf" still gives 5000
    // rows and out.pdf.
    for (const QString &a : args)
        if (!a.startsWith(QLatin1String("--")))
            positional << a;
    const int rows = positional.value(0, QStringLiteral("20000")).toInt();
    // The folder is deleted when main returns, so the PDF outlasts the run only if a path was
    // given.
    QTemporaryDir dir;
    const QString output = positional.value(1, dir.filePath(QStringLiteral("bench_report.pdf")));

    // Used by the "#,0.00" patterns: 1221.75 prints as 1.221,75.
    db::FormatSettings::module().decimalSeparator = QLatin1Char(',');
    db::FormatSettings::module().thousandSeparator = QLatin1Char('.');
    // The in-memory data lives only as long as this connection, so it is declared before the
    // query, pipeline and report, and destroyed after them.
    db::Database database(kAlias);
    database.setDriver(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("SERVER NAME=:memory:")});
    fillData(rows);
    db::Query query(kAlias);
    query.setForwardOnly(true);
    query.setSql(QStringLiteral("select * from movimento order by seq"));

    report::DataPipeline pipeline(QStringLiteral("ppRelatorioAnalitico"), query);
    report::Report r(QStringLiteral("ppReport_Analitico"));
    buildLayout(r, pipeline, twoPass);
    int pages = 0;
    // Assigned rather than added up, so the last call decides the count.
    r.afterPrint = [&](report::Report &rep) { pages = rep.pageNumber(); };
    // Memory once the start is behind (fonts loaded, buffers grown), against the end.
    constexpr int kSettledPage = 100;
    long settledRss = 0;
    report::Band *footer = r.findBand(QStringLiteral("ppFooterBand1"));
    // Serves as a hook that runs while a page is being printed. If page 100 is not reached,
    // settledRss stays 0 and the memory line is left out.
    footer->beforePrint = [&](report::Band &) {
        if (r.pageNumber() == kSettledPage)
            settledRss = currentRssKb();
    };

    // The starting figures are taken after the rows are inserted and the layout is built, so
    // neither counts in the times.
    const long rssBefore = peakRssKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    report::writePdf(r, output);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;

    std::printf("rows: %d  passes: %d  pages: %d  pdf: %.1f MB\n", rows, twoPass ? 2 : 1, pages,
                QFileInfo(output).size() / 1048576.0);
    std::printf("time: %.2f s  pages/s: %.1f  rows/s: %.0f\n", seconds, pages / seconds, rows / seconds);
    std::printf("processor time: %.2f s  pages per processor second: %.1f\n", cpu, pages / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before generating)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    // The page test also keeps the divisor above zero. With 50000 KB at page 100 and 60000 KB
    // after page 1100, the result is 10000 / 1000 = 10 KB per page; it is negative if memory
    // shrank.
    if (settledRss > 0 && pages > kSettledPage) {
        const long endRss = currentRssKb();
        std::printf("memory: %.1f MB at page %d, %.1f MB after page %d: %.2f KB per page\n", settledRss / 1024.0,
                    kSettledPage, endRss / 1024.0, pages, double(endRss - settledRss) / (pages - kSettledPage));
    }
    return 0;
}
