#pragma once
// Temporary files of outputs being written are removed when the process is stopped by
// SIGINT, SIGTERM or SIGHUP, so that an interrupted run leaves the target as it was and
// no stray temporary file beside it. The handlers are installed only for signals whose
// disposition is still the default (a host's own handlers are left alone); after the
// removal the signal is raised again with its default action.
#include <QByteArray>

namespace io {

// Returns a slot number, or -1 when every slot is taken (the file is then only removed
// by the normal path).
int registerTempFile(const QByteArray &path);
void unregisterTempFile(int slot);

// Writes past a file size limit (RLIMIT_FSIZE) fail with EFBIG instead of killing the
// process, when SIGXFSZ still has its default action.
void reportFileSizeLimitAsError();

} // namespace io
