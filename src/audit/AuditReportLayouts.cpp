/*
 * Builds the analytic and synthetic stock audit layouts on landscape A4, in millimetres, and fills
 * in what changes while they print. Tables of columns, blocks and measures drive the headings,
 * detail fields and totals, so that a heading and its figures share one left edge and width.
 * Element names are composed from the kind's infix, and the print-start and row handlers find the
 * elements again by those same names, so both sides must change together. The frame helpers and
 * the handlers also accept the movement and reconciliation kinds. A layout has to be built before
 * its handlers run, because a missing filter or user label throws.
 */
#include "AuditReportLayouts.h"
#include "AuditLayoutFrame.h"

#include <report/DataPipeline.h>
#include <report/Report.h>

#include <report/TextMetrics.h>
#include <report/Units.h>

#include <QStandardPaths>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace audit {

// The page frame and element helpers are shared with the reconciliation layout
// (AuditLayoutFrame.h).
namespace layout {

using namespace report;

const QString kArial = QStringLiteral("Arial");
const QString kDateFormat = QStringLiteral("dd/mm/yyyy");

constexpr double kRuleHeight = 0.3;                // box of a horizontal rule
constexpr double kRuleWidth = 0.3;                 // box of a vertical rule

// The names that differ between the two layouts.
struct Names {
    // Part of nearly every element name: header() creates "pplbl" + infix + "Empresa" and
    // printStart() looks up exactly that.
    QString infix;   // "Analitico" / "Sintetico"
    QString title;
    // printStart() finds the logo by this name; if no image has it, the report prints without a
    // logo.
    QString image;
    QString user;
};

// The sets are static, so the returned reference stays valid for the whole program. A kind not
// tested for below gets the synthetic names.
const Names &namesOf(ReportKind kind)
{
    static const Names analitico{QStringLiteral("Analitico"), QStringLiteral("Auditoria Estoque - Analítico"),
                                 QStringLiteral("ppImage1"), QStringLiteral("pplblanalitcousuario")};
    static const Names sintetico{QStringLiteral("Sintetico"), QStringLiteral("Auditoria Estoque - Sintético"),
                                 QStringLiteral("ppImage2"), QStringLiteral("pplblsinteticousuario")};
    static const Names conciliacao{QStringLiteral("Conciliacao"), QStringLiteral("Conciliação de Estoque"),
                                   QStringLiteral("ppImage3"), QStringLiteral("pplblconciliacaousuario")};
    static const Names movimentos{QStringLiteral("Movimentos"), QStringLiteral("Auditoria Estoque - Por Tipo de Movimento"),
                                  QStringLiteral("ppImage4"), QStringLiteral("pplblmovimentosusuario")};
    if (kind == ReportKind::Conciliacao) return conciliacao;
    if (kind == ReportKind::Movimentos) return movimentos;
    return kind == ReportKind::Analitico ? analitico : sintetico;
}

// Height of a one-line text box of `points`.
double textHeight(double points)
{
    // A point is about 0.353 mm, so 0.42 leaves roughly a fifth more than the font size: 8 points
    // give a box 3.36 mm high, 6 points one of 2.52 mm.
    return points * 0.42;
}

Label &label(Band &band, const QString &name, const QString &text, double left, double top, double width,
             double points, Qt::Alignment align, bool bold, bool italic)
{
    auto &l = band.add<Label>(name);
    l.setText(text);
    l.setGeometry(left, top, width, textHeight(points));
    l.setFont(kArial, points, bold, italic);
    l.setAlignment(align);
    return l;
}

// A horizontal rule whose stroke starts at `top`.
Line &hrule(Band &band, const QString &name, double left, double top, double right)
{
    auto &l = band.add<Line>(name);
    l.setGeometry(left, top, right - left, kRuleHeight);
    l.setPosition(Line::Position::Top);
    l.setPenWidth(0.75);
    return l;
}

// A horizontal rule whose stroke ends at `bottom`.
Line &hruleAbove(Band &band, const QString &name, double left, double bottom, double right)
{
    auto &l = band.add<Line>(name);
    l.setGeometry(left, bottom - kRuleHeight, right - left, kRuleHeight);
    l.setPosition(Line::Position::Bottom);
    l.setPenWidth(0.75);
    return l;
}

// A vertical rule at `x` from `top` to `bottom`; the one at the right edge keeps its stroke
// inside the printable width. With `stretch` it follows the band's growth.
Line &vrule(Band &band, const QString &name, double x, double top, double bottom, bool stretch)
{
    auto &l = band.add<Line>(name);
    // A box starting at `x` would pass the right edge, so it is moved back by its own width and
    // the stroke drawn on its right side; the line still stands at `x`.
    if (x + kRuleWidth > kRightEdge) {
        l.setGeometry(x - kRuleWidth, top, kRuleWidth, bottom - top);
        l.setPosition(Line::Position::Right);
    } else {
        l.setGeometry(x, top, kRuleWidth, bottom - top);
        l.setPosition(Line::Position::Left);
    }
    l.setPenWidth(0.75);
    l.setStretchWithBand(stretch);
    return l;
}

void verticalRules(Band &band, const QString &prefix, std::initializer_list<double> xs, double top, double bottom,
                   bool stretch)
{
    // Numbering starts at 1, so three positions give prefix1, prefix2 and prefix3. The order of
    // `xs` therefore decides the element names.
    int i = 1;
    for (double x : xs)
        vrule(band, QStringLiteral("%1%2").arg(prefix).arg(i++), x, top, bottom, stretch);
}

// Each row gives heading, query field, element name part, left edge, width, alignment and content.
// Headings such as "Quantidade" occur twice, so the name part is what keeps element names
// distinct. The fields beginning with "SALDO_" are printed again in the product's footer, so a new
// field with that prefix would appear there too.
const Column kAnaliticoColumns[] = {
    {"Produto", "CODIGO_PRODUTO", "Produto", 0.8, 13.8, Qt::AlignRight, Content::Text},
    {"Descrição", "DESCRICAO_PRODUTO", "ProdutoDescricao", 15.6, 35.1, Qt::AlignLeft, Content::Memo},
    {"Grupo", "NOME_GRUPO", "Grupo", 51.9, 27.9, Qt::AlignLeft, Content::Text},
    {"Família", "NOME_FAMILIA", "Familia", 81.0, 27.9, Qt::AlignLeft, Content::Text},
    {"NCM", "CODIGO_NCM", "NCM", 110.6, 13.1, Qt::AlignLeft, Content::Text},
    {"Data", "DATA_SALDO", "Data", 124.9, 13.7, Qt::AlignLeft, Content::Date},
    {"Almox.", "CODIGO_ALMOXARIFADO", "Almoxarifado", 139.7, 7.8, Qt::AlignLeft, Content::Text},
    {"E/S", "OPERACAO", "Operacao", 148.4, 4.1, Qt::AlignHCenter, Content::Text},
    {"Origem", "ORIGEM", "Origem", 153.2, 10.0, Qt::AlignLeft, Content::Text},
    {"Documento", "DOCUMENTO", "Documento", 163.8, 19.2, Qt::AlignLeft, Content::Text},
    {"Quantidade", "PESO", "Peso", 183.9, 16.3, Qt::AlignRight, Content::Number},
    {"C.M.P.", "VALOR_UNITARIO", "ValorUnitario", 201.6, 10.0, Qt::AlignRight, Content::Number},
    {"Total", "TOTAL_MOVIMENTO", "TotalMovimento", 213.0, 17.1, Qt::AlignRight, Content::Number},
    {"Quantidade", "SALDO_PESO", "SaldoPeso", 233.3, 18.2, Qt::AlignRight, Content::Number},
    {"C.M.P.", "SALDO_VALOR_MEDIO", "SaldoValorMedio", 252.7, 10.0, Qt::AlignRight, Content::Number},
    {"Total", "SALDO_VALOR", "SaldoValor", 263.8, 19.2, Qt::AlignRight, Content::Number},
};

// The first six columns of the synthetic report; the twelve measure columns follow from
// kMeasures and kBlocks.
const Column kSinteticoColumns[] = {
    {"Produto", "CODIGO_PRODUTO", "Produto", 0.8, 13.8, Qt::AlignRight, Content::Text},
    {"Descrição", "DESCRICAO_PRODUTO", "ProdutoDescricao", 15.6, 35.2, Qt::AlignLeft, Content::Memo},
    {"Grupo", "NOME_GRUPO", "Grupo", 51.9, 25.1, Qt::AlignLeft, Content::Memo},
    {"Família", "NOME_FAMILIA", "Familia", 78.8, 17.9, Qt::AlignLeft, Content::Text},
    {"NCM", "CODIGO_NCM", "NCM", 97.6, 13.1, Qt::AlignLeft, Content::Text},
    {"Almox.", "CODIGO_ALMOXARIFADO", "Almoxarifado", 111.4, 7.8, Qt::AlignLeft, Content::Text},
};

// The four measure blocks of the synthetic report, each with weight, average cost and value.
struct Block {
    // Centred over the block's three columns, in the band between the upper rule and the column
    // headings.
    const char *superHeading;
    const char *measure;   // column prefix: saldo_inicial, entradas, saidas, saldo_final
    const char *name;      // element name part
    double left;           // left edge of the block (its rule) and of its weight column
};

// The second text is joined with a measure's suffix to make the field name: "ENTRADAS" and "_PESO"
// give ENTRADAS_PESO in the detail, TOTAL_PR_ENTRADAS_PESO in the product's subtotal and
// TOTAL_ENTRADAS_PESO in the grand total. The query must deliver all three forms.
const Block kBlocks[] = {
    {"Inicial", "SALDO_INICIAL", "SaldoInicial", 120.1},
    {"Entradas", "ENTRADAS", "Entradas", 161.1},
    {"Saídas", "SAIDAS", "Saidas", 202.4},
    {"Saldo", "SALDO_FINAL", "SaldoFinal", 243.1},
};

// Offset from the block's left edge and width of the three columns of a block.
struct Measure {
    const char *heading;
    const char *suffix;
    const char *name;
    double offset;
    double width;
};

const Measure kMeasures[] = {
    {"Quantidade", "_PESO", "Peso", 0.0, 15.0},
    {"CMP", "_CMP", "CMP", 15.9, 6.8},
    {"Total", "_VALOR", "Valor", 23.6, 16.3},
};

// Left edges of the rules that frame the synthetic blocks (the last one at the right edge).
constexpr double kSinteticoBlockRules[] = {120.1, 161.1, 202.4, 243.2};

// A block's first column starts on the block's rule: a figure shrunk to fit it keeps this
// much room (mm) free at its left, clear of the rule.
constexpr double kBlockRuleMargin = 0.5;

// Call it after dbText(), whose own shrink setting has no margin and is replaced here. The exact
// comparison with 0.0 works because the offset comes straight from the table. The other two
// columns need no margin: each starts 0.9 mm after the one before it ends.
DBText &clearOfBlockRule(DBText &t, const Measure &m)
{
    if (m.offset == 0.0) t.setShrinkToFit(true, kBlockRuleMargin);
    return t;
}

DBText &dbText(Band &band, const QString &name, const QString &field, double left, double top, double width,
               double points, Qt::Alignment align, Content content, bool bold)
{
    auto &t = band.add<DBText>(name);
    t.setField(field);
    t.setGeometry(left, top, width, textHeight(points));
    t.setFont(kArial, points, bold);
    t.setAlignment(align);
    // Text content gets no display format and no shrinking; only figures and dates are treated
    // specially.
    if (content == Content::Number) {
        // A figure up to 999.999.999.999,99 (and past it) stays inside its column: a wide
        // one prints smaller.
        t.setDisplayFormat(kFormatoNumero);
        t.setShrinkToFit(true);
    } else if (content == Content::Date)
        t.setDisplayFormat(kDateFormat);
    return t;
}

void detailField(Band &band, const QString &infix, const Column &c, double top, double points)
{
    // showProductOfRow() rebuilds this name to hide the product's fields on repeated rows, so the
    // pattern must stay the same in both places.
    const QString name = QStringLiteral("ppDBText") + infix + QString::fromLatin1(c.name);
    const QString field = QString::fromLatin1(c.field);
    // A memo wraps text wider than its column and grows downwards, which is why the detail bands'
    // vertical rules are made to stretch with the band.
    if (c.content == Content::Memo) {
        auto &m = band.add<DBMemo>(name);
        m.setField(field);
        m.setGeometry(c.left, top, c.width, textHeight(points));
        m.setFont(kArial, points);
        m.setAlignment(c.align);
        m.setStretch(true);
        return;
    }
    dbText(band, name, field, c.left, top, c.width, points, c.align, c.content);
}

void pageSetup(Report &r, int passes)
{
    PageSetup &setup = r.pageSetup();
    setup.paper = PageSetup::Paper::A4;
    setup.orientation = QPageLayout::Landscape;
    // A4 on its side is 297 mm wide; less two margins of 6.35 that leaves 284.3 mm for the columns
    // and rules, so a wider margin would cut into the last column.
    setup.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.setPasses(passes);
    r.setOutlineEnabled(true);
    r.setDeviceType(DeviceType::Screen);
    r.setDocumentName(QStringLiteral("Report"));
    r.setAllowPrintToFile(true);
    r.setShowPrintDialog(true);
    r.setTextFileName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                      QStringLiteral("/Report.pdf"));
}

// The page header shared by both reports, down to the heading rules; the caller adds the
// column headings, super-headings and rules of its own columns.
Band &header(Report &r, ReportKind kind, const QString &bandName)
{
    const Names &n = namesOf(kind);
    Band &h = r.addBand(BandKind::Header, bandName, 50.8);

    auto &logo = h.add<Image>(n.image);
    logo.setGeometry(0.8, 0.8, 46.6, 14.6);
    logo.setFit(Image::Fit::Stretch);
    logo.setCenter(true);

    auto &title = label(h, QStringLiteral("ppLbl%1Titulo").arg(n.infix), n.title, 181.5, 9.5, 100.0, 14,
                        Qt::AlignRight, true);
    title.setAutoSize(true);
    hrule(h, QStringLiteral("ppLine%1Titulo").arg(n.infix), 0, 16.1, kRightEdge);

    struct Filter {
        const char *caption;
        const char *name;
        // The captions start at 0.8 and are right-aligned, so their width is this value less 0.8:
        // 23.5 mm for most, 23.8 for "Conta Estoque:".
        double captionRight;
    };
    static const Filter filters[] = {
        {"Empresa:", "Empresa", 24.3},      {"Almoxarifado:", "Almoxarifado", 24.3},
        {"Produto:", "Produto", 24.3},      {"Conta Estoque:", "ContaEstoque", 24.6},
        {"Período:", "Periodo", 24.3},
    };
    // The five lines start at 19.1, 22.8, 26.5, 30.2 and 33.9. The last ends near 37.3, above the
    // heading rule at 45.2; a sixth at 37.6 would still fit, a seventh at 41.3 just barely.
    double top = 19.1;
    for (const Filter &f : filters) {
        const QString part = QString::fromLatin1(f.name);
        label(h, QStringLiteral("ppLbl%1Filtro%2").arg(n.infix, part), QString::fromUtf8(f.caption), 0.8, top,
              f.captionRight - 0.8, 8, Qt::AlignRight, false, true);
        // The value starts empty and is filled by printStart(), which searches for "pplbl" with a
        // small l, unlike the caption's "ppLbl". Renaming it, or dropping a filter from the list,
        // makes the print start throw.
        auto &value = label(h, QStringLiteral("pplbl%1%2").arg(n.infix, part), QString(), 25.4, top, 150.0, 8);
        value.setAutoSize(true);
        top += 3.7;
    }

    auto &box = h.add<Shape>(QStringLiteral("ppShape%1Codigo").arg(n.infix));
    box.setGeometry(270.1, 34.7, 14.6, 5.0);
    box.setFillColor(QColor(215, 215, 215));
    box.setPenStyle(Qt::NoPen);
    label(h, QStringLiteral("ppLbl%1Codigo").arg(n.infix), QStringLiteral("CST004"), 270.1, 35.1, 14.6, 10,
          Qt::AlignHCenter, true);

    // These two rules enclose the column headings, whose 7-point text runs from 46.8 to about
    // 49.7. The lower rule's box ends at 50.8, exactly the band's height, so the detail rows
    // follow it directly.
    hrule(h, QStringLiteral("ppLine%1Cabecalho1").arg(n.infix), 0, 45.2, kRightEdge);
    hrule(h, QStringLiteral("ppLine%1Cabecalho2").arg(n.infix), 0, 50.5, kRightEdge);
    return h;
}

// Returns the label at its full column width; a caller that wants it to shrink to its text turns
// on auto-size itself, as heading() does.
Label &columnHeading(Band &h, const QString &name, const Column &c, double top, double points)
{
    return label(h, name, QString::fromUtf8(c.heading), c.left, top, c.width, points, c.align, true);
}

// A column heading of the audit layouts; it takes the width of its text, anchored as the
// column is aligned.
void heading(Band &h, const QString &infix, const Column &c)
{
    columnHeading(h, QStringLiteral("ppLbl%1Coluna%2").arg(infix, QString::fromLatin1(c.name)), c, 46.8, 7)
        .setAutoSize(true);
}

Label &superHeading(Band &h, const QString &name, const QString &text, double left, double width)
{
    return label(h, name, text, left, kSuperHeadingTop, width, 7, Qt::AlignHCenter, true);
}

// The line under the header of a report without rows; prints on page 1 only when the
// data brought no row. `hideWhenEmpty` (the grand totals) prints only when it did.
void emptyResultBand(Report &r, const QString &infix, const DataPipeline &pipeline, Band *hideWhenEmpty)
{
    Band &title = r.addBand(BandKind::Title, QStringLiteral("ppTitleBand%1").arg(infix), 8.0);
    label(title, QStringLiteral("ppLbl%1SemMovimento").arg(infix), kSemMovimento, 0.8, 3.0, 200.0, 8);
    // The handler keeps a reference to the pipeline and a pointer to the other band, so both must
    // live as long as this report prints.
    title.beforePrint = [&pipeline, hideWhenEmpty](Band &band) {
        // This works because the title band is prepared before the rows are used up. Asked after
        // the last row, eof() would be true for a full report as well.
        const bool empty = pipeline.eof();
        band.setVisible(empty);
        if (hideWhenEmpty)
            hideWhenEmpty->setVisible(!empty);
    };
}

// A page number prints whole however many digits it has, growing to the left of its box;
// its caption moves left as far as the number needs, so the two never overlap. With numbers
// that fit the box the caption stays where it was designed (`captionRight`).
void keepCaptionBeforeNumber(Band &footer, Label &caption, const SystemVariable &number, double captionRight)
{
    constexpr double gap = 0.5;   // between the caption's text and the number's
    // The handler holds references to two elements of this same band, so neither may be removed
    // from it while the handler is set.
    footer.beforePrint = [&caption, &number, captionRight](Band &band) {
        const QString digits = QString::number(band.report()->pageNumber());
        const double numberWidth = unitsToMm(metrics::textWidth(number.font(), digits));
        // The limit is worked out from the designed position on every page, not from where the
        // caption stands now, so it returns once a shorter number follows. In the analytic report
        // (caption at 276.0, number box ending at 281.3) a number 6 mm wide gives 281.3 - 6 - 0.5
        // = 274.8, and the caption moves 1.2 mm to the left; up to 4.8 mm it stays put.
        const double right = std::min(captionRight, number.geometry().right() - numberWidth - gap);
        QRectF box = caption.geometry();
        // moveRight() shifts the whole box and keeps its width, so the right-aligned text moves
        // along with the edge.
        box.moveRight(right);
        caption.setGeometry(box);
    };
}

// The page footer: issuer, user, issue date-time and page number.
void footer(Report &r, ReportKind kind, const QString &bandName, double height, double pageCaptionRight)
{
    const Names &n = namesOf(kind);
    Band &f = r.addBand(BandKind::Footer, bandName, height);
    constexpr double top = 2.0;
    label(f, QStringLiteral("ppLbl%1Vandreko").arg(n.infix), QStringLiteral("VANDREKO Software"), 2.4, top, 60.0, 8);
    // The label gets the whole stretch from 108.7 to 178.1 because printStart() adds the user's
    // name to this text, which then stays centred in it.
    label(f, n.user, QStringLiteral("Usuário:"), 108.7, top, 178.1 - 108.7, 8, Qt::AlignHCenter);
    label(f, QStringLiteral("ppLbl%1Emissao").arg(n.infix), QStringLiteral("Emissão"), 218.3, top, 11.0, 8);
    auto &when = f.add<SystemVariable>(QStringLiteral("ppSystemVariable%1Emissao").arg(n.infix));
    when.setType(SystemVariable::Type::PrintDateTime);
    when.setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    when.setGeometry(230.2, top, 26.0, textHeight(8));
    when.setFont(kArial, 8);
    Label &caption = label(f, QStringLiteral("ppLbl%1Pagina").arg(n.infix), QStringLiteral("Pág.:"),
                           pageCaptionRight - 10.0, top, 10.0, 8, Qt::AlignRight);
    auto &page = f.add<SystemVariable>(QStringLiteral("ppSystemVariable%1Pagina").arg(n.infix));
    page.setType(SystemVariable::Type::PageNumber);
    page.setGeometry(281.3 - 4.8, top, 4.8, textHeight(8));
    page.setFont(kArial, 8);
    page.setAlignment(Qt::AlignRight);
    // Comes last, as it needs both the caption and the number with their final font and geometry.
    keepCaptionBeforeNumber(f, caption, page, pageCaptionRight);
}

// The page summary: a full-width line closing the table after the page's last row.
void pageSummary(Report &r, const QString &bandName, const QString &infix)
{
    Band &s = r.addBand(BandKind::PageSummary, bandName, 0.5);
    hrule(s, QStringLiteral("ppLine%1Fechamento").arg(infix), 0, 0, kRightEdge);
}

// The outline node of a product group: its code and description.
QString productOutlineText(const DataPipeline &pipeline)
{
    // Reads the pipeline's current row, so the node is right only while the pipeline stands on a
    // row of that product. Code 15 described as "Chapa" gives "15 - Chapa".
    return pipeline.value(QStringLiteral("CODIGO_PRODUTO")).toText() + QStringLiteral(" - ") +
           pipeline.value(QStringLiteral("DESCRICAO_PRODUTO")).toText();
}

Label &findLabel(const Report &r, const QString &name)
{
    auto *l = r.find<Label>(name);
    // A missing label means that the layout and the names used at print start have drifted apart;
    // throwing with the name shows it at once instead of printing a report without its filters.
    if (!l)
        throw std::logic_error("stock audit layout without the label " + name.toStdString());
    return *l;
}

} // namespace layout

using namespace layout;

void buildAnaliticoLayout(Report &r, DataPipeline &pipeline)
{
    const QString infix = namesOf(ReportKind::Analitico).infix;
    pageSetup(r, 1);
    r.setDataPipeline(&pipeline);

    Band &h = header(r, ReportKind::Analitico, QStringLiteral("ppHeaderBand3"));
    // The same table drives the headings here and the detail fields below, which keeps every
    // figure under its heading.
    for (const Column &c : kAnaliticoColumns)
        heading(h, infix, c);
    superHeading(h, QStringLiteral("ppLblAnaliticoSaldo"), QStringLiteral("Saldo"), 234.2, 283.1 - 234.2);
    hrule(h, QStringLiteral("ppLineAnaliticoSaldo"), 232.0, kSuperRuleTop, 284.2);
    // The rule at 232.0 stands between the movement's total, which ends at 230.1, and the first
    // balance column at 233.3. The detail and the product's footer draw it at the same place, so
    // that it reads as one line down the page.
    vrule(h, QStringLiteral("ppLineAnaliticoSaldoEsquerda"), 232.0, kSuperRuleTop, 50.8, false);
    vrule(h, QStringLiteral("ppLineAnaliticoSaldoDireita"), kRightEdge, kSuperRuleTop, 50.8, false);

    Band &detail = r.detail();
    detail.setName(QStringLiteral("ppDetailBand3"));
    detail.setHeight(3.7);
    detail.setPreparesAgainAtPageTop(true);   // a product continued on a page names itself there
    for (const Column &c : kAnaliticoColumns)
        detailField(detail, infix, c, 0.5, 6);
    // Stretching is needed because a long product description makes the row higher than 3.7 mm;
    // fixed rules would leave gaps.
    verticalRules(detail, QStringLiteral("ppLineAnaliticoDetalhe"), {0.0, 232.0, kRightEdge}, 0, 3.7, true);

    Group &group = r.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("CODIGO_PRODUTO"));
    // The closing balance never starts a page alone: it takes the product's last row along.
    group.setKeepFooterWithLastRow(true);
    group.outlineText = productOutlineText;
    group.header().setName(QStringLiteral("ppGroupHeaderBand2"));
    // With no height the group header takes no room; the product is named by its detail rows
    // instead.
    group.header().setHeight(0);
    Band &gf = group.footer();
    gf.setName(QStringLiteral("ppGroupFooterBand2"));
    gf.setHeight(6.1);
    hrule(gf, QStringLiteral("ppLineAnaliticoProduto"), 0, 0, kRightEdge);
    verticalRules(gf, QStringLiteral("ppLineAnaliticoProdutoColuna"), {0.0, 232.0, kRightEdge}, 0, 6.1, false);
    for (const Column &c : kAnaliticoColumns) {
        // Passes only the balance columns: SALDO_PESO, SALDO_VALOR_MEDIO and SALDO_VALOR.
        // DATA_SALDO does not begin with the prefix and is skipped. The figures are the balance
        // fields themselves, in bold; no sum is made here.
        if (qstrncmp(c.field, "SALDO_", 6) != 0)
            continue;
        dbText(gf, QStringLiteral("ppDBTextAnaliticoFechamento%1").arg(QString::fromLatin1(c.name)),
               QString::fromLatin1(c.field), c.left, 1.3, c.width, 6, c.align, Content::Number, true);
    }

    pageSummary(r, QStringLiteral("ppPageSummaryBand3"), infix);
    footer(r, ReportKind::Analitico, QStringLiteral("ppFooterBand3"), 11.1, 276.0);
    // This layout has no grand totals, so there is no band to hide when the query brings no row.
    emptyResultBand(r, infix, pipeline, nullptr);
}

void buildSinteticoLayout(Report &r, DataPipeline &pipeline)
{
    const QString infix = namesOf(ReportKind::Sintetico).infix;
    pageSetup(r, 2);
    r.setDataPipeline(&pipeline);
    // The two lists differ in the left edge: the header draws its own, shorter rule there. An
    // initializer list kept in a variable keeps its values for as long as that variable lives, so
    // both can be passed to several calls below.
    const auto blockRules = {kSinteticoBlockRules[0], kSinteticoBlockRules[1], kSinteticoBlockRules[2],
                             kSinteticoBlockRules[3], kRightEdge};
    const auto allRules = {0.0, kSinteticoBlockRules[0], kSinteticoBlockRules[1], kSinteticoBlockRules[2],
                           kSinteticoBlockRules[3], kRightEdge};

    Band &h = header(r, ReportKind::Sintetico, QStringLiteral("ppHeaderBand1"));
    for (const Column &c : kSinteticoColumns)
        heading(h, infix, c);
    hrule(h, QStringLiteral("ppLineSinteticoBlocos"), 120.1, kSuperRuleTop, 284.2);
    for (const Block &b : kBlocks) {
        const QString block = QString::fromLatin1(b.name);
        superHeading(h, QStringLiteral("ppLblSintetico%1").arg(block), QString::fromUtf8(b.superHeading), b.left, 40.0);
        for (const Measure &m : kMeasures)
            label(h, QStringLiteral("ppLblSinteticoColuna%1%2").arg(block, QString::fromLatin1(m.name)),
                  QString::fromLatin1(m.heading), b.left + m.offset, 46.8, m.width, 7, Qt::AlignRight, true)
                .setAutoSize(true);
    }
    verticalRules(h, QStringLiteral("ppLineSinteticoBloco"), blockRules, kSuperRuleTop, 50.8, false);
    // The left rule starts at the heading rule, lower than the block rules, because no
    // super-heading stands above the product columns.
    vrule(h, QStringLiteral("ppLineSinteticoEsquerda"), 0.0, 45.2, 50.8, false);

    Band &detail = r.detail();
    detail.setName(QStringLiteral("ppDetailBand1"));
    detail.setHeight(3.4);
    for (const Column &c : kSinteticoColumns)
        detailField(detail, infix, c, 0.4, 6);
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures)
            clearOfBlockRule(
                dbText(detail, QStringLiteral("ppDBTextSintetico%1%2").arg(QString::fromLatin1(b.name), QString::fromLatin1(m.name)),
                       QString::fromLatin1(b.measure) + QString::fromLatin1(m.suffix), b.left + m.offset, 0.4, m.width, 6,
                       Qt::AlignRight, Content::Number),
                m);
    // The description and the group name are memos and can wrap, so these rules follow the row's
    // height; those of the header, the subtotal and the grand total stay fixed.
    verticalRules(detail, QStringLiteral("ppLineSinteticoDetalhe"), allRules, 0, 3.4, true);

    Group &group = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("CODIGO_PRODUTO"));
    group.setKeepTogether(true);
    group.outlineText = productOutlineText;
    group.header().setName(QStringLiteral("ppGroupHeaderBand1"));
    group.header().setHeight(0);
    Band &gf = group.footer();
    // showProductOfRow() finds the subtotal band by this name. It skips a band it cannot find, so
    // after a rename the subtotal would print for every product without an error.
    gf.setName(QStringLiteral("ppGroupFooterBand1"));
    gf.setHeight(5.6);
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures) {
            const QString part = QString::fromLatin1(b.name) + QString::fromLatin1(m.name);
            const double left = b.left + m.offset;
            // Each subtotal gets its own short rule, as wide as its column, rather than one line
            // across the block.
            hrule(gf, QStringLiteral("ppLineSinteticoTotalProduto%1").arg(part), left, 0.6, left + m.width);
            clearOfBlockRule(dbText(gf, QStringLiteral("ppDBTextSinteticoTotalProduto%1").arg(part),
                                    QStringLiteral("TOTAL_PR_") + QString::fromLatin1(b.measure) + QString::fromLatin1(m.suffix),
                                    left, 1.4, m.width, 6, Qt::AlignRight, Content::Number, true),
                             m);
        }
    verticalRules(gf, QStringLiteral("ppLineSinteticoProdutoColuna"), allRules, 0, 5.6, false);

    pageSummary(r, QStringLiteral("ppPageSummaryBand1"), infix);
    footer(r, ReportKind::Sintetico, QStringLiteral("ppFooterBand1"), 8.2, 277.3);

    Band &summary = r.addBand(BandKind::Summary, QStringLiteral("ppSummaryBand1"), 4.8);
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures) {
            double left = b.left + m.offset;
            double width = m.width;
            // Comparing addresses works because both loops run by reference over the tables. Only
            // the first grand total is placed by hand: it starts 2.1 mm further right and is 13.0
            // wide, ending at 135.2, within 0.1 mm of the 135.1 where its column ends, so the
            // figures still line up. Its offset remains 0.0, so it gets the rule margin too.
            if (&b == &kBlocks[0] && &m == &kMeasures[0]) {
                left = 122.2;
                width = 13.0;
            }
            clearOfBlockRule(
                dbText(summary, QStringLiteral("ppDBTextSinteticoTotal%1%2").arg(QString::fromLatin1(b.name), QString::fromLatin1(m.name)),
                       QStringLiteral("TOTAL_") + QString::fromLatin1(b.measure) + QString::fromLatin1(m.suffix), left, 1.0,
                       width, 6, Qt::AlignRight, Content::Number),
                m);
        }
    verticalRules(summary, QStringLiteral("ppLineSinteticoTotalColuna"), allRules, 0, 4.8, false);
    // The bottom given is the band's own height, so the stroke closes the table at the band's
    // lower edge.
    hruleAbove(summary, QStringLiteral("ppLineSinteticoTotal"), 0, 4.8, kRightEdge);

    // Hands over the grand totals so that a report without rows shows the notice in their place
    // instead of empty frames.
    emptyResultBand(r, infix, pipeline, &summary);
}

void printStart(Report &r, ReportKind kind, const FilterEcho &echo, const LogoSource &logotipo,
                const UserSource &usuario)
{
    const Names &n = namesOf(kind);
    // Tag 0 means the logo has not been tried yet. It is set to 1 before the attempt, so later
    // generations of the same report neither read the logo again nor repeat a failed attempt.
    if (auto *logo = r.find<Image>(n.image); logo && logo->visible() && logo->tag() == 0) {
        logo->setTag(1);
        try {
            if (const std::optional<QImage> picture = logotipo())
                logo->setPicture(picture->copy());
        } catch (const std::exception &) {
            // A report without its logo is still the report.
        }
    }
    // The whole text is set anew, caption included, so generating again does not append the name
    // twice. This call stands outside the try block: an exception from the user source ends the
    // print start.
    findLabel(r, n.user).setText(QStringLiteral("Usuário: ") + usuario());
    const QString prefix = QStringLiteral("pplbl") + n.infix;
    findLabel(r, prefix + QStringLiteral("Empresa")).setText(echo.empresa);
    findLabel(r, prefix + QStringLiteral("Almoxarifado")).setText(echo.almoxarifado);
    findLabel(r, prefix + QStringLiteral("Produto")).setText(echo.produto);
    findLabel(r, prefix + QStringLiteral("ContaEstoque")).setText(echo.contaEstoque);
    findLabel(r, prefix + QStringLiteral("Periodo")).setText(echo.periodLine());
    // The title is rebuilt from the same echo as the labels, so both describe the same filters.
    r.setTitle(reportTitle(kind, echo));
}

namespace {

// The code of an echo such as " 01 - NAME" or "0 - < Todos >": what comes before " - ".
QString echoCode(const QString &echo)
{
    // The two examples give "01" and "0". A text without the separator comes back whole, trimmed,
    // and an empty one stays empty.
    return echo.section(QStringLiteral(" - "), 0, 0).trimmed();
}

} // namespace

QString reportTitle(ReportKind kind, const FilterEcho &echo)
{
    QStringList parts;
    // The company has no "0" test, unlike the filters below: whatever code it has is shown.
    if (const QString empresa = echoCode(echo.empresa); !empresa.isEmpty())
        parts << QStringLiteral("empresa ") + empresa;
    // Pointers into `echo` avoid copying the texts; they are used only within this call.
    const std::pair<const char *, const QString *> chosen[] = {
        {"almoxarifado ", &echo.almoxarifado}, {"produto ", &echo.produto}, {"conta ", &echo.contaEstoque}};
    for (const auto &[caption, text] : chosen) {
        const QString code = echoCode(*text);
        if (!code.isEmpty() && code != QLatin1String("0"))
            parts << QString::fromUtf8(caption) + code;
    }
    if (!echo.periodo.isEmpty())
        parts << echo.periodo;
    const QString title = namesOf(kind).title;
    return parts.isEmpty() ? title : title + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
}

void showProductOfRow(Report &r, ReportKind kind, const DataPipeline &pipeline)
{
    const qint64 position = pipeline.value(QStringLiteral("exibir_produto")).toInt();
    // The names of the product's fields of each kind, made once: this runs for every row.
    static const auto fieldsOf = [](ReportKind k) {
        QStringList names;
        // A name without an element in the layout is passed over below, so one list serves all
        // kinds: "Rendimento", for instance, is in neither column table here.
        for (const char *part : {"Produto", "ProdutoDescricao", "Grupo", "Familia", "NCM", "Rendimento"})
            names << QStringLiteral("ppDBText") + namesOf(k).infix + QString::fromLatin1(part);
        return names;
    };
    // The lists are made on the first call and shared by all reports afterwards, so they may hold
    // names but nothing that belongs to one report.
    static const QStringList analitico = fieldsOf(ReportKind::Analitico), sintetico = fieldsOf(ReportKind::Sintetico),
                             movimentos = fieldsOf(ReportKind::Movimentos), conciliacao = fieldsOf(ReportKind::Conciliacao);
    const QStringList &fields = kind == ReportKind::Analitico    ? analitico
                                : kind == ReportKind::Movimentos ? movimentos
                                : kind == ReportKind::Conciliacao ? conciliacao
                                                                  : sintetico;
    // Position 1 shows the product's fields, later rows leave them blank. The analytic detail is
    // prepared again at a page top, so a product's seventh row shows them there if it opens a
    // page; in the other kinds it stays blank.
    const bool visible = position == 1 || (kind == ReportKind::Analitico && r.atPageTop());
    for (const QString &name : fields)
        if (Element *e = r.detail().find(name))
            e->setVisible(visible);
    // Runs for every row, so the last row's setting is the one in force when the subtotal is
    // reached. A product whose only row has position 1 hides it, as it would repeat that row; with
    // rows at 1, 2 and 3 it ends up visible.
    if (kind == ReportKind::Sintetico || kind == ReportKind::Movimentos)
        if (Band *subtotal = r.findBand(kind == ReportKind::Sintetico ? QStringLiteral("ppGroupFooterBand1")
                                                                      : QStringLiteral("ppGroupFooterBand4")))
            subtotal->setVisible(position > 1);
}

} // namespace audit
