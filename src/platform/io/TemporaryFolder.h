#pragma once
// A private folder for work in progress, ".BASE.PID-RANDOM.tmp" inside a parent folder:
// removed with the files directly inside it when the object goes away or a signal stops
// the process (TempFileCleanup.h), and by a later run when a killed process left it. A
// load that builds a whole folder moves it into place with moveTo().
//
// The parent and the folder are opened once, when it is made: files are made inside it
// through its descriptor (descriptor(), openat) or through reachablePath(), so that
// another user who renames or swaps names in a parent open to all cannot redirect them.
#include <QString>

namespace io {

class TemporaryFolder {
public:
    // Throws io::Error when the folder cannot be created. `mode`: 0700 keeps it private;
    // 0777 gives a folder as mkdir would (the umask applies), for one moved into place.
    TemporaryFolder(const QString &parent, const QString &baseName, unsigned mode = 0700);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    // Its name, for messages.
    const QString &path() const { return m_path; }
    // The open folder (an O_PATH descriptor): the directory argument of openat() and the like.
    int descriptor() const { return m_fd; }
    // A path that leads into this very folder whatever happens to its name meanwhile (through
    // its descriptor in /proc/self/fd), for libraries that only take paths; path() where the
    // system shows no /proc.
    const QString &reachablePath() const { return m_reachable; }

    // Renames the folder to `target` (a folder that does not exist, or an empty one, in
    // the same file system). Throws io::Error; the folder then stays where it was.
    void moveTo(const QString &target);

private:
    bool stillOurs() const;

    QString m_path;
    QString m_reachable;
    QByteArray m_name;     // in the parent
    int m_parentFd = -1;
    int m_fd = -1;
    unsigned long long m_device = 0, m_inode = 0;
    int m_slot = -1;
    bool m_moved = false;
};

} // namespace io
