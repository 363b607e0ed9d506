/*
 * Lets a long task on one thread keep handling events and be stopped by the user. The outermost
 * work registers itself in a thread-local pointer, and the static methods act on whatever work
 * that pointer names. A running loop calls pause(), which runs the keep-alive when it is due and
 * then reports a waiting cancel. On the application's thread the work also holds back foreign
 * timers and socket notifiers until it ends.
 */
#include "CancellableWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>
#include <QVariant>
#include <algorithm>

namespace db {

namespace {

// Points to the outermost open work of this thread, never to a joined one. The work itself belongs
// to whoever created it.
thread_local CancellableWork *t_work = nullptr;

} // namespace

// The host's timers that came due and the socket notifiers that became ready during the
// work. A timer's event is dropped and sent again once the work has ended (a timer that
// was stopped meanwhile ignores it); a notifier is switched off when its activation comes
// and on again at the end, so that the socket's owner reads it then. Installed on the
// application for the work's lifetime only.
class CancellableWork::HostEventsHeld : public QObject {
public:
    HostEventsHeld() { QCoreApplication::instance()->installEventFilter(this); }
    ~HostEventsHeld() override
    {
        auto *app = QCoreApplication::instance();
        if (!app)
            return;
        app->removeEventFilter(this);
        for (const QPointer<QSocketNotifier> &n : m_notifiers)
            if (n)
                n->setEnabled(true);
        // Posted events wait for the event loop, so no timer handler runs inside this destructor.
        // If a new work opens before they are delivered, its own filter holds them again.
        for (const auto &[receiver, id] : m_timers)
            if (receiver)
                QCoreApplication::postEvent(receiver, new QTimerEvent(id));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Timer: {
            if (isOwn(watched))
                return false;
            const int id = static_cast<QTimerEvent *>(event)->timerId();
            // Each pair of receiver and timer id is kept once: a timer that comes due ten times
            // during the work is sent again once.
            const bool known = std::any_of(m_timers.cbegin(), m_timers.cend(), [&](const auto &held) {
                return held.first == watched && held.second == id;
            });
            if (!known)
                m_timers.append({watched, id});
            return true;
        }
        case QEvent::SockAct:
        case QEvent::SockClose: {
            auto *notifier = qobject_cast<QSocketNotifier *>(watched);
            if (!notifier)
                return false;
            // A notifier that is already off is not recorded, so the destructor does not switch on
            // one that its owner had disabled.
            if (notifier->isEnabled() && !m_notifiers.contains(notifier)) {
                notifier->setEnabled(false);
                m_notifiers.append(notifier);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    QList<QPair<QPointer<QObject>, int>> m_timers;
    QList<QPointer<QSocketNotifier>> m_notifiers;
};

void CancellableWork::serveEvents()
{
    QCoreApplication::processEvents();
}

bool CancellableWork::isOwn(const QObject *object)
{
    // The mark may sit on any ancestor, so a timer inside a marked window counts as own without a
    // mark of its own.
    for (const QObject *o = object; o; o = o->parent())
        if (o->property(kOwnProperty).toBool())
            return true;
    return false;
}

CancellableWork::CancellableWork() : CancellableWork(&CancellableWork::serveEvents) {}

Cancelled::Cancelled() : Error(QStringLiteral("Execução cancelada pelo usuário."), QStringLiteral("57014")) {}

CancellableWork::CancellableWork(std::function<void()> keepAlive)
{
    // A joined work drops its keepAlive and holds no events; pauses and cancels go to the outer
    // work through t_work.
    if (t_work) {
        m_joined = true;
        return;
    }
    m_keepAlive = std::move(keepAlive);
    m_sinceKeepAlive.start();
    // The filter sits on the application object, so it is installed only from that object's
    // thread. Works on other threads hold no events.
    if (auto *app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
        m_hostEventsHeld = std::make_unique<HostEventsHeld>();
    t_work = this;
}

CancellableWork::~CancellableWork()
{
    // A joined work must leave the pointer alone, since the outer work is still running.
    if (!m_joined)
        t_work = nullptr;
    m_hostEventsHeld.reset();
}

bool CancellableWork::active()
{
    return t_work != nullptr;
}

void CancellableWork::requestCancel()
{
    if (t_work)
        t_work->m_requested = true;
}

bool CancellableWork::cancelRequested()
{
    return t_work && t_work->m_requested;
}

bool CancellableWork::pause(bool now)
{
    CancellableWork *w = t_work;
    if (!w)
        return false;
    // m_inKeepAlive stops recursion: an event handled by the keep-alive may run a statement that
    // calls pause() again. That inner call skips the keep-alive but can still take the cancel.
    if (!w->m_inKeepAlive && w->m_keepAlive && (now || w->m_sinceKeepAlive.elapsed() >= kPauseIntervalMs)) {
        w->m_inKeepAlive = true;
        try {
            w->m_keepAlive();
        } catch (...) {
            // Without this reset, an exception from the keep-alive would keep it from running
            // again in this work.
            w->m_inKeepAlive = false;
            w->m_sinceKeepAlive.restart();
            throw;
        }
        w->m_inKeepAlive = false;
        // The interval counts from the end of the keep-alive, so a slow one still leaves the work
        // 50 ms before the next.
        w->m_sinceKeepAlive.restart();
    }
    // m_delivered is not reset, so one work reports at most one cancel, and later statements in it
    // run on.
    if (!w->m_requested || w->m_delivered)
        return false;
    w->m_delivered = true;
    return true;
}

void CancellableWork::checkCancel(bool now)
{
    if (pause(now))
        throw Cancelled();
}

int CancellableWork::msUntilPause()
{
    if (!t_work)
        return -1;
    // 20 ms after the last keep-alive this gives 30; after 70 ms it gives 0 rather than a negative
    // wait, because -1 means that no work is open.
    return int(std::max<qint64>(0, kPauseIntervalMs - t_work->m_sinceKeepAlive.elapsed()));
}

Error connectionBusyError()
{
    return Error(QStringLiteral("A conexão com o banco de dados está ocupada com outra consulta: aguarde o fim dela "
                                "ou cancele-a."));
}

} // namespace db
