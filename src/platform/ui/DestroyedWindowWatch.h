#pragma once
// A module window whose native window another program destroys (an X client's
// XDestroyWindow, as `xdotool windowclose` does) is gone from the screen while Qt still
// counts it as open: a modal window's loop and the host's loop would wait for ever. The
// watch closes such a window as its own close button would, so that everything that
// waits for it ends. Only the module's own windows (db::CancellableWork::markOwn) are
// watched: those of the program that loaded the module are its own business. Installed by
// ui::Application for the module's lifetime.
#include <QAbstractNativeEventFilter>

namespace ui {

class DestroyedWindowWatch : public QAbstractNativeEventFilter {
public:
    DestroyedWindowWatch();
    ~DestroyedWindowWatch() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
};

} // namespace ui
