/*
 * Holds the process-wide hooks and time bound used while a statement waits. The setters replace a
 * hook under one mutex, and the waiting side copies it under the same mutex before calling it. The
 * answer timeout is an atomic, read without that lock.
 */
#include "LockWait.h"

#include <atomic>
#include <mutex>

namespace db {

namespace {

std::mutex g_lock;
WaitNotice g_notice;
LockWaitCheck g_lockWaitCheck;
std::atomic<int> g_answerTimeout{0};

} // namespace

Error lockTimeoutError(const QString &detail)
{
    return Error(QStringLiteral("Tempo de espera esgotado: outra sessão mantém bloqueados dados que esta consulta "
                                "precisa ler (%1). Tente novamente quando a outra sessão terminar.")
                     .arg(detail),
                 kLockTimeoutState);
}

void setWaitNotice(WaitNotice notice)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_notice = std::move(notice);
}

void noticeWaiting()
{
    WaitNotice notice;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        notice = g_notice;
    }
    // Called with the mutex released, so a notice that itself calls setWaitNotice() does not
    // deadlock.
    if (notice) notice();
}

void setLockWaitCheck(LockWaitCheck check)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lockWaitCheck = std::move(check);
}

bool waitsForLock(int backendPid)
{
    LockWaitCheck check;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        check = g_lockWaitCheck;
    }
    return check && check(backendPid);
}

void setAnswerTimeout(int milliseconds)
{
    g_answerTimeout = milliseconds;
}

int answerTimeout()
{
    return g_answerTimeout;
}

} // namespace db
