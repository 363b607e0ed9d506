/*
 * Sounds the application beep and counts each call made here.
 */
#include "Beep.h"
#include <QApplication>

namespace ui {

namespace {
quint64 s_beeps = 0;
}

void beep()
{
    ++s_beeps;
    QApplication::beep();
}

quint64 beepCount()
{
    return s_beeps;
}

} // namespace ui
