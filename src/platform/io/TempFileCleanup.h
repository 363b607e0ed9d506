#pragma once
// Temporary files and folders of outputs being written are removed when the process is
// stopped by a signal, so that an interrupted run leaves the target as it was and no
// stray temporary file behind. Only SIGKILL (and a power cut) can leave one; a later
// run that writes into the same folder removes those of processes that no longer exist
// (their names carry the process id, see temporaryName()).
//
// A program calls handleSignals() on the first line of main(): SIGINT, SIGTERM, SIGHUP,
// SIGUSR1, SIGUSR2 and SIGALRM then remove the registered files and end the process with
// the signal's default action (one the caller set to be ignored, as nohup does, stays so);
// SIGPIPE and SIGXFSZ are ignored, so that a write into a closed pipe or past a file size
// limit (RLIMIT_FSIZE, also one of a database engine's own temporary files) is a failed
// write with its reason instead of a killed process. Without that call (the library in a
// host's process) no handler is installed and no disposition changed: the signals are the
// host's, and the temporary entries are removed by the normal paths and by a later run.
#include <QByteArray>

namespace io {

void handleSignals();

// Returns a slot number, or -1 when every slot is taken (the entry is then only removed
// by the normal path). A folder is removed with the files directly inside it.
int registerTempFile(const QByteArray &path);
int registerTempFolder(const QByteArray &path);
void unregisterTempFile(int slot);

// Writes past a file size limit (RLIMIT_FSIZE) fail with EFBIG instead of killing the
// process, when SIGXFSZ still has its default action and the program handles signals.
void reportFileSizeLimitAsError();

// The name of a temporary entry for `baseName` in `folder`: ".BASE.PID-RANDOM.tmp", the
// base name cut (in bytes) so that the whole name fits the folder's name limit.
QByteArray temporaryName(const QByteArray &folder, const QByteArray &baseName);
// What every temporary name for `baseName` in `folder` starts with: ".BASE." (cut).
QByteArray temporaryPrefix(const QByteArray &folder, const QByteArray &baseName);
// Removes from the folder open as `folderFd` every temporary entry (".NAME.PID-XXXXXX.tmp",
// a file or a folder with its files, whatever NAME) of the user's own whose process no
// longer runs.
void removeStaleTemporaries(int folderFd);

// Removes a folder with the files directly inside it (async-signal-safe), never following
// a symbolic link. Returns false when the folder is still there.
bool removeFolder(const char *path);
// The same for the entry `name` of the folder open as `parentFd`.
bool removeFolderAt(int parentFd, const char *name);
// Removes the files directly inside the folder open (for reading) as `dir`
// (async-signal-safe).
void removeFilesIn(int dir);

} // namespace io
