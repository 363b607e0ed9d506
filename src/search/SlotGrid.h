#pragma once
#include <QColor>
#include <QTableView>
#include <functional>
#include <vector>

namespace db {
class Query;
}

namespace search {

class SlotModel;

// A column of a slot grid, as its layout designs it: bound to a field of the query
// (or to none), shown or hidden, a tick column or a read-only text column.
struct SlotColumn {
    QString name;
    QString fieldName;
    QString caption;
    bool visible = true;
    bool checkBox = false;   // ticked when the field's text is "1"; ticking writes 1 or 0
    int fixedWidth = 0;      // 0: the column's width follows the grid's width rules
    int minWidth = 0;
};

// A grid over the rows of a query with a fixed number of column slots, each of which the
// owner binds to a field. The current row is the grid's cursor; every cell is painted in
// the colours the owner gives for its row. Ticks are written into the query's cached rows
// (never to the database).
class SlotGrid : public QTableView {
    Q_OBJECT
public:
    SlotGrid(QWidget *parent, const QString &name, int slotTotal);
    ~SlotGrid() override;

    int slotCount() const { return int(m_slots.size()); }
    SlotColumn &slot(int index) { return m_slots.at(std::size_t(index)); }
    const SlotColumn &slot(int index) const { return m_slots.at(std::size_t(index)); }
    // Applies the slots' bindings, captions, visibility and widths.
    void applySlots();

    void setDataSet(db::Query *query);
    db::Query *dataSet() const { return m_query; }
    // Reads the query's rows again; the cursor goes to the first row.
    void refresh();

    int rowCount() const;
    QString cellText(int row, int slot) const;
    // The text of a field (by position in the query) on a row, as the grid read it.
    QString fieldText(int row, int field) const;
    int currentRow() const;
    void setCurrentRow(int row);

    // Columns filling the grid's width (on), or each as wide as its content (off).
    void setAutoWidth(bool on);
    bool autoWidth() const { return m_autoWidth; }

    // Writes `value` (0 or 1) into the field of the tick slot on `row`.
    void setTick(int row, int value);
    int tickSlot() const;

    // The colours of the cells of a row; `selected` is true for the cursor's row. Without
    // a handler: black on white.
    std::function<void(int row, bool selected, QColor &text, QColor &background)> OnRowColors;
    void rowColors(int row, QColor &text, QColor &background) const;

private:
    void applyWidths();

    std::vector<SlotColumn> m_slots;
    db::Query *m_query = nullptr;
    SlotModel *m_model;
    bool m_autoWidth = true;
};

} // namespace search
