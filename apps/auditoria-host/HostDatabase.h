#pragma once
// The host's own database connection: what the ERP opens for itself before it loads
// the module, and hands to the module through DBSync.
#include <auditoria/host_interface.h>
#include <memory>
#include <string>
#include <vector>

namespace host_program {

struct SessionParameter {
    std::string name;
    std::string value;
};

class HostDatabase {
public:
    virtual ~HostDatabase() = default;

    // Throw std::runtime_error with the database's message when the connection fails.
    static std::unique_ptr<HostDatabase> openSqlite(const std::string &folder);
    static std::unique_ptr<HostDatabase> openPostgres(const std::string &conninfo);

    // Where the connection goes, for the user (never a password).
    virtual std::string description() const = 0;
    // Makes `company` the session's current company (talvo.pkg_talvo.set_empresa).
    virtual void setCompany(long long company) = 0;
    // SERVER NAME and USER NAME of this connection, as a connection of the module's own
    // would take them. No password: the host never writes one into the database.
    virtual std::vector<SessionParameter> connectionParameters() const = 0;
    // One row of talvo.talvo_session per parameter, named "*BDE*" + name and numbered
    // 1, 2, ... through n_value in the given order.
    virtual void writeSessionRows(const std::vector<SessionParameter> &rows) = 0;
    // Rows of talvo.talvo_session whose name begins with "*BDE*" that this session sees.
    virtual long long countSessionRows() = 0;
    // Deletes them: what a DBSync that failed before consuming them would leave to the next
    // session (on SQLite the table is shared). Returns how many went.
    virtual long long deleteSessionRows() = 0;
    // The handle to pass to DBSync.
    virtual AuditoriaHostHandle handle() const = 0;
};

} // namespace host_program
