#pragma once
// Whether a write failed because the disk is full. Some failures carry no reason of their
// own (a short write into a full file system is "Unknown error" to Qt's file classes, a
// print to a file only a refused page): the space left beside the file tells.
#include <QString>

namespace io {

// Bytes left below which a failed write is taken for a full disk.
constexpr qint64 kFullDiskBytes = 1024 * 1024;

// Whether the file system holding `path` (a file, or a folder) has less than
// kFullDiskBytes left for the process.
bool isDiskFull(const QString &path);

// The lead of a failure on a full disk: "Disco cheio: não há espaço em "FOLDER" para
// WHAT. Libere espaço em disco..." (FOLDER is `path`'s folder, or `path` when a folder).
QString diskFullLead(const QString &path, const QString &what);

} // namespace io
