#pragma once
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;
}

namespace ui {

class DBGrid;
class QueryModel;

// A column of a data grid: the field it shows and its title.
class DBGridColumn {
public:
    DBGridColumn(DBGrid *grid, const QString &fieldName, const QString &title)
        : m_grid(grid), m_fieldName(fieldName), m_title(title) {}
    DBGrid *grid() const { return m_grid; }
    const QString &fieldName() const { return m_fieldName; }
    const QString &title() const { return m_title; }

private:
    DBGrid *m_grid;
    QString m_fieldName;
    QString m_title;
};

// A grid over the rows of a query (its dataset). Columns are those added, or one per
// field of the query when none were. The rows are read when refresh() runs, which
// the owner calls after opening, re-opening or editing the query; a forward-only
// query is not shown. Clicking a column title raises OnTitleClick (guarded).
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr, const QString &name = {});
    ~DBGrid() override;

    void setDataSet(db::Query *query);
    db::Query *dataSet() const { return m_query; }

    DBGridColumn *addColumn(const QString &fieldName, const QString &title = {});
    int columnCount() const { return int(m_columns.size()); }
    DBGridColumn *column(int index) const;

    // The selected column (the current cell's column).
    int selectedIndex() const;
    void setSelectedIndex(int index);

    void refresh();
    int rowCount() const;
    QString cellText(int row, int column) const;

    std::function<void(DBGridColumn *Column)> OnTitleClick;

private:
    void rebuildDefaultColumns();

    db::Query *m_query = nullptr;
    QueryModel *m_model;
    std::vector<std::unique_ptr<DBGridColumn>> m_columns;
    bool m_defaultColumns = true;
    int m_selectedIndex = 0;
};

} // namespace ui
