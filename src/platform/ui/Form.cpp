/*
 * Runs a dialog through creation, showing and release, each stage raising its handler under
 * guard(), and previews typed keys before the focused control gets them. setVisible() calls
 * create() if nobody has, then centres the window once if asked to. With key preview on, the form
 * filters the events of the whole application: eventFilter() picks out key presses for its own
 * focused control, and previewKey() lets OnKeyPress pass, swallow or replace the character.
 */
#include "Form.h"
#include "Align.h"
#include "Guard.h"
#include "Keys.h"
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <platform/db/CancellableWork.h>

namespace ui {

Form::Form(QWidget *parent) : QDialog(parent)
{
    setSizeGripEnabled(false);
    // Its timers (and those of its controls) run while a statement of the module runs.
    db::CancellableWork::markOwn(this);
}

Form::~Form()
{
    if (m_keyPreview && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void Form::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::setFrame(const QSize &clientSize, Border border, BorderIcons icons)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & Minimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & Maximize)
        flags |= Qt::WindowMaximizeButtonHint;
    // Changing the flags hides a window already on screen, so the frame belongs before the first
    // showing.
    setWindowFlags(flags);
    if (border == Border::Single) {
        setFixedSize(clientSize);
    } else {
        // Lifts the limits an earlier Single border fixed, which would otherwise clamp the resize.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(clientSize);
    }
}

void Form::create()
{
    if (m_created)
        return;
    // Set before the handlers run, so that an OnCreate that shows the form does not enter creation
    // again.
    m_created = true;
    loaded();
    if (OnCreate)
        guard(this, [this] { OnCreate(this); });
}

// Needs a form made with new, and nobody may touch it afterwards. A failing OnDestroy does not
// stop the deletion, as guard() keeps the exception in.
void Form::release()
{
    if (m_released)
        return;
    m_released = true;
    if (OnDestroy)
        guard(this, [this] { OnDestroy(this); });
    delete this;
}

QWidget *Form::activeControl() const
{
    QWidget *f = focusWidget();
    return f && f != this ? f : nullptr;
}

void Form::setActiveControl(QWidget *control)
{
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *f = activeControl())
        f->clearFocus();
}

void Form::setVisible(bool visible)
{
    if (visible) {
        // Creation comes first because it may still change the size that centring uses.
        create();
        if (m_position == Position::ScreenCenter && !m_centred) {
            m_centred = true;
            if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
                const QRect area = s->availableGeometry();
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        }
    }
    QDialog::setVisible(visible);
}

void Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and is
    // not a new showing.
    if (!event->spontaneous() && OnShow)
        guard(this, [this] { OnShow(this); });
}

void Form::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    alignChildren(this);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // No default button and no reject on Esc.
    QWidget::keyPressEvent(event);
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only the first delivery, to the focused control: a key travelling up to the
        // parents after the control ignored it is not previewed again.
        if (w == QApplication::focusWidget() && w->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            auto *source = dynamic_cast<KeyDownSource *>(w);
            // The control's key-down handler runs ahead of the preview, but not for a replacement,
            // whose original press has already raised it.
            if (source && !m_replaying && !source->raiseKeyDown(key))
                return true;
            const bool swallowed = previewKey(w, key);
            if (swallowed && source)
                source->forgetKeyDown();
            return swallowed;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Form::previewKey(QWidget *receiver, QKeyEvent *event)
{
    const QChar typed = typedChar(event);
    // Tab moves the focus before it could type anything: windows never see it.
    if (typed.isNull() || typed == QChar(keys::Tab) || !OnKeyPress || m_replaying)
        return false;
    QChar key = typed;
    // A handler that failed counts as having swallowed the key.
    if (!guard(this, [&] { OnKeyPress(this, key); }))
        return true;
    if (key.isNull())
        return true;
    if (key != typed) {
        // If the handler turns '.' into ',', the control gets a new press for ',' and the '.'
        // press ends here.
        auto replacement = keyEventFor(key, *event);
        m_replaying = true;   // the replacement goes to the control without a second preview
        QCoreApplication::sendEvent(receiver, replacement.get());
        m_replaying = false;
        return true;
    }
    return false;
}

} // namespace ui
