#pragma once
#include <QFlags>
#include <QString>
#include <memory>

class QWidget;

namespace ui {

enum class MsgIcon { None, Information, Warning, Question, Error };

enum class MsgButton {
    NoButton = 0,
    Yes = 0x1,
    No = 0x2,
    Ok = 0x4,
    Cancel = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// One message box as the module asks for it. An empty title takes the standard
// caption of the icon ("Warning", "Error", "Information", "Confirm", translated).
struct Message {
    MsgIcon icon = MsgIcon::Information;
    QString title;
    QString text;
    MsgButtons buttons = MsgButton::Ok;
    MsgButton defaultButton = MsgButton::Ok;
};

// Shows message boxes and returns the button the user chose. The application uses
// one service; tests install a recorder instead (MessageRecorder.h).
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgButton show(QWidget *parent, const Message &message) = 0;
};

// The current service (the Qt message box unless one was installed).
MessageService &messages();
// Installs `service` (nullptr restores the Qt message box); returns the previous one.
std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service);

// The standard caption for an icon, in the current language.
QString standardCaption(MsgIcon icon);
// The text of a button, in the current language.
QString buttonText(MsgButton button);

// Shortcuts with an OK button (question: Yes and No unless given).
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void error(QWidget *parent, const QString &title, const QString &text);
MsgButton question(QWidget *parent, const QString &title, const QString &text,
                   MsgButtons buttons = MsgButton::Yes | MsgButton::No,
                   MsgButton defaultButton = MsgButton::Yes);

} // namespace ui
