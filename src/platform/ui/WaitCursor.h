#pragma once
#include <QGuiApplication>

namespace ui {

// The hourglass cursor for the lifetime of the object; the previous cursor comes
// back when it goes, also when the scope is left by an exception.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace ui
