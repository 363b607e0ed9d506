#pragma once
// The statements that create the ERP's stored routines on PostgreSQL (after the tables).
#include <string>
#include <vector>

namespace erpdb::postgres {

std::vector<std::string> routineStatements();

// `text` as a string literal.
std::string quoteLiteral(const std::string &text);

} // namespace erpdb::postgres
