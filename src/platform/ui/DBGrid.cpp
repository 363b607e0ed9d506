/*
 * Shows the rows of a query as a read-only table of texts copied out of it. A refresh matches the
 * columns to the query's fields, walks the records from first to last and hands titles, numeric
 * flags and texts to the model in one load. Painting then works from that copy, so moving the
 * query's cursor leaves the grid as it is, and changed data appears only after another refresh.
 */
#include "DBGrid.h"
#include "Guard.h"
#include <QAbstractTableModel>
#include <QHeaderView>
#include <platform/db/Query.h>

namespace ui {

// The texts of the rows as last read from the query.
class QueryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Titles and numeric flags must have one entry per column, as data() looks up the flag by
    // column with at(), which throws when out of range. The reset makes the view forget its
    // current cell, so refresh() sets one again afterwards.
    void load(std::vector<QString> titles, std::vector<bool> numeric, std::vector<QStringList> rows)
    {
        beginResetModel();
        m_titles = std::move(titles);
        m_numeric = std::move(numeric);
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_rows.at(std::size_t(index.row())).value(index.column());
        if (role == Qt::TextAlignmentRole && m_numeric.at(std::size_t(index.column())))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < int(m_titles.size()))
            return m_titles.at(std::size_t(section));
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::vector<QString> m_titles;
    std::vector<bool> m_numeric;
    std::vector<QStringList> m_rows;
};

DBGrid::DBGrid(QWidget *parent, const QString &name) : QTableView(parent), m_model(new QueryModel(this))
{
    setObjectName(name);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        guard(this, [&] {
            if (OnTitleClick && section >= 0 && section < columnCount())
                OnTitleClick(column(section));
        });
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::setDataSet(db::Query *query)
{
    // The query is not owned, and every refresh reads through this pointer, so it must stay alive
    // until replaced. Null leaves the grid without rows.
    m_query = query;
    refresh();
}

DBGridColumn *DBGrid::addColumn(const QString &fieldName, const QString &title)
{
    // The first added column ends the default mode for good and destroys the default columns, so
    // pointers to them obtained from column() dangle from here on.
    if (m_defaultColumns) {
        m_columns.clear();
        m_defaultColumns = false;
    }
    m_columns.push_back(std::make_unique<DBGridColumn>(this, fieldName, title.isEmpty() ? fieldName : title));
    refresh();
    return m_columns.back().get();
}

DBGridColumn *DBGrid::column(int index) const
{
    return index >= 0 && index < columnCount() ? m_columns.at(std::size_t(index)).get() : nullptr;
}

int DBGrid::selectedIndex() const
{
    // The current cell takes precedence; m_selectedIndex answers only while there is none, for
    // instance in a grid without rows.
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : m_selectedIndex;
}

void DBGrid::setSelectedIndex(int index)
{
    if (index < 0 || index >= columnCount())
        return;
    m_selectedIndex = index;
    if (m_model->rowCount() > 0) {
        const QModelIndex current = currentIndex();
        setCurrentIndex(m_model->index(current.isValid() ? current.row() : 0, index));
    }
}

int DBGrid::rowCount() const
{
    return m_model->rowCount();
}

QString DBGrid::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

void DBGrid::rebuildDefaultColumns()
{
    m_columns.clear();
    if (!m_query || !m_query->isActive())
        return;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        const QString name = m_query->field(i).name();
        m_columns.push_back(std::make_unique<DBGridColumn>(this, name, name));
    }
}

void DBGrid::refresh()
{
    if (m_defaultColumns)
        rebuildDefaultColumns();

    std::vector<QString> titles;
    std::vector<bool> numeric;
    std::vector<int> fieldIndex;
    for (const auto &c : m_columns) {
        titles.push_back(c->title());
        // A field name the query lacks gives index -1: the column keeps its title and its cells
        // stay empty.
        db::Field *f = m_query && m_query->isActive() ? m_query->findField(c->fieldName()) : nullptr;
        fieldIndex.push_back(f ? f->index() : -1);
        numeric.push_back(f && (f->type() == db::FieldType::Integer || f->type() == db::FieldType::Float));
    }

    std::vector<QStringList> rows;
    if (m_query && m_query->isActive() && !m_query->forwardOnly()) {
        // The loop below leaves the cursor at the end, so the position is noted first and restored
        // afterwards. With 5 rows, 0 to 4 are restored; any other value goes to the first record.
        const int keep = m_query->recNo();
        for (m_query->first(); !m_query->eof(); m_query->next()) {
            QStringList texts;
            for (int fi : fieldIndex)
                texts << (fi >= 0 ? m_query->field(fi).asString() : QString());
            rows.push_back(texts);
        }
        if (keep >= 0 && keep < int(rows.size()))
            m_query->moveTo(keep);
        else
            m_query->first();
    }
    // Computed before the load, because titles is moved from there. A stored index of 5 with 3
    // columns becomes 2, and with no columns the result is 0.
    const int column = qBound(0, m_selectedIndex, qMax(0, int(titles.size()) - 1));
    m_model->load(std::move(titles), std::move(numeric), std::move(rows));
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0)
        setCurrentIndex(m_model->index(0, column));
}

} // namespace ui
