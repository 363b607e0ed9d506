#pragma once
// Bounded waits for locks that other sessions hold. A connection given a bound
// (Connection::setLockTimeout) gives up after it with a db::Error whose SQL state is
// kLockTimeoutState on both engines (PostgreSQL's own lock_timeout state; SQLite's
// "database is locked" is given the same state), and whose message says so in Portuguese.
// While a statement waits longer than a second, the wait notice (when one is installed)
// is called once, so that a program can say it is waiting.
#include "Error.h"

#include <QString>
#include <functional>

namespace db {

inline const QString kLockTimeoutState = QStringLiteral("55P03");

// The message of a lock wait that ran out; `detail` is the engine's own text.
Error lockTimeoutError(const QString &detail);
inline bool isLockTimeout(const Error &e) { return e.sqlState() == kLockTimeoutState; }

// Called (from the waiting thread) when a statement has waited one second: on SQLite
// only for a lock another connection holds, on PostgreSQL for any answer that takes
// that long (the server does not say why). Empty: nothing is said.
using WaitNotice = std::function<void()>;
void setWaitNotice(WaitNotice notice);
void noticeWaiting();

} // namespace db
