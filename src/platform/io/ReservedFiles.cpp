/*
 * Keeps a process-wide table of callbacks that list files, and answers whether a path or an open
 * descriptor refers to one of those files or to a journal beside it. Changes to the table and the
 * copy taken from it happen under one mutex, while the callbacks run after it is released. Nothing
 * is remembered between two questions: the sources are asked again each time.
 */
#include "ReservedFiles.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <sys/stat.h>

namespace io {

namespace {

std::mutex &lock()
{
    static std::mutex m;
    return m;
}

std::map<int, ReservedFilesSource> &sources()
{
    static std::map<int, ReservedFilesSource> s;
    return s;
}

int g_nextId = 1;

QStringList reservedPaths()
{
    // Copied so that the sources run without the mutex held: one that itself adds or removes a
    // source would otherwise deadlock.
    std::vector<ReservedFilesSource> copy;
    {
        std::lock_guard<std::mutex> guard(lock());
        for (const auto &[id, source] : sources()) copy.push_back(source);
    }
    QStringList paths;
    for (const auto &source : copy)
        for (const QString &file : source()) {
            // An empty entry would otherwise reserve files called just "-journal", "-wal" and
            // "-shm" in the current folder.
            if (file.isEmpty()) continue;
            paths << file << file + QStringLiteral("-journal") << file + QStringLiteral("-wal")
                  << file + QStringLiteral("-shm");
        }
    return paths;
}

// The absolute path with its folder resolved (symbolic links, "..") even when the file
// itself does not exist.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    // canonicalPath() is empty when the folder does not exist either; the unresolved absolute path
    // is then all there is to compare.
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

bool sameFile(const struct stat &a, const QString &path)
{
    struct stat b;
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int addReservedFiles(ReservedFilesSource source)
{
    std::lock_guard<std::mutex> guard(lock());
    const int id = g_nextId++;
    sources().emplace(id, std::move(source));
    return id;
}

void removeReservedFiles(int id)
{
    std::lock_guard<std::mutex> guard(lock());
    sources().erase(id);
}

bool isReservedFile(const QString &path)
{
    const QStringList reserved = reservedPaths();
    if (reserved.isEmpty()) return false;
    struct stat target;
    // Device and inode also recognise a hard link or another spelling of the path. The comparison
    // of names below covers a target that does not exist yet, such as a "-wal" file not created so
    // far.
    if (::stat(QFile::encodeName(path).constData(), &target) == 0) {
        for (const QString &r : reserved)
            if (sameFile(target, r)) return true;
    }
    const QString mine = canonical(path);
    for (const QString &r : reserved)
        if (canonical(r) == mine) return true;
    return false;
}

bool isReservedDescriptor(int fd)
{
    struct stat target;
    if (::fstat(fd, &target) != 0) return false;
    for (const QString &r : reservedPaths())
        if (sameFile(target, r)) return true;
    return false;
}

} // namespace io
