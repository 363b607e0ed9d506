#pragma once
#include <QtGlobal>

namespace ui {

// The system's default beep.
void beep();
// How many beeps the module has sounded since the process started (for tests).
quint64 beepCount();

} // namespace ui
