#include "OutputFile.h"

#include "Error.h"
#include "ReservedFiles.h"
#include "TempFileCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

constexpr qint64 kBufferSize = 64 * 1024;

QString reason(int error)
{
    return qt_error_string(error);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Creates a new file of a name of its own (see temporaryName()) in the folder open as
// `folderFd`, readable and writable by its owner only whatever the umask, after removing
// the temporary files that processes no longer running left there. Returns the descriptor
// (opened with `access`) or -1 with errno set.
int createTemporary(int folderFd, const QByteArray &folder, const QByteArray &baseName, int access, QByteArray *name)
{
    removeStaleTemporaries(folderFd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = temporaryName(folder, baseName);
        const int fd = ::openat(folderFd, name->constData(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::fchmod(fd, 0600) == 0) return fd;   // a umask that takes the owner's bits as well
            const int error = errno;
            ::close(fd);
            ::unlinkat(folderFd, name->constData(), 0);
            errno = error;
            return -1;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// A file of the process's own in TMPDIR that nobody else can open: one without a name where
// the file system makes them, else one created 0600 whose name goes at once. Returns the
// descriptor (read and write) or -1 with errno set.
int createUnnamedTemporary()
{
    const QByteArray folder = encoded(QDir::tempPath());
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
    const int folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return -1;
    QByteArray name;
    const int fd = createTemporary(folderFd, folder, "auditoria-saida", O_RDWR, &name);
    const int error = errno;
    if (fd >= 0) ::unlinkat(folderFd, name.constData(), 0);
    ::close(folderFd);
    errno = error;
    return fd;
}

// The mode the shell's ">" gives a new file: 0666 less the umask, read where the system
// shows it (setting the umask to learn it would change it for every thread meanwhile);
// private (0600) where it does not.
unsigned newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666 & ~mask;
        }
    }
    return 0600;
}

// The file a symbolic link ends at, also when it does not exist (yet): a dangling link
// as a target is followed, as the shell's ">" does. `path` itself when it is no link.
QString linkEnd(const QString &path)
{
    QByteArray current = encoded(QFileInfo(path).absoluteFilePath());
    for (int depth = 0; depth < 40; ++depth) {
        char buffer[4096];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer - 1);
        if (n < 0) return QFile::decodeName(current);
        const QByteArray next(buffer, n);
        current = next.startsWith('/') ? next : current.left(current.lastIndexOf('/') + 1) + next;
    }
    return QFile::decodeName(current);
}

bool sameFile(const struct stat &st, unsigned long long device, unsigned long long inode)
{
    return st.st_dev == device && st.st_ino == inode;
}

} // namespace

bool isStandardOutputName(const QString &target)
{
    return target == QLatin1String("-");
}

// Writes into a file descriptor through a buffer, checking every write. After a failure
// it refuses every write; the message is in errorString().
class OutputDevice : public QIODevice {
public:
    OutputDevice(int fd, bool ownsFd, const QString &description)
        : m_fd(fd), m_ownsFd(ownsFd), m_description(description)
    {
        m_buffer.reserve(kBufferSize);
    }
    ~OutputDevice() override
    {
        if (m_ownsFd && m_fd >= 0) ::close(m_fd);
    }

    bool isSequential() const override { return true; }
    void close() override
    {
        flushBuffer();   // the descriptor stays open until commit() checks its close
        QIODevice::close();
    }

    int fd() const { return m_fd; }
    bool failed() const { return m_failed; }

    void fail(const QString &why)
    {
        if (m_failed) return;
        m_failed = true;
        setErrorString(QStringLiteral("Não foi possível gravar %1: %2").arg(m_description, why));
    }

    bool flushBuffer()
    {
        if (m_failed) return false;
        const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return ok;
    }

    // Closes an owned descriptor, checking the close. Returns false (and fails) on error.
    bool closeDescriptor()
    {
        if (!m_ownsFd || m_fd < 0) return !m_failed;
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0 && errno != EINTR) fail(reason(errno));
        return !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failed) return -1;
        if (m_buffer.size() + length > kBufferSize) {
            if (!flushBuffer()) return -1;
            if (length >= kBufferSize) return writeAll(data, length) ? length : -1;
        }
        m_buffer.append(data, length);
        return length;
    }

private:
    bool writeAll(const char *data, qint64 length)
    {
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(length));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(reason(errno));
                return false;
            }
            data += n;
            length -= n;
        }
        return true;
    }

    int m_fd;
    bool m_ownsFd;
    QString m_description;
    QByteArray m_buffer;
    bool m_failed = false;
};

OutputFile::OutputFile(const QString &target) : m_target(target) {}

OutputFile::~OutputFile()
{
    m_device.reset();   // closes an owned descriptor
    // Only the file this output made: a name another user swapped in stays theirs.
    if (!m_committed && !m_tempName.isEmpty() && isOurTemporary()) ::unlinkat(m_folderFd, m_tempName.constData(), 0);
    unregisterTempFile(m_tempSlot);
    if (m_scratchFd >= 0) ::close(m_scratchFd);
    if (m_folderFd >= 0) ::close(m_folderFd);
}

bool OutputFile::isStandardOutput() const
{
    return isStandardOutputName(m_target);
}

QString OutputFile::description() const
{
    return isStandardOutput() ? QStringLiteral("na saída padrão") : QStringLiteral("o arquivo \"%1\"").arg(m_target);
}

void OutputFile::fail(const QString &why)
{
    throw Error(QStringLiteral("Não foi possível gravar %1: %2").arg(description(), why));
}

void OutputFile::open()
{
    if (m_device) throw Error(QStringLiteral("A saída %1 já foi aberta.").arg(description()));
    reportFileSizeLimitAsError();
    if (isStandardOutput()) {
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags < 0) fail(reason(errno));
        if ((flags & O_ACCMODE) == O_RDONLY) fail(reason(EBADF));   // closed, and reopened by someone for reading
        if (isReservedDescriptor(STDOUT_FILENO))
            throw Error(QStringLiteral("A saída padrão é um arquivo do banco de dados aberto: escolha outra saída."));
        openStraight(STDOUT_FILENO, false);
        return;
    }
    if (m_target.isEmpty()) throw Error(QStringLiteral("Informe o arquivo de saída."));
    if (isReservedFile(m_target))
        throw Error(QStringLiteral("O arquivo \"%1\" é um arquivo do banco de dados aberto: escolha outro arquivo de saída.")
                        .arg(m_target));
    struct stat st;
    if (::stat(encoded(m_target).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(reason(EISDIR));
        if (!S_ISREG(st.st_mode)) {
            const int fd = ::open(encoded(m_target).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) fail(reason(errno));
            openStraight(fd, true);
            // What was opened must be what was looked at: a name swapped meanwhile for a link
            // to a regular file would have it written over in place.
            struct stat opened;
            if (::fstat(fd, &opened) != 0) fail(reason(errno));
            if (!sameFile(opened, st.st_dev, st.st_ino))
                fail(QStringLiteral("ele foi trocado por outro enquanto era aberto"));
            return;
        }
        // Replaced only where it could be written to, as cp and the shell's ">" would.
        if (::faccessat(AT_FDCWD, encoded(m_target).constData(), W_OK, AT_EACCESS) != 0) fail(reason(errno));
        // The replacement gets the replaced file's permissions and, where the process may
        // give them (as root), its owner and group.
        m_keepOwner = true;
        m_finalUid = st.st_uid;
        m_finalGid = st.st_gid;
        m_finalMode = st.st_mode & 07777;
        openTemporary(QFileInfo(m_target).canonicalFilePath());   // a symbolic link keeps pointing at the file
        return;
    }
    m_finalMode = newFileMode();
    openTemporary(linkEnd(m_target));
}

// Just before the rename: until then the temporary file is the owner's only.
void OutputFile::giveFinalOwnerAndMode()
{
    const int fd = m_device->fd();
    if (m_keepOwner) {
        struct stat mine;
        if (::fstat(fd, &mine) != 0) fail(reason(errno));
        if ((mine.st_uid != m_finalUid || mine.st_gid != m_finalGid) && ::fchown(fd, m_finalUid, m_finalGid) != 0) {
            if (::geteuid() == 0) fail(reason(errno));
            ::fchown(fd, uid_t(-1), m_finalGid);   // a group of the user's own; otherwise the user's
        }
    }
    if (::fchmod(fd, m_finalMode) != 0) fail(reason(errno));
}

void OutputFile::openStraight(int fd, bool ownsFd)
{
    m_device = std::make_unique<OutputDevice>(fd, ownsFd, description());
    m_device->open(QIODevice::WriteOnly);
}

void OutputFile::openTemporary(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    m_folder = info.absolutePath();
    m_finalName = encoded(info.fileName());
    m_folderFd = ::open(encoded(m_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) fail(reason(errno));
    const int fd = createTemporary(m_folderFd, encoded(m_folder), m_finalName, O_WRONLY, &m_tempName);
    if (fd < 0) {
        const int error = errno;
        m_tempName.clear();
        fail(reason(error));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(m_folderFd, m_tempName.constData(), 0);
        m_tempName.clear();
        fail(reason(error));
    }
    m_device = std::make_unique<OutputDevice>(fd, true, description());
    m_device->open(QIODevice::WriteOnly);
    m_tempDevice = st.st_dev;
    m_tempInode = st.st_ino;
    m_tempSlot = registerTempFile(encoded(m_folder) + '/' + m_tempName);
}

QIODevice &OutputFile::device()
{
    if (!m_device) throw Error(QStringLiteral("A saída %1 não foi aberta.").arg(description()));
    return *m_device;
}

int OutputFile::openDescriptor()
{
    open();
    if (m_folderFd >= 0) return m_device->fd();
    // A straight target cannot be sought in: the writer writes a private copy, which
    // commit() copies in.
    m_scratchFd = createUnnamedTemporary();
    if (m_scratchFd < 0)
        throw Error(QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\": %2")
                        .arg(QDir::tempPath(), reason(errno)));
    return m_scratchFd;
}

bool OutputFile::failed() const
{
    return m_device && m_device->failed();
}

QString OutputFile::errorString() const
{
    return m_device ? m_device->errorString() : QString();
}

void OutputFile::copyScratch()
{
    QByteArray chunk(kBufferSize, Qt::Uninitialized);
    for (off_t at = 0; !m_device->failed();) {
        const ssize_t n = ::pread(m_scratchFd, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(reason(errno));
        if (n == 0) break;
        m_device->write(chunk.constData(), n);   // a failure stays in the device
        at += n;
    }
}

// True while the temporary name in the folder still leads to the file this output made.
bool OutputFile::isOurTemporary() const
{
    struct stat st;
    return ::fstatat(m_folderFd, m_tempName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(st, m_tempDevice, m_tempInode);
}

// The rename is made in the folder opened at the start, so that the file lands there
// whatever happened to the folder's path. It is refused when the temporary name no longer
// leads to this output's file or the path to that folder (another user swapped them in a
// folder open to all); a swap that slips in between the check and the rename is seen after
// it. Either way the run fails, and nothing was written through anything but the file's
// own descriptor.
void OutputFile::moveIntoPlace()
{
    const QString swappedFile = QStringLiteral("o arquivo temporário \"%1\" foi trocado por outro durante a gravação "
                                               "(outro usuário escreve na pasta \"%2\")")
                                    .arg(QFile::decodeName(m_tempName), m_folder);
    if (!isOurTemporary()) fail(swappedFile);
    struct stat byPath, opened;
    if (::stat(encoded(m_folder).constData(), &byPath) != 0 || ::fstat(m_folderFd, &opened) != 0 ||
        !sameFile(byPath, opened.st_dev, opened.st_ino))
        fail(QStringLiteral("a pasta \"%1\" foi trocada por outra durante a gravação").arg(m_folder));
    if (::renameat(m_folderFd, m_tempName.constData(), m_folderFd, m_finalName.constData()) != 0) fail(reason(errno));
    struct stat placed;
    if (::fstatat(m_folderFd, m_finalName.constData(), &placed, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(placed, m_tempDevice, m_tempInode))
        fail(swappedFile);
    const int folder = ::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);   // best effort: the rename is already done
        ::close(folder);
    }
}

void OutputFile::commit()
{
    if (!m_device) throw Error(QStringLiteral("A saída %1 não foi aberta.").arg(description()));
    const bool straight = m_folderFd < 0;
    if (m_scratchFd >= 0) copyScratch();
    if (!m_device->flushBuffer()) throw Error(m_device->errorString());
    if (straight) {
        struct stat st;
        // Standard output redirected into a file: make sure the data reached the disk.
        if (!m_device->failed() && ::fstat(m_device->fd(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::fsync(m_device->fd()) != 0 && errno != EINVAL && errno != EROFS)
            m_device->fail(reason(errno));
    } else if (::fsync(m_device->fd()) != 0) {
        m_device->fail(reason(errno));
    } else {
        giveFinalOwnerAndMode();
    }
    m_device->closeDescriptor();
    if (m_device->failed()) throw Error(m_device->errorString());
    if (!straight) moveIntoPlace();
    m_committed = true;
    m_tempName.clear();
    unregisterTempFile(m_tempSlot);
    m_tempSlot = -1;
}

} // namespace io
