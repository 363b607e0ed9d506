#pragma once
// The statements that create the ERP's stored routines on PostgreSQL (after the tables).
#include <string>
#include <vector>

namespace erpdb::postgres {

// Every routine, the cost routine talvo_mat.custo_medio(bigint, timestamp, bigint) in its
// SQL definition.
std::vector<std::string> routineStatements();

// CREATE OR REPLACE of talvo_mat.custo_medio(bigint, timestamp, bigint): the SQL
// definition, and the same routine as a C function of the server in `library` (needs a
// superuser, and a file the server can read and load).
std::string costRoutineSql();
std::string costRoutineC(const std::string &library);

// The module with the C definition: $AUDITORIA_PG_CUSTO_MEDIO when set, else the one this
// build made; empty when the server's headers were missing at build time.
std::string costRoutineLibrary();

// `text` as a string literal.
std::string quoteLiteral(const std::string &text);

} // namespace erpdb::postgres
