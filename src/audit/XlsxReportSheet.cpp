#include "XlsxReportSheet.h"

#include <db/Query.h>
#include <db/RowFingerprint.h>
#include <xlsx/Workbook.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace audit {

namespace {

// How a column's cells are written and shown.
enum class Cell {
    Text,       // as text
    Code,       // a code: a number shown without decimals (a text stays text)
    Date,       // dd/mm/yyyy
    Weight,     // kilograms to the gram
    Money,      // to the cent
    UnitCost,   // an average cost, with the printed report's two decimals
};

// What a column shows on a subtotal and on the grand-total row.
struct ColumnTotal {
    const char *sumOf = nullptr;   // SUBTOTAL of this field's column
    const char *ratioOf = nullptr; // or the quotient of the totals of these two fields
    const char *ratioBy = nullptr; //   (0 when the divisor is 0, as the report prints it)
};

struct SheetColumn {
    const char *superHeading;   // over the heading; "" for none
    const char *heading;
    const char *field;
    Cell cell;
    ColumnTotal total = {};
};

// When a product gets a subtotal row.
enum class ProductTotals { Always, WhenSeveralRows, Never };

struct SheetShape {
    const char *sheetName;
    const char *title;
    std::vector<SheetColumn> columns;
    ProductTotals productTotals;
    bool grandTotal;
    const char *emptyText;   // the line of a run without rows
    // A subtotal of the products of a material with more than one product in the report,
    // after its last product (its rows follow each other): the ERP records the stock per
    // material, so that is where the balance is real.
    bool materialTotals = false;
};

const char *const kProductCaption = "Total do produto";
// "Material 1003 - 3 produtos (estoque registrado por material)"
const char *const kMaterialCaption = "Material %1 - %2 produtos (estoque registrado por material)";
const char *const kGrandCaption = "Total geral";

// The analytic report: every movement, with the product's running balance; the product's
// footer prints its closing balance (the sum of its movements, the opening balance
// included), here also a grand total of the closing balances.
SheetShape analyticShape()
{
    return {"Auditoria Analítica",
            "Auditoria Estoque - Analítico",
            {
                {"", "Produto", "codigo_produto", Cell::Code},
                {"", "Descrição", "descricao_produto", Cell::Text},
                {"", "Grupo", "nome_grupo", Cell::Text},
                {"", "Família", "nome_familia", Cell::Text},
                {"", "NCM", "codigo_ncm", Cell::Code},
                {"", "Data", "data_saldo", Cell::Date},
                {"", "Almox.", "codigo_almoxarifado", Cell::Code},
                {"", "E/S", "operacao", Cell::Text},
                {"", "Origem", "origem", Cell::Text},
                {"", "Documento", "documento", Cell::Text},
                {"", "Quantidade", "peso", Cell::Weight},
                {"", "C.M.P.", "valor_unitario", Cell::UnitCost},
                {"", "Total", "total_movimento", Cell::Money},
                {"Saldo", "Quantidade", "saldo_peso", Cell::Weight, {"peso"}},
                {"Saldo", "C.M.P.", "saldo_valor_medio", Cell::UnitCost, {nullptr, "saldo_valor", "saldo_peso"}},
                {"Saldo", "Total", "saldo_valor", Cell::Money, {"total_movimento"}},
            },
            ProductTotals::Always,
            true,
            "Nenhuma movimentação encontrada para os filtros informados."};
}

// The columns that name a product and its warehouse, first on the reports of one row per
// product and warehouse.
std::vector<SheetColumn> productAndWarehouseColumns()
{
    return {
        {"", "Produto", "codigo_produto", Cell::Code},
        {"", "Descrição", "descricao_produto", Cell::Text},
        {"", "Grupo", "nome_grupo", Cell::Text},
        {"", "Família", "nome_familia", Cell::Text},
        {"", "NCM", "codigo_ncm", Cell::Code},
        {"", "Almox.", "codigo_almoxarifado", Cell::Code},
    };
}

// The synthetic report: per product and warehouse, four blocks of weight, average cost
// and value; a product with more than one row gets its subtotal, the report its totals.
SheetShape syntheticShape()
{
    SheetShape shape{"Auditoria Sintética",
                     "Auditoria Estoque - Sintético",
                     productAndWarehouseColumns(),
                     ProductTotals::WhenSeveralRows,
                     true,
                     "Nenhuma movimentação encontrada para os filtros informados."};
    static const struct {
        const char *superHeading;
        const char *peso, *cmp, *valor;
    } blocks[] = {
        {"Inicial", "saldo_inicial_peso", "saldo_inicial_cmp", "saldo_inicial_valor"},
        {"Entradas", "entradas_peso", "entradas_cmp", "entradas_valor"},
        {"Saídas", "saidas_peso", "saidas_cmp", "saidas_valor"},
        {"Saldo", "saldo_final_peso", "saldo_final_cmp", "saldo_final_valor"},
    };
    for (const auto &b : blocks) {
        shape.columns.push_back({b.superHeading, "Quantidade", b.peso, Cell::Weight, {b.peso}});
        shape.columns.push_back({b.superHeading, "CMP", b.cmp, Cell::UnitCost, {nullptr, b.valor, b.peso}});
        shape.columns.push_back({b.superHeading, "Total", b.valor, Cell::Money, {b.valor}});
    }
    return shape;
}

// The summary by movement type: per product and warehouse, the opening balance, each type
// of movement and the closing balance as weight and value, and the production yield; the
// product subtotals and the totals as the synthetic report has them.
SheetShape movementTypeShape()
{
    SheetShape shape{"Por Tipo de Movimento",
                     "Auditoria Estoque - Por Tipo de Movimento",
                     productAndWarehouseColumns(),
                     ProductTotals::WhenSeveralRows,
                     true,
                     "Nenhuma movimentação encontrada para os filtros informados."};
    static const struct {
        const char *superHeading;
        const char *peso, *valor;
    } blocks[] = {
        {"Saldo inicial", "saldo_inicial_peso", "saldo_inicial_valor"},
        {"Compras", "compras_peso", "compras_valor"},
        {"Produção", "producao_peso", "producao_valor"},
        {"Consumo", "consumo_peso", "consumo_valor"},
        {"Serviços", "servicos_peso", "servicos_valor"},
        {"Vendas", "vendas_peso", "vendas_valor"},
        {"Saldo final", "saldo_final_peso", "saldo_final_valor"},
    };
    for (const auto &b : blocks) {
        shape.columns.push_back({b.superHeading, "Quantidade", b.peso, Cell::Weight, {b.peso}});
        shape.columns.push_back({b.superHeading, "Total", b.valor, Cell::Money, {b.valor}});
    }
    // Output over consumption of the product, printed on its rows; no sum of it makes sense.
    shape.columns.push_back({"Rendimento", "Prod./MP", "rendimento_producao", Cell::UnitCost});
    shape.materialTotals = true;
    return shape;
}

// The reconciliation: one row per material and warehouse, as printed; its summary comes on
// the first rows and its totals per finding after the rows.
SheetShape reconciliationShape()
{
    return {"Conciliação",
            "Conciliação de Estoque",
            {
                {"", "Produto", "codigo_produto", Cell::Code},
                {"", "Descrição", "descricao_produto", Cell::Text},
                {"", "Produtos", "produtos", Cell::Text},
                {"", "Mat.", "codigo_material", Cell::Code},
                {"", "Almox.", "codigo_almoxarifado", Cell::Code},
                {"Saldo dos movimentos", "Quantidade", "peso_final", Cell::Weight},
                {"Saldo dos movimentos", "Total", "valor_final", Cell::Money},
                {"Saldo ERP", "Registrado", "peso_registrado", Cell::Weight},
                {"Diferença no último dia", "Quantidade", "diferenca_peso", Cell::Weight},
                {"Diferença no último dia", "Valor", "diferenca_valor", Cell::Money},
                {"Primeiro dia divergente", "Data", "primeiro_dia_divergente", Cell::Date},
                {"Primeiro dia divergente", "Movimentos", "peso_movimentos_dia_divergente", Cell::Weight},
                {"Primeiro dia divergente", "Registrado", "peso_registrado_dia_divergente", Cell::Weight},
                {"", "Achados", "descricao_achados", Cell::Text},
                {"", "Explicações (nada a corrigir)", "descricao_explicacoes", Cell::Text},
            },
            ProductTotals::Never,
            false,
            "Nenhum material encontrado para os filtros informados."};
}

const SheetShape &shapeOf(ReportKind kind)
{
    static const SheetShape analytic = analyticShape();
    static const SheetShape synthetic = syntheticShape();
    static const SheetShape reconciliation = reconciliationShape();
    static const SheetShape movementTypes = movementTypeShape();
    switch (kind) {
    case ReportKind::Analitico: return analytic;
    case ReportKind::Sintetico: return synthetic;
    case ReportKind::Movimentos: return movementTypes;
    case ReportKind::Conciliacao: break;
    }
    return reconciliation;
}

constexpr double kMaxWidth = 50;   // characters

// A column's width for texts of `characters`: the default font is proportional, and
// capitals and digits are wider than its average character.
double shownWidth(double characters)
{
    return std::min(characters * 1.15 + 2, kMaxWidth);
}

// "A", "B", … "Z", "AA"… for a 0-based column.
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Rows of one sheet that a SUBTOTAL covers.
struct Span {
    int sheet;   // index into the writer's sheet names
    int first;
    int last;
};

// What a subtotal or total sums up: its spans and the values of every column.
struct Sums {
    std::vector<Span> spans;
    std::vector<double> values;
    int rows = 0;

    void reset(size_t columns)
    {
        spans.clear();
        values.assign(columns, 0.0);
        rows = 0;
    }
    // Adds row `row` of sheet `sheet`; `contiguous` spans stay one only when their rows follow.
    void cover(int sheet, int row, bool contiguous)
    {
        if (!spans.empty() && spans.back().sheet == sheet && (!contiguous || spans.back().last == row - 1))
            spans.back().last = row;
        else
            spans.push_back({sheet, row, row});
    }
};

struct Formats {
    xlsx::Format text, code, date, weight, money, unitCost;
    xlsx::Format title, caption, superHeading, heading, headCount, headMoney;
    xlsx::Format totalText, totalCode, totalWeight, totalMoney, totalUnitCost;

    explicit Formats(xlsx::Workbook &book)
    {
        const QString weightFormat = QStringLiteral("#,##0.000;-#,##0.000");
        const QString moneyFormat = QStringLiteral("#,##0.00;-#,##0.00");
        // The printed report's figures ("#,0.00;-#,0.00") in the spreadsheet's notation.
        const QString printedFormat = QString(kFormatoNumero).replace(QStringLiteral("#,0"), QStringLiteral("#,##0"));
        code = book.addFormat(QStringLiteral("0"));
        date = book.addFormat(QStringLiteral("dd/mm/yyyy"));
        weight = book.addFormat(weightFormat);
        money = book.addFormat(moneyFormat);
        unitCost = book.addFormat(printedFormat);
        title = book.addFormat(QString(), true);
        caption = book.addFormat(QString(), true);
        superHeading = book.addFormat(QString(), true, true, false);
        headCount = book.addFormat(QStringLiteral("#,##0"), false, false, false, true);
        headMoney = book.addFormat(moneyFormat, false, false, false, true);
        heading = book.addFormat(QString(), true, false, false);
        totalText = book.addFormat(QString(), true, false, true);
        totalCode = book.addFormat(QStringLiteral("0"), true, false, true);
        totalWeight = book.addFormat(weightFormat, true, false, true);
        totalMoney = book.addFormat(moneyFormat, true, false, true);
        totalUnitCost = book.addFormat(printedFormat, true, false, true);
    }

    xlsx::Format of(Cell cell, bool total) const
    {
        switch (cell) {
        case Cell::Text: return total ? totalText : text;
        case Cell::Code: return total ? totalCode : code;
        case Cell::Date: return date;
        case Cell::Weight: return total ? totalWeight : weight;
        case Cell::Money: return total ? totalMoney : money;
        case Cell::UnitCost: return total ? totalUnitCost : unitCost;
        }
        return text;
    }
};

class ReportSheetWriter {
public:
    ReportSheetWriter(ReportKind kind, db::Query &q, xlsx::Workbook &book, xlsx::Sheet first)
        : m_shape(shapeOf(kind)), m_book(book), m_formats(book), m_sheet(first)
    {
        const size_t n = m_shape.columns.size();
        for (const SheetColumn &c : m_shape.columns) {
            m_fields.push_back(q.fieldByName(QString::fromLatin1(c.field)).index());
            m_widths.push_back(QString::fromUtf8(c.heading).size() + 3.0);   // room for the filter button
        }
        const auto columnOf = [&](const char *field) {
            if (!field) return -1;
            for (size_t i = 0; i < n; ++i)
                if (qstrcmp(m_shape.columns[i].field, field) == 0) return int(i);
            // A sum of a field the sheet does not show reads it from the statement row.
            return -1;
        };
        for (const SheetColumn &c : m_shape.columns) {
            m_sumField.push_back(c.total.sumOf ? q.fieldByName(QString::fromLatin1(c.total.sumOf)).index() : -1);
            m_sumColumn.push_back(columnOf(c.total.sumOf));
            m_ratio.push_back({columnOf(c.total.ratioOf), columnOf(c.total.ratioBy)});
        }
        m_productField = q.fieldByName(QStringLiteral("codigo_produto")).index();
        if (m_shape.materialTotals) {
            m_materialField = q.fieldByName(QStringLiteral("codigo_material")).index();
            m_materialProductsField = q.fieldByName(QStringLiteral("produtos_do_material")).index();
        }
        m_product.reset(n);
        m_material.reset(n);
        m_grand.reset(n);
    }

    void writeHead(const QList<SheetHeadLine> &head)
    {
        m_sheet.writeText(m_row++, 0, QString::fromUtf8(m_shape.title), m_formats.title);
        // The caption over the first two columns (the code's is narrow), the value after it.
        for (const SheetHeadLine &line : head) {
            m_sheet.mergeColumns(m_row, 0, 1, line.first, m_formats.caption);
            const db::FieldType type = line.second.type();
            if (type == db::FieldType::Integer || type == db::FieldType::Float)
                m_sheet.writeNumber(m_row, 2, line.second.toDouble(),
                                    type == db::FieldType::Integer ? m_formats.headCount : m_formats.headMoney);
            else
                writeValue(m_row, 2, line.second, Cell::Text, false, false);
            ++m_row;
        }
        ++m_row;   // a blank row before the headings
        writeHeadings();
    }

    void add(const std::vector<db::Value> &row, bool sameProductNext, bool sameMaterialNext)
    {
        ++m_product.rows;
        const bool grouped = m_shape.productTotals == ProductTotals::Always ||
                             (m_shape.productTotals == ProductTotals::WhenSeveralRows &&
                              (m_product.rows > 1 || sameProductNext));
        const int r = nextRow();
        if (grouped) m_sheet.setRowLevel(r, 1);
        for (size_t c = 0; c < m_shape.columns.size(); ++c) {
            writeValue(r, int(c), row[size_t(m_fields[c])], m_shape.columns[c].cell, false, true);
            if (m_sumField[c] >= 0) {
                const double x = row[size_t(m_sumField[c])].toDouble();
                m_product.values[c] += x;
                m_material.values[c] += x;
                m_grand.values[c] += x;
            }
        }
        m_product.cover(m_sheetIndex, r, true);
        m_material.cover(m_sheetIndex, r, false);
        m_grand.cover(m_sheetIndex, r, false);
        m_lastProduct = row[size_t(m_productField)];
        if (!sameProductNext) {
            if (grouped) totalRow(m_product, m_lastProduct, QString::fromUtf8(kProductCaption));
            m_product.reset(m_shape.columns.size());
        }
        if (m_shape.materialTotals && !sameMaterialNext) {
            const qint64 products = row[size_t(m_materialProductsField)].toInt();
            if (products > 1)
                totalRow(m_material, db::Value(),
                         QString::fromUtf8(kMaterialCaption).arg(row[size_t(m_materialField)].toText()).arg(products));
            m_material.reset(m_shape.columns.size());
        }
        ++m_rows;
    }

    void finish(const QList<SheetHeadLine> &summary)
    {
        if (m_rows == 0) {
            m_sheet.writeText(m_row++, 0, QString::fromUtf8(m_shape.emptyText));
            finishSheet();
        } else if (m_shape.grandTotal) {
            // The filter covers the rows and their subtotals, not the grand total; it is
            // set while its last row is the sheet's current one (rows stream to disk).
            if (m_row >= m_book.rowsPerSheet()) startSheet();
            finishSheet();
            totalRow(m_grand, db::Value(), QString::fromUtf8(kGrandCaption));
        } else {
            finishSheet();
        }
        if (!summary.isEmpty()) {
            ++m_row;
            for (const SheetHeadLine &line : summary) {
                if (m_row >= m_book.rowsPerSheet()) startSheet();
                m_sheet.writeText(m_row, 1, line.first, m_formats.caption);
                if (!line.second.isNull())
                    writeValue(m_row, valueColumnOfSummary(), line.second, Cell::Money, true, false);
                ++m_row;
            }
        }
        for (size_t c = 0; c < m_widths.size(); ++c)
            m_sheet.setColumnWidth(int(c), shownWidth(m_widths[c]));
    }

    qint64 rows() const { return m_rows; }

private:
    void writeHeadings()
    {
        const int n = int(m_shape.columns.size());
        for (int c = 0; c < n;) {
            const char *super = m_shape.columns[size_t(c)].superHeading;
            int last = c;
            while (last + 1 < n && qstrcmp(m_shape.columns[size_t(last + 1)].superHeading, super) == 0) ++last;
            if (*super) {
                if (last > c)
                    m_sheet.mergeColumns(m_row, c, last, QString::fromUtf8(super), m_formats.superHeading);
                else
                    m_sheet.writeText(m_row, c, QString::fromUtf8(super), m_formats.superHeading);
            }
            c = last + 1;
        }
        ++m_row;
        m_headingRow = m_row;
        for (int c = 0; c < n; ++c)
            m_sheet.writeText(m_row, c, QString::fromUtf8(m_shape.columns[size_t(c)].heading), m_formats.heading);
        ++m_row;
        m_sheet.freezeRows(m_row);
        m_sheet.printLandscapeOnePageWide();   // as the report prints
        m_sheet.repeatRowsOnEveryPage(m_headingRow - 1, m_headingRow);   // super-headings and headings
        m_sheetNames << m_currentName;
    }

    // The row for the next data or total row, on a further sheet when this one is full.
    int nextRow()
    {
        if (m_row >= m_book.rowsPerSheet()) startSheet();
        return m_row++;
    }

    void finishSheet()
    {
        m_sheet.autoFilter(m_headingRow, 0, std::max(m_row - 1, m_headingRow), int(m_shape.columns.size()) - 1);
    }

    void startSheet()
    {
        finishSheet();
        for (size_t c = 0; c < m_widths.size(); ++c)
            m_sheet.setColumnWidth(int(c), shownWidth(m_widths[c]));
        ++m_sheetIndex;
        m_currentName = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(m_shape.sheetName)).arg(m_sheetIndex + 1);
        m_sheet = m_book.addSheet(m_currentName);
        m_row = 0;
        writeHeadings();
    }

    // A subtotal (of a product) or the grand total: the product's code and the caption,
    // SUBTOTAL formulas with their values, the quotients of the average costs.
    void totalRow(const Sums &sums, const db::Value &product, const QString &caption)
    {
        const int r = nextRow();
        const int n = int(m_shape.columns.size());
        if (!product.isNull())
            writeValue(r, 0, product, Cell::Code, true, false);
        else
            m_sheet.writeText(r, 0, QString(), m_formats.totalText);
        m_sheet.writeText(r, 1, caption, m_formats.totalText);
        for (int c = 2; c < n; ++c) {
            const SheetColumn &col = m_shape.columns[size_t(c)];
            const xlsx::Format format = m_formats.of(col.cell, true);
            if (m_sumField[size_t(c)] >= 0 && m_sumColumn[size_t(c)] >= 0) {
                m_sheet.writeFormula(r, c, subtotal(sums.spans, m_sumColumn[size_t(c)], r), sums.values[size_t(c)],
                                     format);
            } else if (m_ratio[size_t(c)].first >= 0) {
                const int value = m_ratio[size_t(c)].first, weight = m_ratio[size_t(c)].second;
                const double by = sums.values[size_t(weight)];
                const QString w = columnName(weight) + QString::number(r + 1);
                const QString v = columnName(value) + QString::number(r + 1);
                m_sheet.writeFormula(r, c, QStringLiteral("=IF(%1=0,0,%2/%1)").arg(w, v),
                                     by == 0 ? 0.0 : sums.values[size_t(value)] / by, format);
            } else {
                m_sheet.writeText(r, c, QString(), format);
            }
        }
    }

    // "=SUBTOTAL(9,K5:K9)", naming the sheet of spans on other sheets.
    QString subtotal(const std::vector<Span> &spans, int column, int totalRow) const
    {
        QStringList refs;
        const QString letter = columnName(column);
        for (const Span &s : spans) {
            // A span on this sheet ends above the total's row; one on an earlier sheet ends
            // where that sheet's rows end.
            const bool here = s.sheet == m_sheetIndex;
            const int last = here ? std::min(s.last, totalRow - 1) : s.last;
            const QString range = QStringLiteral("%1%2:%1%3").arg(letter).arg(s.first + 1).arg(last + 1);
            refs << (here ? range : QStringLiteral("'%1'!%2").arg(m_sheetNames.at(s.sheet), range));
        }
        return QStringLiteral("=SUBTOTAL(9,%1)").arg(refs.join(QLatin1Char(',')));
    }

    int valueColumnOfSummary() const
    {
        for (size_t c = 0; c < m_shape.columns.size(); ++c)
            if (m_shape.columns[c].cell == Cell::Money && qstrcmp(m_shape.columns[c].heading, "Valor") == 0)
                return int(c);
        return int(m_shape.columns.size()) - 1;
    }

    void writeValue(int r, int c, const db::Value &v, Cell cell, bool total, bool fit)
    {
        const xlsx::Format format = m_formats.of(cell, total);
        QString shown;
        switch (v.type()) {
        case db::FieldType::Null: return;   // an empty cell
        case db::FieldType::Integer:
        case db::FieldType::Float: {
            if (cell == Cell::Text) {
                shown = v.toCanonicalText();
                m_sheet.writeText(r, c, shown, format);
                break;
            }
            const double x = v.toDouble();
            m_sheet.writeNumber(r, c, x, format);
            const int decimals = cell == Cell::Weight ? 3 : (cell == Cell::Code ? 0 : 2);
            shown = QString::number(std::fabs(x), 'f', decimals);
            shown += QString((shown.size() - decimals) / 3 + 1, QLatin1Char(' '));   // separators and sign
            break;
        }
        case db::FieldType::DateTime: {
            const QDateTime dt = v.toDateTime();
            m_sheet.writeNumber(r, c, db::toDays(dt), m_formats.date);
            shown = QStringLiteral("00/00/0000");
            break;
        }
        default:
            shown = v.toText();
            m_sheet.writeText(r, c, shown, format);
            break;
        }
        if (fit && size_t(c) < m_widths.size())
            m_widths[size_t(c)] = std::max(m_widths[size_t(c)], double(shown.size()));
    }

    const SheetShape &m_shape;
    xlsx::Workbook &m_book;
    Formats m_formats;
    xlsx::Sheet m_sheet;
    QString m_currentName = QString::fromUtf8(m_shape.sheetName);
    QStringList m_sheetNames;
    int m_sheetIndex = 0;
    int m_row = 0;
    int m_headingRow = 0;
    std::vector<int> m_fields;       // statement column of each sheet column
    std::vector<int> m_sumField;     // statement column summed on the totals, or -1
    std::vector<int> m_sumColumn;    // sheet column that SUBTOTAL sums, or -1
    std::vector<std::pair<int, int>> m_ratio;   // value and weight columns of a quotient, or -1
    std::vector<double> m_widths;
    int m_productField = -1;
    int m_materialField = -1, m_materialProductsField = -1;
    db::Value m_lastProduct;
    Sums m_product, m_material, m_grand;
    qint64 m_rows = 0;
};

} // namespace

QString reportSheetName(ReportKind kind)
{
    return QString::fromUtf8(shapeOf(kind).sheetName);
}

qint64 writeReportSheet(ReportKind kind, db::Query &q, xlsx::Workbook &book, xlsx::Sheet sheet,
                        const QList<SheetHeadLine> &head, const QList<SheetHeadLine> &summary,
                        const std::function<bool(const db::Query &)> &keep, const std::function<void(qint64)> &progress)
{
    ReportSheetWriter writer(kind, q, book, sheet);
    writer.writeHead(head);
    const int productField = q.fieldByName(QStringLiteral("codigo_produto")).index();
    const int materialField = q.fieldByName(QStringLiteral("codigo_material")).index();
    // One row read ahead: whether the next row is of the same product (material) decides
    // the product's (material's) subtotal.
    std::vector<db::Value> pending;
    const auto current = [&q] {
        std::vector<db::Value> row;
        row.reserve(size_t(q.fieldCount()));
        for (int c = 0; c < q.fieldCount(); ++c) row.push_back(q.currentValue(c));
        return row;
    };
    for (; !q.eof(); q.next()) {
        if (keep && !keep(q)) continue;
        std::vector<db::Value> row = current();
        if (!pending.empty()) {
            const bool same = pending[size_t(productField)] == row[size_t(productField)];
            writer.add(pending, same, pending[size_t(materialField)] == row[size_t(materialField)]);
            if (progress && writer.rows() % 10000 == 0) progress(writer.rows());
        }
        pending = std::move(row);
    }
    if (!pending.empty()) writer.add(pending, false, false);
    writer.finish(summary);
    return writer.rows();
}

} // namespace audit
