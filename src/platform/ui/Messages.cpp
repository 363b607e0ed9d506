/*
 * Shows modal Qt message boxes through one replaceable service and supplies their translated
 * captions and button texts. The shortcuts pack their arguments into a Message and hand it to the
 * service held by current(), at first a BoxService. That class turns the button flags into push
 * buttons and the clicked button back into a MsgButton. One table gives the button texts to the
 * box and to buttonText(), so the two agree.
 */
#include "Messages.h"
#include "../i18n/StandardTexts.h"
#include <QAbstractButton>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

using i18n::StandardText;

struct ButtonInfo {
    MsgButton button;
    StandardText text;
    QMessageBox::ButtonRole role;
};

// In the order the buttons appear in a box.
const ButtonInfo kButtons[] = {
    {MsgButton::Yes, StandardText::Yes, QMessageBox::YesRole},
    {MsgButton::No, StandardText::No, QMessageBox::NoRole},
    {MsgButton::Ok, StandardText::OK, QMessageBox::AcceptRole},
    {MsgButton::Cancel, StandardText::Cancel, QMessageBox::RejectRole},
    {MsgButton::Abort, StandardText::Abort, QMessageBox::RejectRole},
    {MsgButton::Retry, StandardText::Retry, QMessageBox::AcceptRole},
    {MsgButton::Ignore, StandardText::Ignore, QMessageBox::AcceptRole},
    {MsgButton::All, StandardText::All, QMessageBox::YesRole},
    {MsgButton::NoToAll, StandardText::NoToAll, QMessageBox::NoRole},
    {MsgButton::YesToAll, StandardText::YesToAll, QMessageBox::YesRole},
    {MsgButton::Help, StandardText::Help, QMessageBox::HelpRole},
};

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The Qt message box, with the module's own (translated) captions and button texts.
class BoxService : public MessageService {
public:
    MsgButton show(QWidget *parent, const Message &m) override
    {
        QMessageBox box(parent);
        box.setIcon(qtIcon(m.icon));
        box.setWindowTitle(m.title.isEmpty() ? standardCaption(m.icon) : m.title);
        box.setText(m.text);
        // Leads from the button Qt reports back to the caller's value. The box owns the buttons,
        // so these pointers are good only while it lives.
        QHash<QAbstractButton *, MsgButton> chosen;
        QAbstractButton *escape = nullptr;
        for (const ButtonInfo &b : kButtons) {
            if (!m.buttons.testFlag(b.button))
                continue;
            QPushButton *pb = box.addButton(i18n::standardText(b.text), b.role);
            chosen.insert(pb, b.button);
            if (b.button == m.defaultButton)
                box.setDefaultButton(pb);
            // Escape answers Cancel where it is offered, otherwise No. No comes before Cancel in
            // the table, so with Yes, No and Cancel the No is taken first and then replaced by
            // Cancel.
            if (b.button == MsgButton::Cancel || (!escape && b.button == MsgButton::No))
                escape = pb;
        }
        // No flag matched, as with an empty set. Qt would then add an OK button of its own, which
        // `chosen` does not hold, and pressing it would be answered as Cancel.
        if (chosen.isEmpty()) {
            QPushButton *pb = box.addButton(i18n::standardText(StandardText::OK), QMessageBox::AcceptRole);
            chosen.insert(pb, MsgButton::Ok);
        }
        if (escape)
            box.setEscapeButton(escape);
        box.exec();
        // A box that ends without one of the mapped buttons counts as Cancel, even when Cancel was
        // not among those offered.
        return chosen.value(box.clickedButton(), MsgButton::Cancel);
    }
};

// Creates the service on first use. The result is a reference to the slot itself, so
// setMessageService() can replace what it holds.
std::unique_ptr<MessageService> &current()
{
    static std::unique_ptr<MessageService> service = std::make_unique<BoxService>();
    return service;
}

void showOk(QWidget *parent, MsgIcon icon, const QString &title, const QString &text)
{
    messages().show(parent, Message{icon, title, text, MsgButton::Ok, MsgButton::Ok});
}

} // namespace

MessageService &messages()
{
    return *current();
}

// The old service is moved out before the slot is refilled, so it survives the exchange and the
// caller can install it again later. A reference obtained earlier from messages() still means the
// old object and ends with it.
std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service)
{
    std::unique_ptr<MessageService> previous = std::move(current());
    current() = service ? std::move(service) : std::make_unique<BoxService>();
    return previous;
}

QString standardCaption(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning: return i18n::standardText(StandardText::Warning);
    case MsgIcon::Error: return i18n::standardText(StandardText::Error);
    case MsgIcon::Information: return i18n::standardText(StandardText::Information);
    case MsgIcon::Question: return i18n::standardText(StandardText::Confirm);
    case MsgIcon::None: break;
    }
    return {};
}

// Gives an empty text for NoButton, which has no row in the table.
QString buttonText(MsgButton button)
{
    for (const ButtonInfo &b : kButtons) {
        if (b.button == button)
            return i18n::standardText(b.text);
    }
    return {};
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    showOk(parent, MsgIcon::Information, title, text);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    showOk(parent, MsgIcon::Warning, title, text);
}

void error(QWidget *parent, const QString &title, const QString &text)
{
    showOk(parent, MsgIcon::Error, title, text);
}

MsgButton question(QWidget *parent, const QString &title, const QString &text, MsgButtons buttons,
                   MsgButton defaultButton)
{
    return messages().show(parent, Message{MsgIcon::Question, title, text, buttons, defaultButton});
}

} // namespace ui
