#pragma once
// The one writer of every file the programs write (CSV, PDF, workbooks, reports).
//
//   io::OutputFile out(path);          // "-" is standard output
//   out.open();                        // throws io::Error
//   ... write through out.device() ... // or: a writer that wants a path writes out.openPath()
//   out.commit();                      // throws io::Error; without it nothing replaces the target
//
// - A regular target (or a new one) is written to a temporary file in the same folder,
//   which replaces the target only on a successful commit(); a failed or abandoned output
//   leaves the old file as it was and no temporary file behind (also when the process is
//   stopped by SIGINT, SIGTERM or SIGHUP).
// - A target that exists and is not a regular file (a FIFO, a device such as /dev/stdout)
//   and "-" are written straight.
// - Every write, the flush, the sync and the close are checked; a failure carries the
//   system's reason. After a failed write the device refuses further writes.
// - A path that is one of the open databases' own files is refused (see ReservedFiles.h).
#include <QIODevice>
#include <QString>
#include <memory>

struct stat;

namespace io {

class OutputDevice;

class OutputFile {
public:
    explicit OutputFile(const QString &target);
    ~OutputFile();   // without commit(): the temporary file is removed, the target untouched
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    const QString &target() const { return m_target; }
    bool isStandardOutput() const;
    // "o arquivo \"x\"" or "a saída padrão", for messages.
    QString description() const;

    // Opens the output for writing through device(). Throws io::Error.
    void open();
    // The device to write through (valid after open()). QIODevice::write returns -1 after
    // a failed write; errorString() then holds the whole message.
    QIODevice &device();

    // For writers that create their file from a path (libxlsxwriter): opens the output and
    // returns the path the writer must write; commit() then moves it over the target (or
    // copies it into a straight target). Throws io::Error. Use either this or open().
    QString openPath();

    // True once a write failed; errorString() says why.
    bool failed() const;
    QString errorString() const;

    // Finishes the output: flushes, syncs and closes, then renames the temporary file over
    // the target. Throws io::Error (the target is then left as it was).
    void commit();

private:
    void fail(const QString &reason);
    void openStraight(int fd, bool ownsFd);
    void openTemporary(const QString &finalPath);
    void keepOwnerAndMode(const struct stat &replaced);

    QString m_target;
    QString m_finalPath;      // the regular file to replace (symbolic links resolved)
    QString m_tempPath;       // temporary file (regular targets, or path writers of straight targets)
    int m_tempSlot = -1;
    bool m_pathMode = false;
    bool m_committed = false;
    std::unique_ptr<OutputDevice> m_device;
};

// "-" as a target: standard output.
bool isStandardOutputName(const QString &target);

} // namespace io
