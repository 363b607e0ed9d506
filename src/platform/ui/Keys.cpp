/*
 * Converts between key presses and the characters they type, so that a key can be previewed as a
 * character and sent again as another.
 */
#include "Keys.h"

namespace ui {

QChar typedChar(const QKeyEvent *event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Backspace: return QChar(keys::Backspace);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(keys::Enter);
    case Qt::Key_Escape: return QChar(keys::Escape);
    case Qt::Key_Tab: return QChar(keys::Tab);
    default: break;
    }
    if (key >= Qt::Key_Escape)   // the other special keys type nothing
        return {};
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+C gives 'C' - 'A' + 1 = 3. Ctrl with Alt is left to the text below, since AltGr can
    // arrive as that pair.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    return text.at(0);
}

std::unique_ptr<QKeyEvent> keyEventFor(QChar c, const QKeyEvent &original)
{
    const char16_t u = c.unicode();
    int key = 0;   // no key code of its own: the text tells
    Qt::KeyboardModifiers mods = original.modifiers() & ~Qt::ControlModifier;
    switch (u) {
    case keys::Backspace: key = Qt::Key_Backspace; break;
    case keys::Tab: key = Qt::Key_Tab; break;
    case keys::Enter: key = Qt::Key_Return; break;
    case keys::Escape: key = Qt::Key_Escape; break;
    default:
        if (u >= 1 && u <= 26) {
            key = Qt::Key_A + (u - 1);
            mods |= Qt::ControlModifier;
        } else if (u >= 0x20 && u < 0x7f) {
            key = QChar(u).toUpper().unicode();   // Qt's key codes for ASCII are the upper-case codes
        }
        break;
    }
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods, QString(c), original.isAutoRepeat(),
                                       original.count());
}

} // namespace ui
