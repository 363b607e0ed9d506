/*
 * Locks a window down to its cancel button for the lifetime of one object. The constructor
 * disables the window's enabled controls, remembers them in m_disabled and puts an event filter on
 * the application; the destructor undoes this. In between, the filter turns a close of the window,
 * or Esc swallowed in it, into a cancel request, and drops user input that allowsInput refuses.
 * The object must be destroyed when the work ends, or the window stays locked.
 */
#include "CancellableRun.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// The widget an event is for: the receiver, or the widget an action belongs to; none for
// a window of the platform (it hands the event on to a widget).
QWidget *widgetOf(QObject *receiver)
{
    if (receiver->isWindowType())
        return nullptr;
    // Climbs the parent chain, so input for an action or another plain object counts for the
    // widget that owns it.
    for (QObject *o = receiver; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    return nullptr;
}

// Every control of `window` that is enabled now, but `keep` and what holds it.
void collectEnabled(QWidget *parent, QWidget *keep, std::vector<QPointer<QWidget>> &out)
{
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(child);
        if (w->isWindow() || w == keep)
            continue;
        // Disabling a parent disables its children, so a container holding the cancel button is
        // entered instead. With a panel holding the button and an edit, the edit alone is
        // collected. Controls that are already disabled are left out, so the destructor does not
        // enable them.
        if (w->isAncestorOf(keep))
            collectEnabled(w, keep, out);
        else if (w->isEnabled())
            out.emplace_back(w);
    }
}

} // namespace

CancellableRun::CancellableRun(QWidget *window, QWidget *cancelButton)
    : m_window(window), m_cancel(cancelButton)
{
    collectEnabled(m_window, m_cancel, m_disabled);
    for (const QPointer<QWidget> &w : m_disabled)
        w->setEnabled(false);
    if (m_cancel)
        m_cancel->setVisible(true);
    qApp->installEventFilter(this);
}

CancellableRun::~CancellableRun()
{
    qApp->removeEventFilter(this);
    if (m_cancel)
        m_cancel->setVisible(false);
    // The QPointer is null for a control deleted during the run.
    for (const QPointer<QWidget> &w : m_disabled)
        if (w)
            w->setEnabled(true);
}

bool CancellableRun::allowsInput(QObject *receiver) const
{
    QWidget *w = widgetOf(receiver);
    if (!w)
        return true;
    if (m_cancel && (w == m_cancel || m_cancel->isAncestorOf(w)))
        return true;
    QWidget *top = w->window();
    // This comes before the modal test, so a locked window that is itself modal is still refused.
    if (top == m_window)
        return false;
    if (top == QApplication::activePopupWidget())
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != m_window && top == modal;
}

bool CancellableRun::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_window) {
        m_closeRequested = true;
        db::CancellableWork::requestCancel();
        event->ignore();
        return true;
    }
    if (!isUserInput(event->type()) || allowsInput(watched))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        QWidget *w = widgetOf(watched);
        if (w && w->window() == m_window)
            db::CancellableWork::requestCancel();
    }
    return true;   // swallowed while the run goes on
}
