#pragma once
// Files that no output may replace: the own files of the databases the process has open.
// A database connection registers a source while it is open; the output writer asks
// before it writes.
#include <QString>
#include <QStringList>
#include <functional>

namespace io {

using ReservedFilesSource = std::function<QStringList()>;

// Registers a source of file paths (called whenever an output is opened); returns its id.
int addReservedFiles(ReservedFilesSource source);
void removeReservedFiles(int id);

// True when `path` names one of the reserved files or its journal ("-journal", "-wal",
// "-shm"), by device and inode when both exist, otherwise by canonical path.
bool isReservedFile(const QString &path);
// The same for an open file descriptor (standard output redirected onto a database file).
bool isReservedDescriptor(int fd);

} // namespace io
