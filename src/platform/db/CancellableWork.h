#pragma once
// Long work on the calling thread — a statement, the reading of its rows, the layout of
// pages from them — that keeps the program responsive and that the user can stop.
//
// While a CancellableWork is open on a thread, the database drivers call pause() about
// every kPauseIntervalMs while a statement runs on that thread (SQLite from its progress
// handler, PostgreSQL while it waits on the server's socket), and so may any other long
// loop (the report viewer between pages). pause() runs the work's keep-alive (a window
// processes its events there) and tells whether the user asked to cancel; the driver
// then stops the statement on the server (sqlite3 interruption, PQcancel) and throws
// Cancelled. A cancel is delivered once: the statements that clean up after it (closing
// a cursor, restoring a setting) run normally.
//
// The program that loaded the module (a host) may share the thread and the event loop.
// While a work is open its code must not run: it may use the same connection, and the
// work may be in the middle of a statement on it. So while a work is open, the timers of
// objects that are not the module's own (markOwn) and every socket notifier are held: a
// timer that comes due meanwhile fires once the work has ended, a socket that became
// ready is answered then. Input, painting and window changes are handled as they come.
#include "Error.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QPointer>
#include <functional>
#include <memory>


namespace db {

// The work was stopped by the user: not a failure to report in an error window.
class Cancelled : public Error {
public:
    Cancelled();
};

class CancellableWork {
public:
    static constexpr int kPauseIntervalMs = 50;

    // Opens the work on this thread with `keepAlive` (run at most every
    // kPauseIntervalMs from pause(); serveEvents() when none is given). Inside an open
    // work it only joins it: the outer keep-alive and cancel apply.
    CancellableWork();
    explicit CancellableWork(std::function<void()> keepAlive);
    ~CancellableWork();
    CancellableWork(const CancellableWork &) = delete;
    CancellableWork &operator=(const CancellableWork &) = delete;

    // Whether a work is open on this thread.
    static bool active();
    // Asks the work open on this thread to stop (a Cancel button, Esc). Nothing without one.
    static void requestCancel();
    // Whether the user asked to cancel the open work (delivered or not).
    static bool cancelRequested();
    // Runs the keep-alive when kPauseIntervalMs passed since it last ran (or `now`), then
    // takes a pending cancel: true once per request, and the caller must stop and throw
    // Cancelled. False without an open work.
    static bool pause(bool now = false);
    // pause(), throwing Cancelled when it returns true.
    static void checkCancel(bool now = false);
    // Milliseconds until the next keep-alive is due (for a driver's wait); -1 without a work.
    static int msUntilPause();

    // Handles the events waiting on this thread (the default keep-alive).
    static void serveEvents();

    // Marks `object` as the module's own, and with it every object it owns (a window's
    // controls, their timers): their timers run during a work. The mark is a property of
    // the object, so it holds for every copy of this code in the process.
    static void markOwn(QObject *object)
    {
        if (object)
            object->setProperty(kOwnProperty, true);
    }
    static bool isOwn(const QObject *object);
    static constexpr char kOwnProperty[] = "auditoria_own";

private:
    class HostEventsHeld;
    CancellableWork *m_outer = nullptr;
    bool m_joined = false;
    std::function<void()> m_keepAlive;
    QElapsedTimer m_sinceKeepAlive;
    bool m_inKeepAlive = false;
    bool m_requested = false;
    bool m_delivered = false;
    std::unique_ptr<HostEventsHeld> m_hostEventsHeld;
};

// A statement may not start on a connection while another statement of it is running
// (an event handled during a pause would otherwise re-enter the driver).
Error connectionBusyError();

} // namespace db
