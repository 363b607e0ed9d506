/*
 * Routes Enter by the focused control: a null QChar written to key swallows the press, while the
 * early returns leave key set so that the grid or memo still receives it.
 */
#include "EnterKey.h"
#include <QTableView>
#include <platform/ui/Form.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Navigation.h>

void enterMovesToTheNextField(ui::Form *form, QChar &key, bool toolkitGridsKeepEnter)
{
    if (key != QChar(ui::keys::Enter))
        return;
    QWidget *focused = form->activeControl();
    if (QTableView *grid = ui::dataGridOf(focused)) {
        ui::selectNextColumn(grid);   // the grid receives the Enter as well
        return;
    }
    if (ui::isMemo(focused) || (toolkitGridsKeepEnter && ui::toolkitGridOf(focused)))
        return;
    key = QChar();
    // With nothing focused, the form is the starting point.
    ui::focusNextAsTab(focused ? focused : form);
}
