#pragma once
// Answers a modal window from a test: `fn` runs on the next modal window that opens, from
// inside that window's event loop (the call that opened it has not returned yet).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <platform/db/CancellableWork.h>

namespace testsupport {

inline void onNextModal(std::function<void(QWidget *)> fn)
{
    auto *timer = new QTimer;
    db::CancellableWork::markOwn(timer);   // stands in for the user at the module's windows
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
        }
    });
    timer->start();
}

} // namespace testsupport
