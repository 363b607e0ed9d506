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

// Creates a new file in `folder` with a name of its own (see temporaryName()), readable
// as a new file would be (the process's umask applies), after removing the ones that
// runs killed meanwhile left there. Returns the descriptor or -1 with errno set.
int createTemporary(const QString &folder, const QString &baseName, QString *path)
{
    const QByteArray dir = encoded(folder);
    const QByteArray base = encoded(baseName);
    removeStaleTemporaries(dir, base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = dir + '/' + temporaryName(dir, base);
        *path = QFile::decodeName(name);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);   // best effort: the rename is already done
    ::close(fd);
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
    if (!m_committed && !m_tempPath.isEmpty()) ::unlink(encoded(m_tempPath).constData());
    unregisterTempFile(m_tempSlot);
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
            return;
        }
        // Replaced only where it could be written to, as cp and the shell's ">" would.
        if (::faccessat(AT_FDCWD, encoded(m_target).constData(), W_OK, AT_EACCESS) != 0) fail(reason(errno));
        openTemporary(QFileInfo(m_target).canonicalFilePath());   // a symbolic link keeps pointing at the file
        keepOwnerAndMode(st);
        return;
    }
    openTemporary(linkEnd(m_target));
}

// The replacement gets the replaced file's permissions and, where the process may give
// them (as root), its owner and group.
void OutputFile::keepOwnerAndMode(const struct stat &st)
{
    const int fd = m_device->fd();
    struct stat mine;
    if (::fstat(fd, &mine) != 0) fail(reason(errno));
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        if (::geteuid() == 0) fail(reason(errno));
        ::fchown(fd, uid_t(-1), st.st_gid);   // a group of the user's own; otherwise the user's
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) fail(reason(errno));
}

void OutputFile::openStraight(int fd, bool ownsFd)
{
    m_device = std::make_unique<OutputDevice>(fd, ownsFd, description());
    m_device->open(QIODevice::WriteOnly);
}

void OutputFile::openTemporary(const QString &finalPath)
{
    m_finalPath = finalPath;
    const QFileInfo info(finalPath);
    const int fd = createTemporary(info.absolutePath(), info.fileName(), &m_tempPath);
    if (fd < 0) {
        const int error = errno;
        m_tempPath.clear();
        fail(reason(error));
    }
    m_tempSlot = registerTempFile(encoded(m_tempPath));
    m_device = std::make_unique<OutputDevice>(fd, true, description());
    m_device->open(QIODevice::WriteOnly);
}

QIODevice &OutputFile::device()
{
    if (!m_device) throw Error(QStringLiteral("A saída %1 não foi aberta.").arg(description()));
    return *m_device;
}

QString OutputFile::openPath()
{
    open();
    m_pathMode = true;
    if (!m_tempPath.isEmpty()) {
        if (!m_device->closeDescriptor()) fail(m_device->errorString());
        return m_tempPath;   // the writer creates the temporary file anew; commit() renames it
    }
    // A straight target: the writer writes a private temporary file that commit() copies in.
    const int fd = createTemporary(QDir::tempPath(), QStringLiteral("auditoria-saida"), &m_tempPath);
    if (fd < 0) {
        const int error = errno;
        m_tempPath.clear();
        fail(reason(error));
    }
    ::close(fd);
    m_tempSlot = registerTempFile(encoded(m_tempPath));
    return m_tempPath;
}

bool OutputFile::failed() const
{
    return m_device && m_device->failed();
}

QString OutputFile::errorString() const
{
    return m_device ? m_device->errorString() : QString();
}

void OutputFile::commit()
{
    if (!m_device) throw Error(QStringLiteral("A saída %1 não foi aberta.").arg(description()));
    const bool straight = m_finalPath.isEmpty();
    if (m_pathMode && straight) {
        QFile written(m_tempPath);
        if (!written.open(QIODevice::ReadOnly)) fail(written.errorString());
        while (!written.atEnd() && !m_device->failed()) {
            const QByteArray chunk = written.read(kBufferSize);
            if (chunk.isEmpty() && written.error() != QFileDevice::NoError) fail(written.errorString());
            m_device->write(chunk);
        }
    }
    if (m_pathMode && !straight) {
        const int fd = ::open(encoded(m_tempPath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(reason(errno));
        const bool synced = ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!synced) fail(reason(error));
    } else {
        if (!m_device->flushBuffer()) throw Error(m_device->errorString());
        if (straight) {
            struct stat st;
            // Standard output redirected into a file: make sure the data reached the disk.
            if (!m_device->failed() && ::fstat(m_device->fd(), &st) == 0 && S_ISREG(st.st_mode)
                && ::fsync(m_device->fd()) != 0 && errno != EINVAL && errno != EROFS)
                m_device->fail(reason(errno));
        } else if (::fsync(m_device->fd()) != 0) {
            m_device->fail(reason(errno));
        }
        m_device->closeDescriptor();
        if (m_device->failed()) throw Error(m_device->errorString());
    }
    if (straight) {
        if (m_pathMode) ::unlink(encoded(m_tempPath).constData());
    } else {
        if (::rename(encoded(m_tempPath).constData(), encoded(m_finalPath).constData()) != 0) fail(reason(errno));
        syncFolder(QFileInfo(m_finalPath).absolutePath());
    }
    m_committed = true;
    m_tempPath.clear();
    unregisterTempFile(m_tempSlot);
    m_tempSlot = -1;
}

} // namespace io
