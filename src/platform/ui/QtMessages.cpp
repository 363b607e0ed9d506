#include "QtMessages.h"

namespace ui {

namespace {

// The handler that was installed before the outermost silence (null: Qt's default).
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

QtMessagesSilenced::QtMessagesSilenced() : m_previous(qInstallMessageHandler(dropMessage))
{
    if (g_depth++ == 0)
        g_outer = m_previous;
}

QtMessagesSilenced::~QtMessagesSilenced()
{
    const QtMessageHandler current = qInstallMessageHandler(m_previous);
    if (current != dropMessage)
        qInstallMessageHandler(current);   // someone else's since: theirs stays
    if (--g_depth == 0)
        g_outer = nullptr;
}

} // namespace ui
