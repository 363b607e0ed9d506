#pragma once
// The subcommands of the `auditoria` tool. Each lives in a file of its own and is
// listed once in main.cpp.
#include <QStringList>

namespace auditoria {

struct Command {
    const char *name;
    const char *summary;   // one line for `auditoria --help`
    bool needsGui;         // runs under a QGuiApplication (offscreen when there is no display)
    // Arguments after the command name; returns the process exit code.
    int (*run)(const QStringList &arguments);
};

// Exit codes shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// auditoria reconcile: the reconciliation found something (a scheduled job alerts on it).
constexpr int kExitFindings = 3;

int runDemoDb(const QStringList &arguments);
int runReport(const QStringList &arguments);
int runReconcile(const QStringList &arguments);

} // namespace auditoria
