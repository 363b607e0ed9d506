#pragma once
#include <QChar>
#include <QKeyEvent>
#include <memory>

namespace ui {

// Character codes that keys type besides printable text.
namespace keys {
constexpr char16_t Copy = 3;        // Ctrl+C
constexpr char16_t Backspace = 8;
constexpr char16_t Tab = 9;
constexpr char16_t Enter = 13;
constexpr char16_t Paste = 22;      // Ctrl+V
constexpr char16_t Cut = 24;        // Ctrl+X
constexpr char16_t Escape = 27;
} // namespace keys

// The character a key press types: its printable text, Backspace 8, Enter 13,
// Escape 27, Ctrl with a letter the letter's control code (Ctrl+C is 3). A null
// character for keys that type nothing (arrows, Delete, Home, function keys, ...).
QChar typedChar(const QKeyEvent *event);

// A key press that types `c` (the inverse of typedChar), keeping the modifiers of
// `original` apart from Ctrl for plain text.
std::unique_ptr<QKeyEvent> keyEventFor(QChar c, const QKeyEvent &original);

} // namespace ui

namespace ui {

// A control whose key-down handler must run before its window's key preview, as
// keys go down before they type characters. The window calls raiseKeyDown for the
// key press first and, when it swallows the key afterwards, forgetKeyDown; the
// control does not raise the handler a second time for the same press.
class KeyDownSource {
public:
    virtual ~KeyDownSource() = default;
    // Raises the key-down handler; false when the handler swallowed the key.
    virtual bool raiseKeyDown(QKeyEvent *event) = 0;
    virtual void forgetKeyDown() = 0;
};

} // namespace ui
