#include "SqliteErp.h"

#include "SqliteCompensatedSum.h"
#include "SqliteText.h"

#include "RoutineData.h"
#include "Schema.h"
#include "SqliteSessionState.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace erpdb::sqlite {

namespace fs = std::filesystem;

namespace {

const char *const kMainFile = "main.db";
const char *const kShellScript = "attach.sql";
constexpr int kBusyTimeoutMs = 10000;
// Reads of the schema files go through a memory map (SQLite caps it at its own limit):
// the per-row routines probe large indexes, and the page cache alone would read most
// probes from the file again.
constexpr const char *kMmapSize = "2147418112";

std::string schemaFile(const std::string &schema) { return schema + ".db"; }

bool fail(std::string *error, const std::string &message)
{
    if (error) *error = message;
    return false;
}

bool exec(sqlite3 *db, const std::string &sql, std::string *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    const std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return fail(error, text);
}

bool isAttached(sqlite3 *db, const std::string &schema) { return sqlite3_db_filename(db, schema.c_str()) != nullptr; }

bool attach(sqlite3 *db, const std::string &schema, const fs::path &file, std::string *error)
{
    sqlite3_stmt *stmt = nullptr;
    const std::string sql = "ATTACH DATABASE ?1 AS " + schema;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return fail(error, sqlite3_errmsg(db));
    const std::string path = file.string();
    sqlite3_bind_text(stmt, 1, path.c_str(), int(path.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) fail(error, sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ok;
}

// What every connection on the folder needs: the schema files attached under their
// names, foreign keys enforced, a busy timeout, the session state and the routines.
// Without `create`, a schema file that does not exist is an error (ATTACH would
// silently create an empty one).
bool prepare(sqlite3 *db, const std::string &folder, const std::string &user, bool create, std::string *error,
             int busyTimeoutMs = kBusyTimeoutMs)
{
    if (!db) return fail(error, "Conexão SQLite inexistente.");
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (!exec(db, "PRAGMA foreign_keys = ON", error)) return false;

    std::error_code ec;
    const fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec) return fail(error, "Pasta do banco de dados inválida: " + folder);
    for (const auto &schema : schemas()) {
        if (isAttached(db, schema)) continue;
        const fs::path file = dir / schemaFile(schema);
        if (!create && !fs::exists(file, ec))
            return fail(error, "Arquivo do banco de dados não encontrado: " + file.string());
        if (!attach(db, schema, file, error)) return false;
    }
    for (const auto &schema : schemas())
        if (!exec(db, "PRAGMA " + schema + ".mmap_size = " + kMmapSize, error)) return false;
    return createSessionState(db, user.empty() ? kDefaultUser : user, error) && registerRoutines(db, error) &&
           registerCompensatedSum(db, error) && registerDecimalRound(db, error) &&
           registerTextRoutines(db, error);
}

// The one-row table that statements select constants from.
bool createDual(sqlite3 *db, std::string *error)
{
    return exec(db,
                "CREATE TABLE IF NOT EXISTS main.dual (dummy TEXT NOT NULL);"
                "INSERT INTO main.dual (dummy) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM main.dual);",
                error);
}

// A script for the sqlite3 shell that attaches the schema files by relative paths:
//   cd FOLDER && sqlite3 -init attach.sql main.db
bool writeShellScript(const fs::path &dir, std::string *error)
{
    const fs::path file = dir / kShellScript;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "-- Opens this database folder in the sqlite3 shell:\n"
        << "--   cd <this folder> && sqlite3 -init " << kShellScript << " " << kMainFile << "\n"
        << "-- The ERP routines (talvo_mat_custo_medio and the others) exist only in the\n"
        << "-- programs that open the folder through the stand-in's opener.\n";
    for (const auto &schema : schemas())
        out << "ATTACH DATABASE '" << schemaFile(schema) << "' AS " << schema << ";\n";
    out << "PRAGMA foreign_keys = ON;\n";
    out.close();
    if (!out) return fail(error, "Não foi possível gravar " + file.string());
    return true;
}

bool insertErrorTranslations(sqlite3 *db, std::string *error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO talvo.traducao_erro (ordem, padrao, mensagem) VALUES (?1, ?2, ?3)", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return fail(error, sqlite3_errmsg(db));
    bool ok = true;
    int order = 0;
    for (const auto &row : errorTranslations()) {
        sqlite3_bind_int(stmt, 1, ++order);
        sqlite3_bind_text(stmt, 2, row.pattern.c_str(), int(row.pattern.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, row.sentence.c_str(), int(row.sentence.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            ok = fail(error, sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

sqlite3 *open(const std::string &folder, bool create, const std::string &user, std::string *error, int busyTimeoutMs)
{
    if (folder.empty()) {
        fail(error, "Pasta do banco de dados não informada.");
        return nullptr;
    }
    const fs::path dir(folder);
    std::error_code ec;
    if (create) {
        fs::create_directories(dir, ec);
        if (ec) {
            fail(error, "Não foi possível criar a pasta " + folder + ": " + ec.message());
            return nullptr;
        }
    } else if (!fs::exists(dir / kMainFile, ec)) {
        fail(error, "Arquivo do banco de dados não encontrado: " + (dir / kMainFile).string());
        return nullptr;
    }

    sqlite3 *db = nullptr;
    // A connection of the module's serves one thread at a time, so it does without
    // SQLite's per-connection mutex ("multi-thread" mode): every column read of a report's
    // rows would otherwise lock and unlock it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2((dir / kMainFile).string().c_str(), &db, flags, nullptr) != SQLITE_OK) {
        fail(error, db ? sqlite3_errmsg(db) : "Sem memória para abrir o banco de dados.");
        sqlite3_close(db);
        return nullptr;
    }
    const bool ok = (!create || createDual(db, error)) && prepare(db, folder, user, create, error, busyTimeoutMs) &&
                    (!create || writeShellScript(dir, error));
    if (!ok) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool prepareConnection(sqlite3 *db, const std::string &folder, const std::string &user, std::string *error)
{
    return prepare(db, folder, user, false, error);
}

bool createSchema(sqlite3 *db, std::string *error)
{
    if (!exec(db, "BEGIN", error)) return false;
    bool ok = true;
    for (const auto &t : tables()) {
        for (const auto &sql : createTableStatements(t, Engine::Sqlite))
            if (!(ok = exec(db, sql, error))) break;
        if (!ok) break;
    }
    if (ok) ok = insertErrorTranslations(db, error);
    if (ok) ok = exec(db, "COMMIT", error);
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

std::string routineName(const std::string &dottedName)
{
    std::string name = dottedName;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

} // namespace erpdb::sqlite
