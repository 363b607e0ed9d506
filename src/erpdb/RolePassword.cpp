/*
 * Keeps role passwords as salted SHA-256 hashes on both engines and checks a password before a
 * role is enabled. On PostgreSQL the work is done by SQL routines in the database, and the C++
 * side only calls the one that stores a password. On SQLite the same routine is a C++ function
 * registered on the connection, which reads talvo.senha_papel and writes the enabled role to
 * temp.sessao_papel. Both look a role up by its lower-case name and hash the salt followed by the
 * password. A password must have been defined for a role before that role can be enabled.
 */
#include "RolePassword.h"

#include "SqliteErp.h"
#include "Sha256.h"

#include <cctype>

namespace erpdb {

namespace {

// Stored role names are lower case, so both storing and looking up go through this. The cast
// matters for bytes above 127, which as a negative char would be undefined behaviour in tolower.
std::string lowerAscii(std::string s)
{
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperAscii(std::string s)
{
    for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// For the role talvo_user this ends in "TALVO_USER.". The RAISE text in the PostgreSQL routine
// below is the same sentence, so change both together.
std::string refusal(const std::string &role)
{
    return std::string(kRolePasswordRefused) + upperAscii(role) + ".";
}

} // namespace

namespace postgres {

std::vector<std::string> rolePasswordStatements()
{
    // Only the check is SECURITY DEFINER: PostgreSQL refuses to set the role inside such a
    // function, so habilita_papel runs with the caller's rights and merely asks it for a yes or
    // no. The check answers false for an unknown role and takes a null password as the empty one.
    // The last REVOKE is needed because PostgreSQL lets PUBLIC execute new routines by default.
    return {
        "CREATE TABLE talvo.senha_papel (papel text PRIMARY KEY, sal bytea NOT NULL, hash bytea NOT NULL)",
        "REVOKE ALL ON talvo.senha_papel FROM PUBLIC, talvo_user",
        // Runs with the owner's rights, so that nobody else needs to read the hashes.
        R"sql(CREATE FUNCTION talvo.confere_senha_papel(p_papel text, p_senha text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT s.hash = sha256(s.sal || convert_to(coalesce(p_senha, ''), 'UTF8'))
                     FROM talvo.senha_papel s
                    WHERE s.papel = lower(p_papel)), false)
$$)sql",
        R"sql(CREATE PROCEDURE talvo.habilita_papel(p_papel text, p_senha text)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT talvo.confere_senha_papel(p_papel, p_senha) THEN
    RAISE EXCEPTION 'Senha ausente ou inválida para o papel %.', upper(p_papel) USING ERRCODE = 'invalid_password';
  END IF;
  PERFORM pg_catalog.set_config('role', lower(p_papel), false);
END
$$)sql",
        R"sql(CREATE PROCEDURE talvo.define_senha_papel(p_papel text, p_senha text)
LANGUAGE sql AS $$
  INSERT INTO talvo.senha_papel (papel, sal, hash)
  SELECT lower(p_papel), s.sal, sha256(s.sal || convert_to(p_senha, 'UTF8'))
    FROM (SELECT decode(replace(gen_random_uuid()::text, '-', ''), 'hex') AS sal) s
  ON CONFLICT (papel) DO UPDATE SET sal = excluded.sal, hash = excluded.hash
$$)sql",
        "REVOKE EXECUTE ON PROCEDURE talvo.define_senha_papel(text, text) FROM PUBLIC",
    };
}

bool defineRolePassword(PGconn *conn, const std::string &role, const std::string &password, std::string *error)
{
    if (!conn) {
        if (error) *error = "Conexão PostgreSQL inexistente.";
        return false;
    }
    const char *values[] = {role.c_str(), password.c_str()};
    // The values travel as bound text parameters, so neither needs quoting. A null result, as when
    // libpq runs out of memory, reads as a fatal error in PQresultStatus and is harmless to
    // PQclear; the message then comes from the connection.
    PGresult *r = PQexecParams(conn, "CALL talvo.define_senha_papel($1, $2)", 2, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok && error) *error = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    PQclear(r);
    return ok;
}

} // namespace postgres

namespace sqlite {

namespace {

// In bytes, the same length as the PostgreSQL salt, whose UUID without hyphens is 32 hexadecimal
// digits.
constexpr int kSaltSize = 16;

// A statement finalized when it goes.
class Statement {
public:
    // A failed prepare leaves m_stmt null, which sqlite3_finalize accepts. Copying is deleted
    // because two owners would finalize one statement twice.
    Statement(sqlite3 *db, const char *sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_ok; }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    bool m_ok = false;
};

bool exec(sqlite3 *db, const char *sql, std::string *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? message : sqlite3_errmsg(db);
    // The message is allocated by sqlite3_exec and belongs to the caller; it is copied into
    // `error` before this.
    sqlite3_free(message);
    return false;
}

// Salt first, then password, with explicit lengths so that zero bytes in the salt count. Changing
// the order would make stored hashes useless.
Sha256Digest saltedHash(const void *salt, int saltSize, const void *password, int passwordSize)
{
    std::string bytes(static_cast<const char *>(salt), std::size_t(saltSize));
    bytes.append(static_cast<const char *>(password), std::size_t(passwordSize));
    return sha256(bytes);
}

// Differences are gathered over the whole size with no early exit, so the number of steps does not
// tell where the first differing byte is.
bool sameBytes(const void *a, const void *b, int size)
{
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    unsigned char diff = 0;
    for (int i = 0; i < size; ++i) diff |= x[i] ^ y[i];
    return diff == 0;
}

// talvo.habilita_papel(papel, senha): checks the password and records the role as the
// session's enabled role. A folder without any defined password refuses every role.
void habilitaPapel(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const unsigned char *roleText = sqlite3_value_text(argv[0]);
    const std::string role = roleText ? reinterpret_cast<const char *>(roleText) : "";
    // The blob is fetched before its size, since fetching can convert the value and change its
    // length. NULL and the empty string both give a null pointer here, and are hashed as zero
    // bytes below.
    const void *password = sqlite3_value_blob(argv[1]);
    const int passwordSize = sqlite3_value_bytes(argv[1]);

    // Stays false unless a hash matches, so a missing table, a missing row and a hash of another
    // length all end in the same refusal.
    bool accepted = false;
    Statement lookup(db, "SELECT sal, hash FROM talvo.senha_papel WHERE papel = ?1");
    if (lookup.ok()) {
        const std::string key = lowerAscii(role);
        sqlite3_bind_text(lookup.get(), 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(lookup.get());
        if (rc == SQLITE_ROW && sqlite3_column_bytes(lookup.get(), 1) == 32) {
            const Sha256Digest hash = saltedHash(sqlite3_column_blob(lookup.get(), 0),
                                                 sqlite3_column_bytes(lookup.get(), 0), password ? password : "",
                                                 password ? passwordSize : 0);
            accepted = sameBytes(hash.data(), sqlite3_column_blob(lookup.get(), 1), 32);
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            // Neither a row nor the end of the rows means that the database failed, which is
            // reported as such and not as a wrong password.
            return sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        }
    }
    if (!accepted) {
        const std::string message = refusal(role);
        return sqlite3_result_error(ctx, message.c_str(), int(message.size()));
    }

    // Deleting before inserting leaves one row, the role enabled last. It is recorded in upper
    // case, while the lookup above used lower case.
    Statement clear(db, "DELETE FROM temp.sessao_papel");
    Statement record(db, "INSERT INTO temp.sessao_papel (papel) VALUES (?1)");
    const std::string enabled = upperAscii(role);
    if (clear.ok() && record.ok())
        sqlite3_bind_text(record.get(), 1, enabled.c_str(), int(enabled.size()), SQLITE_TRANSIENT);
    if (!clear.ok() || !record.ok() || sqlite3_step(clear.get()) != SQLITE_DONE ||
        sqlite3_step(record.get()) != SQLITE_DONE)
        return sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_result_null(ctx);
}

} // namespace

// Call this on each connection that is to enable roles: the temporary table and the function both
// belong to one connection. Without the table, habilitaPapel could not prepare its statements and
// would fail even with the right password.
bool registerRoleRoutines(sqlite3 *db, std::string *error)
{
    if (!exec(db, "CREATE TEMP TABLE IF NOT EXISTS sessao_papel (papel TEXT NOT NULL)", error)) return false;
    const std::string name = routineName("talvo.habilita_papel");
    if (sqlite3_create_function_v2(db, name.c_str(), 2, SQLITE_UTF8, nullptr, habilitaPapel, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
        if (error) *error = "Não foi possível registrar a rotina " + name + ": " + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Creates the table on first use, so a folder needs no preparation beyond having talvo attached.
// The role is the primary key, so a second call replaces both salt and hash.
bool defineRolePassword(sqlite3 *db, const std::string &role, const std::string &password, std::string *error)
{
    if (!db) {
        if (error) *error = "Conexão SQLite inexistente.";
        return false;
    }
    if (!exec(db,
              "CREATE TABLE IF NOT EXISTS talvo.senha_papel"
              " (papel TEXT PRIMARY KEY, sal BLOB NOT NULL, hash BLOB NOT NULL)",
              error))
        return false;
    unsigned char salt[kSaltSize];
    // A new salt for each call, so defining the same password again gives a different hash.
    sqlite3_randomness(kSaltSize, salt);
    const Sha256Digest hash = saltedHash(salt, kSaltSize, password.data(), int(password.size()));
    const std::string key = lowerAscii(role);

    Statement insert(db, "INSERT OR REPLACE INTO talvo.senha_papel (papel, sal, hash) VALUES (?1, ?2, ?3)");
    bool ok = insert.ok();
    if (ok) {
        sqlite3_bind_text(insert.get(), 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert.get(), 2, salt, kSaltSize, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert.get(), 3, hash.data(), int(hash.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert.get()) == SQLITE_DONE;
    }
    if (!ok && error) *error = sqlite3_errmsg(db);
    return ok;
}

} // namespace sqlite

} // namespace erpdb
