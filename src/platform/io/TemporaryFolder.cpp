/*
 * Creates a uniquely named folder, holds it and its parent open by descriptor, and empties and
 * removes it on destruction unless it was moved into place. The device and inode recorded at
 * creation let later steps tell whether the name still leads to the same folder. A slot registered
 * with the signal cleanup covers the time in between and is given up after a move or on
 * destruction.
 */
#include "TemporaryFolder.h"

#include "Error.h"
#include "TempFileCleanup.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

TemporaryFolder::TemporaryFolder(const QString &parent, const QString &baseName, unsigned mode)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(parent).absoluteFilePath());
    const QByteArray base = QFile::encodeName(baseName);
    const auto failed = [&parent](int error) {
        return Error(QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\": %2")
                         .arg(parent, qt_error_string(error)));
    };
    m_parentFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd < 0) throw failed(errno);
    removeStaleTemporaries(m_parentFd);
    // Starting with EEXIST lets the loop begin. Only a name already taken leads to another random
    // name; a different mkdirat() error ends the loop.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QByteArray name = temporaryName(folder, base);
        if (::mkdirat(m_parentFd, name.constData(), mode_t(mode)) != 0) {
            error = errno;
            continue;
        }
        // Opened at once and checked: a folder another user put in its place meanwhile is refused.
        const int fd = ::openat(m_parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
            // EEXIST stands here for an entry that opened but was not accepted; the break is
            // needed because that value alone would let the loop go on.
            error = fd < 0 ? errno : EEXIST;
            if (fd >= 0) ::close(fd);
            break;
        }
        m_name = name;
        m_fd = fd;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_path = QFile::decodeName(folder + '/' + name);
        const QString byDescriptor = QStringLiteral("/proc/self/fd/%1").arg(fd);
        struct stat reached;
        // The /proc path is taken only when it is shown to reach the same device and inode. It
        // depends on fd, so it is good only as long as this object lives.
        m_reachable = ::stat(QFile::encodeName(byDescriptor).constData(), &reached) == 0 && reached.st_dev == st.st_dev &&
                              reached.st_ino == st.st_ino
                          ? byDescriptor
                          : m_path;
        // A private folder is the owner's to write in, whatever the umask took away.
        if (mode == 0700 && (st.st_mode & 07777) != 0700) ::chmod(QFile::encodeName(m_reachable).constData(), 0700);
        m_slot = registerTempFolder(folder + '/' + name);
        return;
    }
    ::close(m_parentFd);
    // A constructor that throws gets no destructor call, which is why the parent is closed by hand
    // first.
    throw failed(error);
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_moved) {
        // The folder made, whatever its name now; the name only while it still leads there.
        const int listed = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed >= 0) {
            removeFilesIn(listed);
            ::close(listed);
        }
        // AT_REMOVEDIR removes only an empty folder, and removeFilesIn() does not remove
        // subfolders, so a folder that contains one stays.
        if (stillOurs()) ::unlinkat(m_parentFd, m_name.constData(), AT_REMOVEDIR);
    }
    unregisterTempFile(m_slot);
    ::close(m_fd);
    ::close(m_parentFd);
}

// True while the folder's name in the parent still leads to the folder made.
bool TemporaryFolder::stillOurs() const
{
    struct stat st;
    return ::fstatat(m_parentFd, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == m_device &&
           st.st_ino == m_inode;
}

void TemporaryFolder::moveTo(const QString &target)
{
    const auto failed = [&](const QString &why) {
        return Error(QStringLiteral("Não foi possível mover a pasta \"%1\" para \"%2\": %3").arg(m_path, target, why));
    };
    if (!stillOurs()) throw failed(QStringLiteral("ela foi trocada por outra durante a carga"));
    if (::renameat(m_parentFd, m_name.constData(), AT_FDCWD, QFile::encodeName(target).constData()) != 0)
        throw failed(qt_error_string(errno));
    m_moved = true;
    unregisterTempFile(m_slot);
    // With -1 the destructor's call does nothing; the old number could by then free a slot that
    // another temporary entry has taken.
    m_slot = -1;
}

} // namespace io
