#pragma once
// Qt's own diagnostics ("QStandardPaths: XDG_RUNTIME_DIR not set...", a platform plugin's
// warnings) are written on standard error by default. The module keeps no log and writes
// nothing on the standard error of the program that loaded it, so while a
// QtMessagesSilenced lives, Qt's messages are dropped (a fatal one still goes to the
// handler that was installed before, as the process ends with it). When the last one
// ends, the handler installed before the first is back, unless someone installed another
// one meanwhile.
#include <QtGlobal>

namespace ui {

class QtMessagesSilenced {
public:
    QtMessagesSilenced();
    ~QtMessagesSilenced();
    QtMessagesSilenced(const QtMessagesSilenced &) = delete;
    QtMessagesSilenced &operator=(const QtMessagesSilenced &) = delete;
};

} // namespace ui
