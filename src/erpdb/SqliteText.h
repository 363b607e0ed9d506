#pragma once
#include <sqlite3.h>
#include <string>

namespace erpdb::sqlite {

// Text comparison as the ERP's server database does it, in place of SQLite's built-ins:
//   upper(x), lower(x)   fold every letter (accented ones too: 'ação' -> 'AÇÃO'), one
//                        character for one, as PostgreSQL's upper and lower do on a
//                        UTF-8 database; SQLite's own fold only a-z and A-Z;
//   x LIKE p [ESCAPE e]  case-sensitive ('a' does not match 'A'), '%' any run of
//                        characters, '_' exactly one character; without ESCAPE, or with
//                        ESCAPE '', no character escapes (SQLite's own LIKE ignores the
//                        case of a-z and refuses ESCAPE '').
// So the same statement text, with the same bound values, finds the same rows on both
// engines.
bool registerTextRoutines(sqlite3 *db, std::string *error);

} // namespace erpdb::sqlite
