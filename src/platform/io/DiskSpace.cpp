/*
 * Tells from the space left around a path whether its disk is full, and words the message for it.
 */
#include "DiskSpace.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace io {

namespace {

QString folderOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

bool isDiskFull(const QString &path)
{
    const QStorageInfo storage(folderOf(path));
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kFullDiskBytes;
}

QString diskFullLead(const QString &path, const QString &what)
{
    // Both values go in with one arg() call, so a "%2" inside a folder name stays literal.
    return QStringLiteral("Disco cheio: não há espaço em \"%1\" para %2. Libere espaço em disco e tente de novo.")
        .arg(folderOf(path), what);
}

} // namespace io
