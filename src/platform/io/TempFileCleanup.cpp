#include "TempFileCleanup.h"

#include <QRandomGenerator>

#include <cctype>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace io {

namespace {

constexpr int kSlots = 32;
constexpr int kPathMax = 4096;

char g_paths[kSlots][kPathMax];
bool g_isFolder[kSlots];
// 0 free, 1 being filled, 2 holds a path to remove
std::atomic<int> g_state[kSlots];

const int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};
const int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Set by handleSignals(): the program owns its process and its signals.
std::atomic<bool> g_handlingSignals{false};

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

extern "C" void removeTempFilesAndDie(int sig)
{
    for (int i = 0; i < kSlots; ++i) {
        if (g_state[i].load() != 2) continue;
        if (g_isFolder[i])
            removeFolder(g_paths[i]);
        else
            ::unlink(g_paths[i]);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A signal the caller set to be ignored (nohup's SIGHUP, SIGINT of a background job) stays
// ignored; `onlyOverDefault` leaves a handler of someone else's alone as well.
void install(int sig, void (*handler)(int), bool onlyOverDefault)
{
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) return;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) return;
    if (onlyOverDefault && (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO))) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int other : kRemovingSignals) sigaddset(&action.sa_mask, other);   // one removal at a time
    sigaction(sig, &action, nullptr);
}

// Called for every temporary entry: a signal whose disposition someone set back to the
// default meanwhile gets the handler again; one with a handler of its own is left alone.
void installHandlers()
{
    if (!g_handlingSignals.load()) return;
    for (int sig : kRemovingSignals) install(sig, removeTempFilesAndDie, true);
}

int registerEntry(const QByteArray &path, bool folder)
{
    if (path.size() >= kPathMax) return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_state[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_paths[i], path.constData(), size_t(path.size()) + 1);
        g_isFolder[i] = folder;
        g_state[i].store(2);
        return i;
    }
    return -1;
}

// ".NAME.PID-XXXXXX.tmp" (NAME not empty, six hex digits, see temporaryName()): the
// process id of a temporary entry, or 0.
pid_t ownerOf(const QByteArray &name)
{
    constexpr qsizetype kRandom = 6;
    if (!name.startsWith('.') || !name.endsWith(".tmp")) return 0;
    const QByteArray rest = name.chopped(4);
    const qsizetype dot = rest.lastIndexOf('.');
    if (dot < 2) return 0;
    const QByteArray owner = rest.mid(dot + 1);
    const qsizetype dash = owner.indexOf('-');
    if (dash <= 0 || owner.size() - dash - 1 != kRandom) return 0;
    for (char c : owner.mid(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    for (char c : owner.left(dash))
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    const qlonglong pid = owner.left(dash).toLongLong();
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid_t(pid) : 0;
}

} // namespace

void handleSignals()
{
    g_handlingSignals.store(true);
    for (int sig : kRemovingSignals) install(sig, removeTempFilesAndDie, false);
    for (int sig : kIgnoredSignals) std::signal(sig, SIG_IGN);
}

int registerTempFile(const QByteArray &path)
{
    return registerEntry(path, false);
}

int registerTempFolder(const QByteArray &path)
{
    return registerEntry(path, true);
}

void unregisterTempFile(int slot)
{
    if (slot >= 0 && slot < kSlots) g_state[slot].store(0);
}

void reportFileSizeLimitAsError()
{
    if (!g_handlingSignals.load()) return;
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

void removeFilesIn(int dir)
{
    alignas(LinuxDirent64) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
}

bool removeFolder(const char *path)
{
    return removeFolderAt(AT_FDCWD, path);
}

bool removeFolderAt(int parentFd, const char *name)
{
    const int dir = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir >= 0) {
        removeFilesIn(dir);
        ::close(dir);
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// ".BASE." with the base name cut so that the prefix and the longest suffix (a process
// id of ten digits, "-", six hex digits, ".tmp") fit the folder's name limit.
QByteArray temporaryPrefix(const QByteArray &folder, const QByteArray &baseName)
{
    constexpr qsizetype kLongestSuffix = 10 + 1 + 6 + 4;
    long limit = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    const qsizetype room = qsizetype(limit) - 2 - kLongestSuffix;
    return '.' + baseName.left(qMax<qsizetype>(room, 1)) + '.';
}

QByteArray temporaryName(const QByteArray &folder, const QByteArray &baseName)
{
    return temporaryPrefix(folder, baseName) + QByteArray::number(qlonglong(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 16).rightJustified(6, '0') + ".tmp";
}

void removeStaleTemporaries(int folderFd)
{
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;   // a folder the user may write but not read: nothing to look at
    DIR *dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    const uid_t me = ::geteuid();
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t owner = ownerOf(QByteArray(entry->d_name));
        if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        // Only the user's own: another user's leftovers are theirs to remove.
        struct stat st;
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
        if (S_ISDIR(st.st_mode))
            removeFolderAt(folderFd, entry->d_name);
        else if (S_ISREG(st.st_mode))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace io
