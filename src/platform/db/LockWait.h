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

// Called (from the waiting thread) when a statement has waited one second for a lock
// another connection holds (on PostgreSQL as the lock wait check says). Empty: nothing
// is said.
using WaitNotice = std::function<void()>;
void setWaitNotice(WaitNotice notice);
void noticeWaiting();

// PostgreSQL says nothing on a connection that waits for a lock; only another session can
// see it (pg_locks). The drivers open no connection of their own: a program that may
// (the command line, over its own connection's settings) installs a check, which the
// driver asks about once a second while a statement waits, with the waiting backend's
// process id. Without a check nothing is asked and nothing is said.
using LockWaitCheck = std::function<bool(int backendPid)>;
void setLockWaitCheck(LockWaitCheck check);
// The installed check's answer; false without one.
bool waitsForLock(int backendPid);

// The longest a PostgreSQL statement waits for the server's answer (milliseconds, 0: no
// bound). Past it the statement is cancelled; a server that does not answer the cancel
// either (stopped, or the network gone) has its connection cut. Either way the statement
// fails with a db::Error that says so.
void setAnswerTimeout(int milliseconds);
int answerTimeout();

} // namespace db
