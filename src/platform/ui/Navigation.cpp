/*
 * Finds out which kind of control holds the focus, and moves the focus or the selected column on
 * from there. The lookups climb from the focused widget through its parents up to its window, so a
 * cell editor leads to its grid. A property on the view, set by markToolkitGrid(), divides the
 * marked grids from the data grids.
 */
#include "Navigation.h"
#include "DBGrid.h"
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace ui {

namespace {

const char *kToolkitGrid = "uiToolkitGrid";

// `focused` or its nearest ancestor inside the same window that is a `T`.
template <class T>
T *enclosing(QWidget *focused)
{
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        if (auto *t = qobject_cast<T *>(w))
            return t;
        // Tested after the cast, so the window itself may match, but a dialog never finds a grid
        // in the window that owns it.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

void focusNextAsTab(QWidget *focused)
{
    if (!focused)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &tab);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &release);
}

void markToolkitGrid(QAbstractItemView *view)
{
    view->setProperty(kToolkitGrid, true);
}

QAbstractItemView *toolkitGridOf(QWidget *focused)
{
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (view && view->property(kToolkitGrid).toBool())
            return view;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QTableView *dataGridOf(QWidget *focused)
{
    // The nearest table view decides: if it is marked, the answer is null even when an unmarked
    // one encloses it.
    QTableView *grid = enclosing<QTableView>(focused);
    if (grid && grid->property(kToolkitGrid).toBool())
        return nullptr;
    return grid;
}

bool isMemo(QWidget *focused)
{
    return enclosing<QTextEdit>(focused) || enclosing<QPlainTextEdit>(focused);
}

void selectNextColumn(QTableView *grid)
{
    if (auto *db = qobject_cast<DBGrid *>(grid)) {
        const int count = db->columnCount();
        // With 3 columns, index 1 goes to 2 and index 2 goes back to 0.
        if (count > 0)
            db->setSelectedIndex(db->selectedIndex() + 1 >= count ? 0 : db->selectedIndex() + 1);
        return;
    }
    QAbstractItemModel *model = grid->model();
    if (!model || model->columnCount() == 0)
        return;
    const QModelIndex current = grid->currentIndex();
    // Without a current cell the selection starts at row 0, column 0; a model with no rows is left
    // alone below.
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() && current.column() + 1 < model->columnCount() ? current.column() + 1 : 0;
    if (row < model->rowCount())
        grid->setCurrentIndex(model->index(row, column));
}

} // namespace ui
