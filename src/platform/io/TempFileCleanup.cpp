#include "TempFileCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace io {

namespace {

constexpr int kSlots = 16;
constexpr int kPathMax = 4096;

char g_paths[kSlots][kPathMax];
// 0 free, 1 being filled, 2 holds a path to remove
std::atomic<int> g_state[kSlots];

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTempFilesAndDie(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_state[i].load() == 2) ::unlink(g_paths[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Called for every temporary file: a signal whose disposition someone set back to the
// default meanwhile gets the handler again; one with a handler of its own is left alone.
void installHandlers()
{
    for (int sig : kSignals) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeTempFilesAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

} // namespace

int registerTempFile(const QByteArray &path)
{
    if (path.size() >= kPathMax) return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_state[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_paths[i], path.constData(), size_t(path.size()) + 1);
        g_state[i].store(2);
        return i;
    }
    return -1;
}

void unregisterTempFile(int slot)
{
    if (slot >= 0 && slot < kSlots) g_state[slot].store(0);
}

void reportFileSizeLimitAsError()
{
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace io
