/*
 * Counts the exceptions that guards catch before passing each to the application, so
 * failureCount() has already moved on when the handler runs.
 */
#include "Guard.h"
#include "Application.h"

namespace ui {

namespace {
quint64 s_failures = 0;
}

const char *Abort::what() const noexcept
{
    return "Operação cancelada";
}

void silentAbort()
{
    throw Abort();
}

quint64 failureCount()
{
    return s_failures;
}

void handleException(QObject *sender, std::exception_ptr error) noexcept
{
    ++s_failures;
    Application::handleException(sender, error);
}

} // namespace ui
