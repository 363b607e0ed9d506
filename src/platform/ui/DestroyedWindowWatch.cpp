#include "DestroyedWindowWatch.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <platform/db/CancellableWork.h>

#include <cstdint>

namespace ui {

namespace {

// The X protocol's DestroyNotify event as xcb hands it over (xcb_destroy_notify_event_t).
struct DestroyNotify {
    uint8_t responseType;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t event;
    uint32_t window;
};
constexpr uint8_t kDestroyNotify = 17;

} // namespace

DestroyedWindowWatch::DestroyedWindowWatch()
{
    if (auto *app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

DestroyedWindowWatch::~DestroyedWindowWatch()
{
    if (auto *app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto *event = static_cast<const DestroyNotify *>(message);
    if ((event->responseType & 0x7f) != kDestroyNotify) return false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->internalWinId() || WId(event->window) != window->internalWinId()) continue;
        if (!db::CancellableWork::isOwn(window)) continue;   // a host's window is the host's business
        // Closed once the event is handled, through the window's own close path.
        QMetaObject::invokeMethod(window, [w = QPointer<QWidget>(window)] {
            if (w) w->close();
        }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace ui
