#pragma once
#include <QChar>

namespace ui {
class Form;
}

// Enter in the module's windows (their key preview): in a data grid it selects the next
// column, in a memo it is left to the memo (and, with `toolkitGridsKeepEnter`, in a
// toolkit grid to the grid); anywhere else it is swallowed and the focus moves on as
// Tab moves it.
void enterMovesToTheNextField(ui::Form *form, QChar &key, bool toolkitGridsKeepEnter);
