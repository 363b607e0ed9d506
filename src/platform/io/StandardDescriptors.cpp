/*
 * Fills closed standard descriptors with a placeholder and tests byte strings for valid UTF-8 by
 * converting them there and back.
 */
#include "StandardDescriptors.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace io {

void reserveStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        // open() returns the lowest free number, usually fd itself, which must then stay open;
        // only a different number is copied and closed.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool isUtf8(const char *text)
{
    const QByteArray bytes(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace io
