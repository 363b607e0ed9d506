/*
 * Routes key presses to context menu entries. An application-wide event filter picks out the
 * presses meant for one window's controls, turns each into a key sequence and walks from the
 * control up to the window, triggering the first enabled entry that matches. Controls and menus
 * are paired through attach; a control without a menu is passed over.
 */
#include "MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace search {

namespace {

QKeySequence sequenceOf(const QKeyEvent *event)
{
    // Keypad Enter arrives as Key_Enter with the keypad modifier; dropping the modifier and
    // renaming the key makes it equal a Key_Return shortcut.
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // A modifier pressed alone gives an empty sequence, which dispatch refuses before it looks at
    // a menu.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

} // namespace

MenuKeys::MenuKeys(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

MenuKeys::~MenuKeys()
{
    // The application object may already be gone when the window dies, hence the null check.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void MenuKeys::attach(QWidget *control, QMenu *menu)
{
    m_menus.insert(control, menu);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint &pos) {
        menu->popup(control->mapToGlobal(pos));
    });
}

bool MenuKeys::dispatch(QWidget *control, const QKeyEvent *event)
{
    const QKeySequence pressed = sequenceOf(event);
    if (pressed.isEmpty())
        return false;
    for (QWidget *w = control; w; w = w->parentWidget()) {
        // The map holds QPointers, so a deleted menu reads as null and is skipped.
        if (QMenu *menu = m_menus.value(w)) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator() && action->isEnabled() && action->shortcut() == pressed) {
                    action->trigger();
                    return true;
                }
            }
        }
        if (w == m_window)
            break;
    }
    return false;
}

bool MenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    // Keys of this window's controls only, and only on their first delivery (a key that
    // a control ignored travels on to its parents, which are searched already).
    if (w->window() != m_window || !m_window->isVisible())
        return false;
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != w && focus->window() == m_window &&
                                                       w->isAncestorOf(focus))
        return false;
    return dispatch(w, static_cast<QKeyEvent *>(event));
}

} // namespace search
