#include "QtMessages.h"

namespace ui {

namespace {

// The handler that was installed before the first silence (null: Qt's default), and how
// many silences live. They need not end in the order they began (the application
// object's outlives the load's that made it).
QtMessageHandler g_outer = nullptr;
int g_depth = 0;

void dropMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    if (g_outer) {
        g_outer(type, context, message);
        return;
    }
    qInstallMessageHandler(nullptr);
    qt_message_output(type, context, message);
}

} // namespace

QtMessagesSilenced::QtMessagesSilenced()
{
    if (g_depth++ == 0)
        g_outer = qInstallMessageHandler(dropMessage);
}

QtMessagesSilenced::~QtMessagesSilenced()
{
    if (--g_depth > 0)
        return;
    const QtMessageHandler current = qInstallMessageHandler(g_outer);
    if (current != dropMessage)
        qInstallMessageHandler(current);   // someone else's since: theirs stays
    g_outer = nullptr;
}

} // namespace ui
