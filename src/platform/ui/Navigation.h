#pragma once

class QAbstractItemView;
class QTableView;
class QWidget;

namespace ui {

// Moves the focus from `focused` to the next control in tab order exactly as the Tab
// key does: a Tab key press is delivered to it (so a control that refuses to let the
// focus go, such as a numeric field out of range, keeps it).
void focusNextAsTab(QWidget *focused);

// The data grid that holds `focused` (the grid itself or its cell editor); nullptr
// when the focus is not in a table view. Grids marked as toolkit grids do not count.
QTableView *dataGridOf(QWidget *focused);

// Whether `focused` is (or edits inside) a multi-line text control.
bool isMemo(QWidget *focused);

// Grids of the window toolkit (views of data with their own Enter handling) carry a
// mark; Enter goes to them unchanged.
void markToolkitGrid(QAbstractItemView *view);
// The toolkit grid holding `focused`, or nullptr.
QAbstractItemView *toolkitGridOf(QWidget *focused);

// Selects the next column of `grid` in the current row; from the last, the first.
void selectNextColumn(QTableView *grid);

} // namespace ui
