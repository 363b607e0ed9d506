// The host's connection on an ERP database on PostgreSQL.
#include "HostDatabase.h"

#include <erpdb/PostgresErp.h>
#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace host_program {

namespace {

std::string trimmed(const char *text)
{
    // std::string cannot be built from a null pointer; libpq ends its messages with a newline,
    // which the loop strips.
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A value of a libpq connection string, quoted.
std::string quoted(const std::string &value)
{
    std::string out = "'";
    for (char c : value) {
        // Inside quotes libpq reads a backslash as an escape, so both characters get one: it's
        // becomes 'it\'s'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

class PostgresHost : public HostDatabase {
public:
    explicit PostgresHost(const std::string &conninfo) : m_conn(erpdb::postgres::connect(conninfo))
    {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the message with the connection. The destructor
            // does not run when a constructor throws, so the connection must be closed here.
            const std::string message = trimmed(PQerrorMessage(m_conn));
            PQfinish(m_conn);
            throw std::runtime_error("não foi possível conectar ao PostgreSQL: " + message);
        }
        if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
            const std::string message = trimmed(PQerrorMessage(m_conn));
            PQfinish(m_conn);
            throw std::runtime_error(message);
        }
    }
    ~PostgresHost() override { PQfinish(m_conn); }

    std::string description() const override
    {
        return std::string("PostgreSQL, banco ") + PQdb(m_conn) + " em " + PQhost(m_conn) + ":" + PQport(m_conn) +
               " (usuário " + PQuser(m_conn) + ")";
    }

    void setCompany(long long company) override
    {
        run("CALL talvo.pkg_talvo_set_empresa($1::numeric)", {std::to_string(company)});
    }

    std::vector<SessionParameter> connectionParameters() const override
    {
        // Built from the values of the live connection, not from conninfo; quoting keeps a
        // database name with a space one value, as in dbname='erp demo'.
        const std::string server = "host=" + quoted(PQhost(m_conn)) + " port=" + quoted(PQport(m_conn)) +
                                   " dbname=" + quoted(PQdb(m_conn));
        return {{"SERVER NAME", server}, {"USER NAME", PQuser(m_conn)}};
    }

    void writeSessionRows(const std::vector<SessionParameter> &rows) override
    {
        // Rows are numbered from 1 in the order of the vector, each inserted by its own statement;
        // a failure throws and leaves the later rows unwritten.
        long long n = 0;
        for (const auto &row : rows)
            run("INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ($1, $2, $3::numeric)",
                {"*BDE*" + row.name, row.value, std::to_string(++n)});
    }

    long long countSessionRows() override
    {
        // In LIKE only % and _ are wildcards, so the asterisks match themselves.
        const std::string n = run("SELECT count(*) FROM talvo.talvo_session WHERE name LIKE '*BDE*%'", {});
        return std::stoll(n);
    }

    long long deleteSessionRows() override
    {
        // Counted first, because run() returns "" for a DELETE, which yields no rows.
        const long long n = countSessionRows();
        run("DELETE FROM talvo.talvo_session WHERE name LIKE '*BDE*%'", {});
        return n;
    }

    AuditoriaHostHandle handle() const override
    {
        // Lends the connection: this object still closes it, so it must outlive the receiver's
        // use.
        return {AUDITORIA_HOST_HANDLE_MAGIC, AUDITORIA_HOST_HANDLE_VERSION, AUDITORIA_DRIVER_POSTGRES, m_conn};
    }

private:
    // Runs a statement with text parameters; returns the first value of the first row ("" for none).
    std::string run(const char *sql, const std::vector<std::string> &params)
    {
        std::vector<const char *> values;
        for (const auto &p : params) values.push_back(p.c_str());
        PGresult *r = PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        // A null result, as when memory runs out, reads as a fatal error here and takes this
        // branch, where the message comes from the connection.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn));
            PQclear(r);
            throw std::runtime_error(message);
        }
        // Must be copied before PQclear frees the result; an SQL NULL also reads as "".
        const std::string first = PQntuples(r) > 0 && PQnfields(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return first;
    }

    PGconn *m_conn;
};

} // namespace

std::unique_ptr<HostDatabase> HostDatabase::openPostgres(const std::string &conninfo)
{
    return std::make_unique<PostgresHost>(conninfo);
}

} // namespace host_program
