#pragma once
// A private folder for work in progress, ".BASE.PID-RANDOM.tmp" inside a parent folder:
// removed with the files directly inside it when the object goes away or a signal stops
// the process (TempFileCleanup.h), and by a later run when a killed process left it. A
// load that builds a whole folder moves it into place with moveTo().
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

    const QString &path() const { return m_path; }

    // Renames the folder to `target` (a folder that does not exist, or an empty one, in
    // the same file system). Throws io::Error; the folder then stays where it was.
    void moveTo(const QString &target);

private:
    QString m_path;
    int m_slot = -1;
    bool m_moved = false;
};

} // namespace io
