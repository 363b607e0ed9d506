/*
 * Lays out the stock reconciliation as a printed report and fills in what depends on the current
 * row while it prints. The constructor builds the bands once and attaches callbacks; these find
 * their elements by name, so the names given in the layout and those looked up later must agree.
 * Fingerprint and printing share one query: setFingerprint walks it to the end and rewinds it,
 * then writePdf reads it again through the pipeline. One test, shows(), decides both which rows
 * print and which are fingerprinted.
 */
#include "ReconciliationReport.h"

#include "AuditLayoutFrame.h"
#include "AuditReport.h"
#include "AuditStatements.h"

#include <data/U_TALVO.h>
#include <db/OutputFingerprint.h>
#include <db/Query.h>
#include <db/RowFingerprint.h>
#include <report/PdfDevice.h>

namespace audit {

using namespace report;
using namespace layout;

namespace {

// Part of the names of the column elements; showRow puts the same pieces together to find them
// again.
const QString kInfix = QStringLiteral("Conciliacao");
const QString kNenhumaDivergencia = QStringLiteral("Nenhuma divergência encontrada para os filtros informados.");
const QString kExplicacao = QStringLiteral("Explicação: ");
const QString kNenhumMaterial = QStringLiteral("Nenhum material encontrado para os filtros informados.");

// Captions such as "Quantidade" and "Registrado" occur twice, so elements are told apart by the
// third entry, which must stay unique. The two numbers are left edge and width: "Mat." starts at
// 63.0, is 7.0 wide and ends at 70.0, clear of "Almox." at 72.0.
const Column kColumns[] = {
    {"Produto", "CODIGO_PRODUTO", "Produto", 0.8, 11.0, Qt::AlignRight, Content::Text},
    {"Descrição", "DESCRICAO_PRODUTO", "ProdutoDescricao", 13.0, 32.0, Qt::AlignLeft, Content::Memo},
    {"Produtos", "PRODUTOS", "Produtos", 46.0, 16.0, Qt::AlignLeft, Content::Memo},
    {"Mat.", "CODIGO_MATERIAL", "Material", 63.0, 7.0, Qt::AlignRight, Content::Text},
    {"Almox.", "CODIGO_ALMOXARIFADO", "Almoxarifado", 72.0, 9.0, Qt::AlignRight, Content::Text},
    {"Quantidade", "PESO_FINAL", "PesoFinal", 82.0, 16.0, Qt::AlignRight, Content::Number},
    {"Total", "VALOR_FINAL", "ValorFinal", 99.0, 18.0, Qt::AlignRight, Content::Number},
    {"Registrado", "PESO_REGISTRADO", "PesoRegistrado", 118.0, 16.0, Qt::AlignRight, Content::Number},
    {"Quantidade", "DIFERENCA_PESO", "DiferencaPeso", 135.0, 14.0, Qt::AlignRight, Content::Number},
    {"Valor", "DIFERENCA_VALOR", "DiferencaValor", 150.0, 17.0, Qt::AlignRight, Content::Number},
    {"Data", "PRIMEIRO_DIA_DIVERGENTE", "DiaDivergente", 168.0, 13.0, Qt::AlignLeft, Content::Date},
    {"Movimentos", "PESO_MOVIMENTOS_DIA_DIVERGENTE", "PesoMovimentosDia", 182.0, 15.0, Qt::AlignRight, Content::Number},
    {"Registrado", "PESO_REGISTRADO_DIA_DIVERGENTE", "PesoRegistradoDia", 198.0, 15.0, Qt::AlignRight, Content::Number},
    // The findings that need action, then the explanations on a line of their own, labelled
    // (a memo the detail fills, see ReconciliationReport::showRow).
    {"Achados", "DESCRICAO_ACHADOS", "Achados", 215.0, 68.5, Qt::AlignLeft, Content::Memo},
};

// Super-headings over groups of columns, with the rule under each.
struct SuperHeading {
    const char *text;
    const char *name;
    double left;
    double right;
};

// The edges follow kColumns and must move with it: "Saldo dos movimentos" runs from 82.0, where
// PesoFinal starts, to 117.0, where ValorFinal ends (99.0 + 18.0).
const SuperHeading kSuperHeadings[] = {
    {"Saldo dos movimentos", "Movimentos", 82.0, 117.0},
    {"Saldo ERP", "Registrado", 118.0, 134.0},
    {"Diferença no último dia", "Diferenca", 135.0, 167.0},
    {"Primeiro dia divergente", "PrimeiroDia", 168.0, 213.0},
};

constexpr double kSummaryRow = 3.7;
// Names the one column that is not bound to a field; the layout uses it to create the memo and
// showRow to find it.
const char kAchados[] = "Achados";

// The outline entry of a material: "Material 1 - 1001 - Traseiro Resfriado" (its principal
// product's code and description, as the rows show them).
QString materialOutlineText(const DataPipeline &pipeline)
{
    QString text = QStringLiteral("Material ") + pipeline.value(QStringLiteral("CODIGO_MATERIAL")).toText();
    const QString product = productOutlineText(pipeline);
    // A material without a principal product keeps the short form, such as "Material 1".
    if (!pipeline.value(QStringLiteral("CODIGO_PRODUTO")).isNull()) text += QStringLiteral(" - ") + product;
    return text;
}

} // namespace

void buildConciliacaoLayout(Report &r, DataPipeline &pipeline)
{
    pageSetup(r, 1);
    r.setDataPipeline(&pipeline);

    Band &h = header(r, ReportKind::Conciliacao, QStringLiteral("ppHeaderBandConciliacao"));
    for (const Column &c : kColumns)
        heading(h, kInfix, c);
    for (const SuperHeading &s : kSuperHeadings) {
        // Names are plain ASCII, but the captions hold accented letters and have to be read as
        // UTF-8.
        const QString name = QString::fromLatin1(s.name);
        superHeading(h, QStringLiteral("ppLblConciliacao%1").arg(name), QString::fromUtf8(s.text), s.left,
                     s.right - s.left);
        hrule(h, QStringLiteral("ppLineConciliacao%1").arg(name), s.left, kSuperRuleTop, s.right);
    }

    // Page 1: the summary of the whole run, read from the first row (every row carries it).
    Band &title = r.addBand(BandKind::Title, QStringLiteral("ppTitleBandConciliacao"), 27.0);
    label(title, QStringLiteral("ppLblConciliacaoResumo"), QStringLiteral("Resumo da conciliação"), 0.8, 2.0, 80.0, 9,
          Qt::AlignLeft, true);
    struct Line {
        const char *caption;
        const char *name;
        const char *field;   // empty: a label the report fills
        const char *format;
    };
    static const Line lines[] = {
        {"Materiais/almoxarifados verificados:", "Verificados", "PARES_VERIFICADOS", "#,0"},
        {"Com achados a corrigir:", "ComAchados", "PARES_COM_ACHADOS", "#,0"},
        {"Apenas com explicações (nada a corrigir):", "ApenasExplicacoes", "PARES_APENAS_COM_EXPLICACOES", "#,0"},
        {"Valor em jogo (diferenças a corrigir, em valor absoluto):", "ValorEmJogo", "VALOR_EM_JOGO", "#,0.00;-#,0.00"},
        {"Tolerância de peso:", "Tolerancia", "", ""},
    };
    double top = 7.0;
    for (const Line &l : lines) {
        const QString name = QString::fromLatin1(l.name);
        label(title, QStringLiteral("ppLblConciliacaoResumo%1").arg(name), QString::fromUtf8(l.caption), 0.8, top, 70.0,
              8, Qt::AlignRight, false, true);
        // The tolerance is no column of the query, so its line gets an empty label,
        // ppLblConciliacaoValorTolerancia, which the report's beforePrint finds by that name and
        // fills.
        if (*l.field) {
            auto &t = dbText(title, QStringLiteral("ppDBTextConciliacaoResumo%1").arg(name), QString::fromLatin1(l.field),
                             72.0, top, 30.0, 8, Qt::AlignRight, Content::Number, true);
            t.setDisplayFormat(QString::fromLatin1(l.format));
        } else {
            label(title, QStringLiteral("ppLblConciliacaoValor%1").arg(name), QString(), 72.0, top, 30.0, 8,
                  Qt::AlignRight, true);
        }
        top += 3.7;
    }
    label(title, QStringLiteral("ppLblConciliacaoSemAchados"), QString(), 110.0, 7.0, 170.0, 8, Qt::AlignLeft, true);
    hruleAbove(title, QStringLiteral("ppLineConciliacaoResumo"), 0, 27.0, kRightEdge);
    // The end of the data is tested first, since without a row there is no count to read. A count
    // of zero gives the "nenhuma divergência" text even if rows with explanations follow. In other
    // cases the text stays empty and the label is blanked. The callback holds the pipeline by
    // reference, so the pipeline must live as long as the report.
    title.beforePrint = [&pipeline](Band &band) {
        QString text;
        if (pipeline.eof())
            text = kNenhumMaterial;
        else if (pipeline.value(QStringLiteral("pares_com_achados")).toInt() == 0)
            text = kNenhumaDivergencia;
        if (auto *l = dynamic_cast<report::Label *>(band.find(QStringLiteral("ppLblConciliacaoSemAchados"))))
            l->setText(text);
    };

    Band &detail = r.detail();
    detail.setName(QStringLiteral("ppDetailBandConciliacao"));
    detail.setHeight(3.4);
    for (const Column &c : kColumns) {
        // This column joins two fields, findings and explanations, so it is a plain memo with no
        // field of its own, placed by hand on the same line as the others.
        if (qstrcmp(c.name, kAchados) != 0) {
            detailField(detail, kInfix, c, 0.4, 6);
            continue;
        }
        auto &m = detail.add<Memo>(QStringLiteral("ppMemo") + kInfix + QString::fromLatin1(c.name));
        m.setGeometry(c.left, 0.4, c.width, textHeight(6));
        m.setFont(QStringLiteral("Arial"), 6);
        m.setAlignment(c.align);
        // Lets the memo grow when findings and explanations need more than the one line the band
        // is high.
        m.setStretch(true);
    }
    // The inner rules stand in the gaps between columns: 81.5 lies between the end of "Almox."
    // (72.0 + 9.0) and 82.0, and 213.9 between 213.0 and the findings at 215.0.
    verticalRules(detail, QStringLiteral("ppLineConciliacaoDetalhe"), {0.0, 82.0 - 0.5, 213.9, kRightEdge}, 0, 3.4, true);

    // One outline entry (PDF bookmark) per material, over its warehouses' rows: the rows come
    // ordered by the material's product code and the material.
    Group &material = r.addGroup(QStringLiteral("ppGroupConciliacaoMaterial"), QStringLiteral("CODIGO_MATERIAL"));
    material.outlineText = materialOutlineText;
    material.header().setName(QStringLiteral("ppGroupHeaderBandConciliacaoMaterial"));
    // With no height, header and footer take no room on the page; the group is there for its
    // outline entry.
    material.header().setHeight(0);
    material.footer().setName(QStringLiteral("ppGroupFooterBandConciliacaoMaterial"));
    material.footer().setHeight(0);

    pageSummary(r, QStringLiteral("ppPageSummaryBandConciliacao"), kInfix);
    footer(r, ReportKind::Conciliacao, QStringLiteral("ppFooterBandConciliacao"), 8.2, 277.3);

    // The end, in two parts: the findings that need action, each with its pairs and the
    // value of their differences still to correct, then the value at stake of the whole run
    // (read from the last row); apart, the explanations, each with its pairs and the value
    // of the movements it accounts for. A pair with several findings is in the line of
    // each, so the lines do not add up to the value at stake, which counts each pair that
    // needs action once: the two are labelled as such, and no rule sums the lines.
    const auto &findings = reconciliationFindings();
    const double height = 2 * 8.0 + kSummaryRow * (findings.size() + 1) + 4.0;
    Band &summary = r.addBand(BandKind::Summary, QStringLiteral("ppSummaryBandConciliacao"), height);
    top = 2.5;
    // Both helpers write at the shared `top` and move it down, a section by 8.0 in all and a line
    // by kSummaryRow, so the order of the calls is the order on the page.
    const auto section = [&](const QString &name, const QString &caption) {
        label(summary, QStringLiteral("ppLblConciliacao%1").arg(name), caption, 0.8, top, 200.0, 8, Qt::AlignLeft, true);
        top += 4.0;
        label(summary, QStringLiteral("ppLblConciliacao%1Pares").arg(name), QStringLiteral("Mat./almox."), 130.0, top, 17.0,
              7, Qt::AlignRight, true);
        label(summary, QStringLiteral("ppLblConciliacao%1Valor").arg(name), QStringLiteral("Valor"), 150.0, top, 17.0, 7,
              Qt::AlignRight, true);
        top += 4.0;
    };
    const auto line = [&](const ReconciliationFinding &f) {
        // The code becomes part of four element names, so each finding needs a code that differs
        // from the others in more than case.
        const QString part = f.code.toLower();
        label(summary, QStringLiteral("ppLblConciliacaoCodigo%1").arg(part), f.code, 0.8, top, 40.0, 7);
        label(summary, QStringLiteral("ppLblConciliacaoTexto%1").arg(part), f.text, 42.0, top, 87.0, 7);
        auto &pairs = dbText(summary, QStringLiteral("ppDBTextConciliacaoPares%1").arg(part), f.pairsColumn.toUpper(), 130.0,
                             top, 17.0, 7, Qt::AlignRight, Content::Number);
        pairs.setDisplayFormat(QStringLiteral("#,0"));
        dbText(summary, QStringLiteral("ppDBTextConciliacaoTotal%1").arg(part), f.totalColumn.toUpper(), 150.0, top, 17.0,
               7, Qt::AlignRight, Content::Number);
        top += kSummaryRow;
    };
    section(QStringLiteral("Totais"),
            QStringLiteral("Achados a corrigir: valor das diferenças por achado (em valor absoluto; um "
                           "material/almoxarifado com vários achados entra em cada um)"));
    for (const ReconciliationFinding &f : findings)
        if (f.needsAction) line(f);
    // The caption runs from 42.0 to 147.0, across the text and pairs columns, because this line
    // has no pair count; its amount stands under the other values at 150.0.
    label(summary, QStringLiteral("ppLblConciliacaoValorEmJogo"),
          QStringLiteral("Valor em jogo (cada material/almoxarifado com achados a corrigir uma vez)"), 42.0, top + 1.0,
          105.0, 7, Qt::AlignLeft, true);
    dbText(summary, QStringLiteral("ppDBTextConciliacaoValorEmJogo"), QStringLiteral("VALOR_EM_JOGO"), 150.0, top + 1.0,
           17.0, 7, Qt::AlignRight, Content::Number, true);
    top += kSummaryRow + 4.0;
    section(QStringLiteral("Explicacoes"),
            QStringLiteral("Explicações (nada a corrigir; fora do valor em jogo): valor dos movimentos que explicam a "
                           "diferença"));
    for (const ReconciliationFinding &f : findings)
        if (!f.needsAction) line(f);
}

// The callbacks capture `this` and the layout keeps the address of m_pipeline, so the object must
// stay where it was built. m_pipeline is declared before m_report and is therefore destroyed after
// it.
ReconciliationReport::ReconciliationReport(db::Query &query, bool allRows)
    : m_query(query), m_pipeline(QStringLiteral("ppConciliacao"), query), m_report(QStringLiteral("ppReport_Conciliacao")),
      m_allRows(allRows)
{
    buildConciliacaoLayout(m_report, m_pipeline);
    // Echo and tolerance are read when printing starts, so they may be set after construction but
    // must be set before writePdf.
    m_report.beforePrint = [this](Report &r) {
        printStart(r, ReportKind::Conciliacao, m_echo, [] { return LogotipoEmpresa(); }, [] { return UsuarioAtual(); });
        findLabel(r, QStringLiteral("ppLblConciliacaoValorTolerancia")).setText(m_tolerance);
        // Forgets the product of an earlier print; otherwise a report whose last product is also
        // its first would start without the product's identity.
        m_lastProduct = db::Value();
    };
    m_report.detail().beforePrint = [this](Band &) { showRow(); };
}

void ReconciliationReport::showRow()
{
    Band &detail = m_report.detail();
    // Each row is tested anew, since the band keeps the visibility the row before left. A hidden
    // row returns before m_lastProduct changes: if product 1001 is hidden for its first warehouse
    // and printed for the second, the second row still carries its code and description.
    detail.setVisible(shows(m_pipeline.value(QStringLiteral("quantidade_achados")),
                            m_pipeline.value(QStringLiteral("quantidade_explicacoes"))));
    if (!detail.visible())
        return;
    // The product's identity prints on the first row printed for it.
    const db::Value &product = m_pipeline.value(QStringLiteral("codigo_produto"));
    // Products are compared by canonical text. A null product leaves m_lastProduct null, so the
    // row after it counts as first again.
    const bool first = m_lastProduct.isNull() || m_lastProduct.toCanonicalText() != product.toCanonicalText();
    m_lastProduct = product;
    for (const char *part : {"Produto", "ProdutoDescricao", "Produtos"})
        if (Element *e = detail.find(QStringLiteral("ppDBText") + kInfix + QString::fromLatin1(part)))
            e->setVisible(first);
    // Findings come first, then the explanations with their label. The lines are set for each
    // printed row, even when both texts are empty, so nothing of the row before stays in the memo.
    QStringList texts;
    const QString findings = m_pipeline.value(QStringLiteral("descricao_achados")).toText();
    const QString explanations = m_pipeline.value(QStringLiteral("descricao_explicacoes")).toText();
    if (!findings.isEmpty()) texts << findings;
    if (!explanations.isEmpty()) texts << kExplicacao + explanations;
    if (auto *m = dynamic_cast<Memo *>(detail.find(QStringLiteral("ppMemo") + kInfix + QString::fromLatin1(kAchados))))
        m->setLines(texts);
}

void ReconciliationReport::setFingerprint(const QString &filters, const QString &database)
{
    db::RowFingerprint rows;
    m_query.first();
    // The positions are looked up once, ahead of the loop, rather than by name for each row.
    const int findings = m_query.fieldByName(QStringLiteral("quantidade_achados")).index();
    const int explanations = m_query.fieldByName(QStringLiteral("quantidade_explicacoes")).index();
    // Only rows that will print go into the fingerprint: if 500 pairs are checked and 12 are
    // listed, it covers those 12, or all 500 with m_allRows.
    for (; !m_query.eof(); m_query.next())
        if (shows(m_query.currentValue(findings), m_query.currentValue(explanations)))
            rows.addRow(m_query);
    // The pipeline prints from this same query, which the loop has left at its end.
    m_query.first();
    m_report.setDocumentProperties(db::makeFingerprint(filters, database, rows).properties());
}

// Echo, tolerance and fingerprint must be in place before this call, as printing uses what
// m_report and the members hold at that moment.
int ReconciliationReport::writePdf(const QString &path)
{
    return writeReportPdf(m_report, path);
}

} // namespace audit
