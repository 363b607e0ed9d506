#pragma once
// The one writer of every file the programs write (CSV, PDF, workbooks, reports).
//
//   io::OutputFile out(path);          // "-" is standard output
//   out.open();                        // throws io::Error
//   ... write through out.device() ... // or: a writer that needs to seek writes out.openDescriptor()
//   out.commit();                      // throws io::Error; without it nothing replaces the target
//
// - A regular target (or a new one) is written to a temporary file in the same folder,
//   which replaces the target only on a successful commit(); a failed or abandoned output
//   leaves the old file as it was and no temporary file behind (also when the process is
//   stopped by SIGINT, SIGTERM or SIGHUP).
// - The temporary file is made readable and writable by its owner only (whatever the
//   umask), opened once and written through that descriptor, never reopened by name; it
//   gets the replaced file's mode and owner (or a new file's mode) only at commit(). The
//   folder is opened once too: the rename into place is made in it, and refused when the
//   temporary name or the folder's path no longer lead to what this output made (another
//   user swapped them in a folder open to all), so that nothing is written anywhere else.
// - A target that exists and is not a regular file (a FIFO, a device such as /dev/stdout)
//   and "-" are written straight.
// - Every write, the flush, the sync and the close are checked; a failure carries the
//   system's reason. After a failed write the device refuses further writes.
// - A path that is one of the open databases' own files is refused (see ReservedFiles.h).
#include <QIODevice>
#include <QString>
#include <memory>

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

    // For writers that seek in what they write (a zip package): opens the output and
    // returns a descriptor to write through (write, pwrite, lseek; never close it). For a
    // regular target it is the temporary file beside it; for a straight target a private
    // file without a name that commit() copies in. Throws io::Error. Use either this or open().
    int openDescriptor();

    // True once a write failed; errorString() says why.
    bool failed() const;
    QString errorString() const;

    // Finishes the output: flushes, syncs and closes, then renames the temporary file over
    // the target. Throws io::Error (the target is then left as it was, unless another user
    // swapped the temporary name in its folder for an entry of theirs, which then stands
    // there: nothing of this output's is written anywhere else).
    void commit();

private:
    void fail(const QString &reason);
    void openStraight(int fd, bool ownsFd);
    void openTemporary(const QString &finalPath);
    void copyScratch();
    void giveFinalOwnerAndMode();
    bool isOurTemporary() const;
    void moveIntoPlace();

    QString m_target;
    QString m_folder;           // the folder of the regular file to replace (symbolic links resolved)
    QByteArray m_finalName;     // that file's name in it
    QByteArray m_tempName;      // the temporary file's name in it
    int m_folderFd = -1;        // the folder, opened once (regular targets)
    int m_scratchFd = -1;       // a straight target's private copy (openDescriptor())
    unsigned long long m_tempDevice = 0, m_tempInode = 0;
    bool m_keepOwner = false;   // the replaced file's owner and group go to the new one
    unsigned m_finalUid = 0, m_finalGid = 0, m_finalMode = 0;
    int m_tempSlot = -1;
    bool m_committed = false;
    std::unique_ptr<OutputDevice> m_device;
};

// "-" as a target: standard output.
bool isStandardOutputName(const QString &target);

} // namespace io
