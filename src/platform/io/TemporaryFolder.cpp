#include "TemporaryFolder.h"

#include "Error.h"
#include "TempFileCleanup.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

TemporaryFolder::TemporaryFolder(const QString &parent, const QString &baseName, unsigned mode)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(parent).absoluteFilePath());
    const QByteArray base = QFile::encodeName(baseName);
    removeStaleTemporaries(folder, base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = folder + '/' + temporaryName(folder, base);
        if (::mkdir(path.constData(), mode_t(mode)) == 0) {
            m_path = QFile::decodeName(path);
            m_slot = registerTempFolder(path);
            return;
        }
        if (errno != EEXIST) break;
    }
    throw Error(QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\": %2")
                    .arg(parent, qt_error_string(errno)));
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_moved) removeFolder(QFile::encodeName(m_path).constData());
    unregisterTempFile(m_slot);
}

void TemporaryFolder::moveTo(const QString &target)
{
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        throw Error(QStringLiteral("Não foi possível mover a pasta \"%1\" para \"%2\": %3")
                        .arg(m_path, target, qt_error_string(errno)));
    m_moved = true;
    unregisterTempFile(m_slot);
    m_slot = -1;
}

} // namespace io
