#pragma once
#include <QString>

namespace i18n {

// The captions of the standard message boxes and the texts of their buttons. They
// are process-wide: a window's translation component that carries them sets them
// when its language changes, and the message service reads them for every box.
enum class StandardText {
    Warning,
    Error,
    Information,
    Confirm,
    Yes,
    No,
    OK,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
};

// The current text; until a translation component sets it, the built-in English word.
QString standardText(StandardText id);
void setStandardText(StandardText id, const QString &text);
// Puts every text back to its built-in English word.
void resetStandardTexts();

} // namespace i18n
