// The layout of the summary by movement type (ppReport_Movimentos): per product and
// warehouse the opening balance, purchases, production output and consumption, service
// notes, sales and closing balance in weight and value, the product's production yield on
// its first row, product subtotals and grand totals; in the audit's page frame
// (AuditLayoutFrame.h), A4 landscape.
#include "AuditLayoutFrame.h"

#include <algorithm>
#include <vector>

namespace audit {

using namespace layout;
using namespace report;

namespace {

const QString kInfix = QStringLiteral("Movimentos");

const Column kColumns[] = {
    {"Produto", "CODIGO_PRODUTO", "Produto", 0.8, 11.5, Qt::AlignRight, Content::Text},
    {"Descrição", "DESCRICAO_PRODUTO", "ProdutoDescricao", 13.3, 36.0, Qt::AlignLeft, Content::Memo},
    {"Almox.", "CODIGO_ALMOXARIFADO", "Almoxarifado", 50.3, 7.0, Qt::AlignLeft, Content::Text},
};

// The seven blocks, each with weight and value; exits print negative.
struct Block {
    const char *superHeading;
    const char *measure;   // column prefix
    const char *name;      // element name part
    double left;           // left edge of the block (its rule)
};

constexpr double kBlockWidth = 30.3;
constexpr double kFirstBlock = 58.2;
constexpr double kYieldLeft = kFirstBlock + 7 * kBlockWidth;   // 270.3

const Block kBlocks[] = {
    {"Saldo Inicial", "SALDO_INICIAL", "SaldoInicial", kFirstBlock},
    {"Compras", "COMPRAS", "Compras", kFirstBlock + kBlockWidth},
    {"Produção", "PRODUCAO", "Producao", kFirstBlock + 2 * kBlockWidth},
    {"Consumo", "CONSUMO", "Consumo", kFirstBlock + 3 * kBlockWidth},
    {"Serviços", "SERVICOS", "Servicos", kFirstBlock + 4 * kBlockWidth},
    {"Vendas", "VENDAS", "Vendas", kFirstBlock + 5 * kBlockWidth},
    {"Saldo Final", "SALDO_FINAL", "SaldoFinal", kFirstBlock + 6 * kBlockWidth},
};

struct Measure {
    const char *heading;
    const char *suffix;
    const char *name;
    double offset;
    double width;
};

const Measure kMeasures[] = {
    {"Quantidade", "_PESO", "Peso", 0.6, 13.9},
    {"Total", "_VALOR", "Valor", 15.0, 14.8},
};

const QString kYieldFormat = QStringLiteral("#,0.000");

// The rules between blocks, from the left edge to the right one.
void blockRules(Band &band, const QString &prefix, double top, double bottom, bool stretch)
{
    verticalRules(band, prefix,
                  {0.0, kBlocks[0].left, kBlocks[1].left, kBlocks[2].left, kBlocks[3].left, kBlocks[4].left,
                   kBlocks[5].left, kBlocks[6].left, kYieldLeft, kRightEdge},
                  top, bottom, stretch);
}

QString elementName(const char *kind, const Block &b, const Measure &m)
{
    return QStringLiteral("ppDBText%1%2%3%4")
        .arg(kInfix, QString::fromLatin1(kind), QString::fromLatin1(b.name), QString::fromLatin1(m.name));
}

// One text per block and measure of `prefix` + the block's columns.
void measureTexts(Band &band, const char *kind, const QString &prefix, double top, bool bold)
{
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures)
            dbText(band, elementName(kind, b, m), prefix + QString::fromLatin1(b.measure) + QString::fromLatin1(m.suffix),
                   b.left + m.offset, top, m.width, 6, Qt::AlignRight, Content::Number, bold);
}

constexpr double kProductLine = 5.6;    // the product's subtotal line
constexpr double kMaterialLine = 6.6;   // the material's line: caption on two lines

// After the last product of a material with more than one product in the report, the
// material's line: its products together (the TOTAL_MT_ columns), the level at which the
// ERP records the stock and so where its balance is real (a product of a shared material
// may show a negative balance of its own), as its caption says. It prints in the product's
// footer, under the product's subtotal when that prints, or alone.
void materialLine(Band &gf, const DataPipeline &pipeline)
{
    const double top = kProductLine;
    std::vector<std::pair<Element *, double>> parts;   // element, its top in the line
    const auto add = [&parts, top](Element &e) { parts.emplace_back(&e, e.geometry().top() - top); };
    Label &caption = label(gf, QStringLiteral("ppLblMovimentosTotalMaterial"), QString(), 0.8, top + 0.5,
                           kFirstBlock - 1.6, 6, Qt::AlignLeft, true);
    add(caption);
    add(label(gf, QStringLiteral("ppLblMovimentosTotalMaterialNota"), QStringLiteral("estoque registrado por material"),
              0.8, top + 3.2, kFirstBlock - 1.6, 6, Qt::AlignLeft, false, true));
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures) {
            const double left = b.left + m.offset;
            add(hrule(gf, QStringLiteral("ppLineMovimentosTotalMaterial%1%2").arg(QString::fromLatin1(b.name), QString::fromLatin1(m.name)),
                      left, top + 0.6, left + m.width));
            add(dbText(gf, elementName("TotalMaterial", b, m),
                       QStringLiteral("TOTAL_MT_") + QString::fromLatin1(b.measure) + QString::fromLatin1(m.suffix), left,
                       top + 1.4, m.width, 6, Qt::AlignRight, Content::Number, true));
        }
    const size_t firstRule = gf.elements().size();
    blockRules(gf, QStringLiteral("ppLineMovimentosMaterialColuna"), top, top + kMaterialLine, false);
    for (size_t i = firstRule; i < gf.elements().size(); ++i)
        add(*gf.elements()[i]);
    hruleAbove(gf, QStringLiteral("ppLineMovimentosMaterialBase"), 0, top + kMaterialLine, kRightEdge);
    add(*gf.elements().back());

    std::vector<Element *> productParts;
    for (const auto &e : gf.elements()) {
        const bool materialPart =
            std::any_of(parts.begin(), parts.end(), [&e](const auto &part) { return part.first == e.get(); });
        if (!materialPart) productParts.push_back(e.get());
    }
    gf.beforePrint = [&pipeline, parts, productParts, &caption](Band &band) {
        const qint64 products = pipeline.value(QStringLiteral("produtos_do_material")).toInt();
        const int material = pipeline.requireField(QStringLiteral("codigo_material"));
        const bool lastOfMaterial = !pipeline.hasNext() || pipeline.nextValue(material).toInt() != pipeline.value(material).toInt();
        const bool subtotal = pipeline.value(QStringLiteral("exibir_produto")).toInt() > 1;
        const bool materialShown = products > 1 && lastOfMaterial;
        for (Element *e : productParts) e->setVisible(subtotal);
        const double materialTop = subtotal ? kProductLine : 0;
        for (const auto &[e, offset] : parts) {
            e->setVisible(materialShown);
            QRectF g = e->geometry();
            g.moveTop(materialTop + offset);
            e->setGeometry(g);
        }
        if (materialShown)
            caption.setText(QStringLiteral("Material %1 - %2 produtos").arg(pipeline.value(material).toText()).arg(products));
        band.setHeight((subtotal ? kProductLine : 0) + (materialShown ? kMaterialLine : 0));
        band.setVisible(subtotal || materialShown);
    };
}

} // namespace

void buildMovimentosLayout(Report &r, DataPipeline &pipeline)
{
    pageSetup(r, 2);
    r.setDataPipeline(&pipeline);

    Band &h = header(r, ReportKind::Movimentos, QStringLiteral("ppHeaderBand4"));
    for (const Column &c : kColumns)
        heading(h, kInfix, c);
    hrule(h, QStringLiteral("ppLineMovimentosBlocos"), kFirstBlock, kSuperRuleTop, kRightEdge);
    for (const Block &b : kBlocks) {
        const QString block = QString::fromLatin1(b.name);
        superHeading(h, QStringLiteral("ppLblMovimentos%1").arg(block), QString::fromUtf8(b.superHeading), b.left,
                     kBlockWidth);
        for (const Measure &m : kMeasures)
            label(h, QStringLiteral("ppLblMovimentosColuna%1%2").arg(block, QString::fromLatin1(m.name)),
                  QString::fromLatin1(m.heading), b.left + m.offset, 46.8, m.width, 7, Qt::AlignRight, true)
                .setAutoSize(true);
    }
    // The yield: output weight over the weight of raw material consumed.
    label(h, QStringLiteral("ppLblMovimentosRendimento"), QStringLiteral("Rendimento"), kYieldLeft, kSuperHeadingTop,
          kRightEdge - kYieldLeft, 6, Qt::AlignHCenter, true);
    label(h, QStringLiteral("ppLblMovimentosColunaRendimento"), QStringLiteral("Prod./MP"), kYieldLeft + 0.6, 46.8,
          kRightEdge - kYieldLeft - 1.2, 7, Qt::AlignRight, true)
        .setAutoSize(true);
    verticalRules(h, QStringLiteral("ppLineMovimentosBloco"),
                  {kBlocks[0].left, kBlocks[1].left, kBlocks[2].left, kBlocks[3].left, kBlocks[4].left,
                   kBlocks[5].left, kBlocks[6].left, kYieldLeft, kRightEdge},
                  kSuperRuleTop, 50.8, false);
    verticalRules(h, QStringLiteral("ppLineMovimentosEsquerda"), {0.0}, 45.2, 50.8, false);

    Band &detail = r.detail();
    detail.setName(QStringLiteral("ppDetailBand4"));
    detail.setHeight(3.4);
    for (const Column &c : kColumns)
        detailField(detail, kInfix, c, 0.4, 6);
    measureTexts(detail, "", QString(), 0.4, false);
    dbText(detail, QStringLiteral("ppDBTextMovimentosRendimento"), QStringLiteral("RENDIMENTO_PRODUCAO"),
           kYieldLeft + 0.6, 0.4, kRightEdge - kYieldLeft - 1.2, 6, Qt::AlignRight, Content::Number)
        .setDisplayFormat(kYieldFormat);
    blockRules(detail, QStringLiteral("ppLineMovimentosDetalhe"), 0, 3.4, true);

    Group &group = r.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("CODIGO_PRODUTO"));
    group.setKeepTogether(true);
    group.outlineText = productOutlineText;
    group.header().setName(QStringLiteral("ppGroupHeaderBand4"));
    group.header().setHeight(0);
    Band &gf = group.footer();
    gf.setName(QStringLiteral("ppGroupFooterBand4"));
    gf.setHeight(5.6);
    for (const Block &b : kBlocks)
        for (const Measure &m : kMeasures) {
            const double left = b.left + m.offset;
            hrule(gf, QStringLiteral("ppLineMovimentosTotalProduto%1%2").arg(QString::fromLatin1(b.name), QString::fromLatin1(m.name)),
                  left, 0.6, left + m.width);
        }
    measureTexts(gf, "TotalProduto", QStringLiteral("TOTAL_PR_"), 1.4, true);
    blockRules(gf, QStringLiteral("ppLineMovimentosProdutoColuna"), 0, 5.6, false);
    materialLine(gf, pipeline);

    pageSummary(r, QStringLiteral("ppPageSummaryBand4"), kInfix);
    footer(r, ReportKind::Movimentos, QStringLiteral("ppFooterBand4"), 8.2, 277.3);

    Band &summary = r.addBand(BandKind::Summary, QStringLiteral("ppSummaryBand4"), 4.8);
    measureTexts(summary, "Total", QStringLiteral("TOTAL_"), 1.0, false);
    blockRules(summary, QStringLiteral("ppLineMovimentosTotalColuna"), 0, 4.8, false);
    hruleAbove(summary, QStringLiteral("ppLineMovimentosTotal"), 0, 4.8, kRightEdge);

    emptyResultBand(r, kInfix, pipeline, &summary);
}

} // namespace audit
