/*
 * Shows a query's rows in a table whose columns are slots that the owner binds to fields by name.
 * SlotGrid::refresh copies the field texts into SlotModel, which serves the cells from that copy,
 * while RowColourDelegate paints them in the row's colours and turns clicks into ticks. A tick
 * travels from the delegate through SlotModel::setData to SlotGrid::setTick, which writes the
 * query's field and then the copy. The query's position follows the grid's cursor, so code that
 * moves the query for its own ends has to put it back. After changing slots, the owner calls
 * applySlots to make the bindings and widths take effect.
 */
#include "SlotGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <platform/db/Query.h>
#include <platform/ui/Guard.h>

namespace search {

// The texts of the query's rows as last read, served per slot.
class SlotModel : public QAbstractTableModel {
public:
    explicit SlotModel(SlotGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Replaces the whole copy inside one model reset. The slots are bound again before the reset
    // ends, because field positions may differ in the new query and views read cells as soon as it
    // ends.
    void load(std::vector<QString> fieldNames, std::vector<bool> numeric, std::vector<QStringList> rows)
    {
        beginResetModel();
        m_fieldNames = std::move(fieldNames);
        m_numeric = std::move(numeric);
        m_rows = std::move(rows);
        bindSlots();
        endResetModel();
    }

    // Resolves every slot's field name to a field position.
    void bindSlots()
    {
        // A slot starts at -1, meaning no field, and keeps it when its name is empty or matches
        // nothing. Names compare without regard to case, and the first matching field wins.
        m_fieldOfSlot.assign(std::size_t(m_grid->slotCount()), -1);
        for (int s = 0; s < m_grid->slotCount(); ++s) {
            const QString &name = m_grid->slot(s).fieldName;
            for (int f = 0; !name.isEmpty() && f < int(m_fieldNames.size()); ++f) {
                if (m_fieldNames.at(std::size_t(f)).compare(name, Qt::CaseInsensitive) == 0) {
                    m_fieldOfSlot.at(std::size_t(s)) = f;
                    break;
                }
            }
        }
    }

    void rebind()
    {
        beginResetModel();
        bindSlots();
        endResetModel();
    }

    int fieldOfSlot(int slot) const
    {
        // Out-of-range slots give -1 too, so setTick can pass on the -1 that tickSlot returns when
        // there is no tick column.
        return slot >= 0 && slot < int(m_fieldOfSlot.size()) ? m_fieldOfSlot.at(std::size_t(slot)) : -1;
    }

    QString text(int row, int field) const
    {
        // An unbound slot arrives here as field -1 and reads as empty text. A position past the
        // row's last field also gives empty text, through QStringList::value.
        if (row < 0 || row >= int(m_rows.size()) || field < 0)
            return {};
        return m_rows.at(std::size_t(row)).value(field);
    }

    void setText(int row, int field, const QString &value)
    {
        // Row and field must be in range here; setTick checks them before calling.
        m_rows.at(std::size_t(row))[field] = value;
        // Several slots may show the same field, so each of them is announced as changed.
        for (int s = 0; s < m_grid->slotCount(); ++s)
            if (fieldOfSlot(s) == field)
                emit dataChanged(index(row, s), index(row, s));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table has no child rows, so any valid parent gets 0.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_grid->slotCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const SlotColumn &slot = m_grid->slot(index.column());
        const QString value = text(index.row(), fieldOfSlot(index.column()));
        // A tick column answers only the check state. Otherwise the raw "1" or "0" would be drawn
        // beside the box.
        if (slot.checkBox) {
            if (role == Qt::CheckStateRole)
                return value == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::DisplayRole)
            return value;
        const int field = fieldOfSlot(index.column());
        if (role == Qt::TextAlignmentRole && field >= 0 && m_numeric.at(std::size_t(field)))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid() || !m_grid->slot(index.column()).checkBox)
            return false;
        // This turns true only once setTick has returned, so an exception on the way leaves the
        // result false.
        bool done = false;
        ui::guard(m_grid, [&] {
            m_grid->setTick(index.row(), value.toInt() == Qt::Checked ? 1 : 0);
            done = true;
        });
        return done;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // editorEvent in the delegate looks at this flag to decide whether a click toggles the
        // cell.
        if (m_grid->slot(index.column()).checkBox)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section >= 0 && section < m_grid->slotCount()) {
            if (role == Qt::DisplayRole)
                return m_grid->slot(section).caption;
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    SlotGrid *m_grid;
    // A field's position is the index into m_fieldNames, m_numeric and each row of m_rows alike,
    // so load replaces the three together.
    std::vector<QString> m_fieldNames;
    std::vector<bool> m_numeric;
    std::vector<QStringList> m_rows;
    // Field position per slot, or -1. It goes stale when a slot's fieldName changes, until
    // bindSlots runs again.
    std::vector<int> m_fieldOfSlot;
};

namespace {

// Paints every cell in the colours of its row, the cursor's row included; the tick
// column shows a check box in the middle of the cell, which a click anywhere in the
// cell toggles.
class RowColourDelegate : public QStyledItemDelegate {
public:
    explicit RowColourDelegate(SlotGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        QColor text = Qt::black;
        QColor background = Qt::white;
        m_grid->rowColors(index.row(), text, background);
        // Without these states the style draws no highlight or focus frame, which would hide the
        // colours that the owner gave the row.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        o.backgroundBrush = background;
        o.palette.setColor(QPalette::Text, text);
        o.palette.setColor(QPalette::WindowText, text);
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // initStyleOption sets this feature when the model returns a check state, which it does
        // for tick columns only. Other cells are left to the style with the changed colours.
        if (!(o.features & QStyleOptionViewItem::HasCheckIndicator)) {
            style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
            return;
        }
        painter->fillRect(o.rect, background);
        QStyleOptionButton box;
        box.rect = checkRect(o, style);
        box.state = QStyle::State_Enabled | (o.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        box.palette = o.palette;
        // The box itself stays black on white, so the tick can be read on any row colour.
        box.palette.setColor(QPalette::Base, Qt::white);
        box.palette.setColor(QPalette::Text, Qt::black);
        box.palette.setColor(QPalette::WindowText, Qt::black);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!(model->flags(index) & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // Toggles on the release of the left button, without testing the position against the box.
        // Returning false for other events leaves a press to the view, which moves the cursor to
        // the row.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            const bool ticked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return false;
    }

private:
    static QRect checkRect(const QStyleOptionViewItem &o, QStyle *style)
    {
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
        // Centres the box in the cell. A cell from x = 0 with width 40 has its centre at 19, so a
        // box 16 wide starts at 11.
        return QRect(o.rect.center().x() - w / 2, o.rect.center().y() - h / 2, w, h);
    }

    SlotGrid *m_grid;
};

} // namespace

// The number of slots is fixed here; owners change the slots in place through slot(). The model
// and the delegate are children of the grid, which deletes them.
SlotGrid::SlotGrid(QWidget *parent, const QString &name, int slotTotal)
    : QTableView(parent), m_slots(std::size_t(slotTotal)), m_model(new SlotModel(this))
{
    setObjectName(name);
    // Has to come before the connect below, since setModel creates the selection model that is
    // connected to.
    setModel(m_model);
    setItemDelegate(new RowColourDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The query's current row follows the cursor.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, viewport(), [this](const QModelIndex &current) {
        // The query may have been closed or reopened since the rows were read, so the row is
        // checked against its present record count.
        if (m_query && m_query->isActive() && current.isValid() && current.row() < m_query->recordCount())
            ui::guard(this, [&] { m_query->moveTo(current.row()); });
        // Colours can depend on which row holds the cursor, so the row that lost it needs painting
        // as well.
        viewport()->update();
    });
}

SlotGrid::~SlotGrid() = default;

void SlotGrid::applySlots()
{
    // The rebinding resets the model, which also clears the current index. Until a row is chosen
    // again, currentRow gives -1.
    m_model->rebind();
    for (int s = 0; s < slotCount(); ++s)
        setColumnHidden(s, !slot(s).visible);
    applyWidths();
}

// The grid keeps the pointer without owning the query, which must stay alive until another query
// or null is set. Null empties the grid.
void SlotGrid::setDataSet(db::Query *query)
{
    m_query = query;
    refresh();
}

void SlotGrid::refresh()
{
    std::vector<QString> names;
    std::vector<bool> numeric;
    std::vector<QStringList> rows;
    // Reading walks to the end and then back to the first row, which a forward-only query cannot
    // do. Such a query, like a closed or null one, shows no rows.
    if (m_query && m_query->isActive() && !m_query->forwardOnly()) {
        for (int f = 0; f < m_query->fieldCount(); ++f) {
            const db::Field &field = m_query->field(f);
            names.push_back(field.name());
            numeric.push_back(field.type() == db::FieldType::Integer || field.type() == db::FieldType::Float);
        }
        for (m_query->first(); !m_query->eof(); m_query->next()) {
            QStringList texts;
            for (int f = 0; f < m_query->fieldCount(); ++f)
                texts << m_query->field(f).asString();
            rows.push_back(texts);
        }
        // Matches the cursor, which is set to row 0 below.
        m_query->first();
    }
    // The order matters: setCurrentRow checks the new row count, and applyWidths measures the new
    // texts.
    m_model->load(std::move(names), std::move(numeric), std::move(rows));
    setCurrentRow(0);
    applyWidths();
}

int SlotGrid::rowCount() const
{
    return m_model->rowCount();
}

QString SlotGrid::cellText(int row, int slot) const
{
    return m_model->text(row, m_model->fieldOfSlot(slot));
}

QString SlotGrid::fieldText(int row, int field) const
{
    return m_model->text(row, field);
}

int SlotGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SlotGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Moves the cursor off a hidden column to the first visible one. With slot 0 hidden and slot 1
    // shown, the loop stops at column 1.
    for (int s = 0; isColumnHidden(column) && s < slotCount(); ++s)
        column = s;
    setCurrentIndex(m_model->index(row, column));
}

void SlotGrid::setAutoWidth(bool on)
{
    m_autoWidth = on;
    applyWidths();
}

int SlotGrid::tickSlot() const
{
    // The first tick column that is visible counts; a hidden one is passed over.
    for (int s = 0; s < slotCount(); ++s)
        if (slot(s).checkBox && slot(s).visible)
            return s;
    return -1;
}

void SlotGrid::setTick(int row, int value)
{
    const int field = m_model->fieldOfSlot(tickSlot());
    if (!m_query || field < 0 || row < 0 || row >= rowCount())
        return;
    // The ticked row need not be the cursor's row. The query is moved there for the write and then
    // back, so that it still agrees with the grid.
    const int keep = currentRow();
    m_query->moveTo(row);
    m_query->field(field).setValue(db::Value(qint64(value)));
    // The text is read back from the field, so the grid shows what the query now holds.
    m_model->setText(row, field, m_query->field(field).asString());
    if (keep >= 0)
        m_query->moveTo(keep);
}

void SlotGrid::rowColors(int row, QColor &text, QColor &background) const
{
    // Set before the handler runs, so a handler may change one colour and leave the other.
    text = Qt::black;
    background = Qt::white;
    if (OnRowColors)
        OnRowColors(row, row == currentRow(), text, background);
}

void SlotGrid::applyWidths()
{
    QHeaderView *header = horizontalHeader();
    for (int s = 0; s < slotCount(); ++s) {
        const SlotColumn &c = slot(s);
        // A fixed width wins in both modes. Other columns share the remaining width in automatic
        // mode, or can be dragged by the user when it is off.
        if (c.fixedWidth > 0) {
            header->setSectionResizeMode(s, QHeaderView::Fixed);
            header->resizeSection(s, c.fixedWidth);
        } else {
            header->setSectionResizeMode(s, m_autoWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
        }
    }
    // Stretched columns get their size from the header, so minWidth has effect only when automatic
    // width is off.
    if (m_autoWidth)
        return;
    for (int s = 0; s < slotCount(); ++s) {
        const SlotColumn &c = slot(s);
        if (c.fixedWidth > 0 || isColumnHidden(s))
            continue;
        // Content width first, then the minimum: with minWidth 80, a content width of 55 becomes
        // 80 and one of 120 stays.
        resizeColumnToContents(s);
        if (columnWidth(s) < c.minWidth)
            setColumnWidth(s, c.minWidth);
    }
}

} // namespace search
