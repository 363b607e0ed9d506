#include "CancellableWork.h"

#include <algorithm>

namespace db {

namespace {

thread_local CancellableWork *t_work = nullptr;

} // namespace

Cancelled::Cancelled() : Error(QStringLiteral("Execução cancelada pelo usuário."), QStringLiteral("57014")) {}

CancellableWork::CancellableWork(std::function<void()> keepAlive)
{
    if (t_work) {
        m_joined = true;
        return;
    }
    m_keepAlive = std::move(keepAlive);
    m_sinceKeepAlive.start();
    t_work = this;
}

CancellableWork::~CancellableWork()
{
    if (!m_joined)
        t_work = nullptr;
}

bool CancellableWork::active()
{
    return t_work != nullptr;
}

void CancellableWork::requestCancel()
{
    if (t_work)
        t_work->m_requested = true;
}

bool CancellableWork::cancelRequested()
{
    return t_work && t_work->m_requested;
}

bool CancellableWork::pause(bool now)
{
    CancellableWork *w = t_work;
    if (!w)
        return false;
    if (!w->m_inKeepAlive && w->m_keepAlive && (now || w->m_sinceKeepAlive.elapsed() >= kPauseIntervalMs)) {
        w->m_inKeepAlive = true;
        try {
            w->m_keepAlive();
        } catch (...) {
            w->m_inKeepAlive = false;
            w->m_sinceKeepAlive.restart();
            throw;
        }
        w->m_inKeepAlive = false;
        w->m_sinceKeepAlive.restart();
    }
    if (!w->m_requested || w->m_delivered)
        return false;
    w->m_delivered = true;
    return true;
}

void CancellableWork::checkCancel(bool now)
{
    if (pause(now))
        throw Cancelled();
}

int CancellableWork::msUntilPause()
{
    if (!t_work)
        return -1;
    return int(std::max<qint64>(0, kPauseIntervalMs - t_work->m_sinceKeepAlive.elapsed()));
}

Error connectionBusyError()
{
    return Error(QStringLiteral("A conexão com o banco de dados está ocupada com outra consulta: aguarde o fim dela "
                                "ou cancele-a."));
}

} // namespace db
