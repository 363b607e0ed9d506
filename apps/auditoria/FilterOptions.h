#pragma once
// The options that choose the database and the audit filters, shared by the commands that
// run an audit statement: --sqlite / --postgres, --company, --from, --to, --warehouse,
// --product and --account, with their checks and Portuguese messages, --lock-timeout,
// the bound of a wait for a lock another session holds, and --locale, the separators of
// the figures the outputs print.
#include "CliDatabase.h"

#include "audit/AuditStatements.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <functional>

namespace db {
class Database;
}

namespace auditoria {

class FilterOptions {
public:
    FilterOptions();
    // Adds -h/--help and the filter options, before the command's own.
    void addTo(QCommandLineParser &parser) const;
    // Parses `arguments` of `command` and fills `filters`. Returns -1 when the command goes
    // on; otherwise the exit status to end with (the help shown, with `helpEnd` after the
    // options: 0; a wrong or missing option: 2, with its message on standard error). A
    // reversed period is a wrong option; the product code is read as a number.
    int parse(QCommandLineParser &parser, const QStringList &arguments, const QString &command,
              const QString &usageLine, audit::AuditFilters *filters, const QString &helpEnd = {}) const;
    // Fills `filters` from the parsed options; returns the message of the first wrong or
    // missing option, or an empty text when all are good.
    QString read(const QCommandLineParser &parser, audit::AuditFilters *filters) const;
    // Opens the chosen database and runs `work` over it. A database, report or output
    // error ends the command with its message and exit status 1. A statement waits at most
    // --lock-timeout seconds for a lock another session holds, saying on standard error
    // that it waits after a second.
    int runOn(const QCommandLineParser &parser, const std::function<int(db::Database &)> &work) const;

private:
    // The parsed --lock-timeout; 0 when it is not a number of seconds in range.
    int lockTimeoutSeconds(const QCommandLineParser &parser) const;

    QCommandLineOption m_help, m_sqlite, m_postgres, m_company, m_from, m_to, m_warehouse, m_product, m_account,
        m_lockTimeout, m_locale;
};

// Ends a command on a usage error: the message and where the options are explained.
int usageError(const QString &command, const QString &message);

} // namespace auditoria
