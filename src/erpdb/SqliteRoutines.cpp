// The ERP's stored routines on SQLite: application-defined functions that do their
// work by SQL on the calling connection. Statements are prepared once per connection
// and kept, since several routines run once per row of a report.
#include "SqliteErp.h"

#include "RolePassword.h"
#include "RoutineData.h"
#include "SqliteSessionState.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace erpdb::sqlite {

namespace {

// --- Session state --------------------------------------------------------------------------

const char *const kCreateState =
    // `sessao` tells the connection's rows of the per-session tables from those of other
    // connections (a random 64-bit number, drawn once per connection).
    "CREATE TEMP TABLE IF NOT EXISTS sessao_erp (usuario TEXT NOT NULL, empresa NUMERIC, sessao INTEGER NOT NULL);"
    "CREATE TEMP TABLE IF NOT EXISTS sessao_nls (parametro TEXT PRIMARY KEY, valor TEXT NOT NULL);"
    "INSERT INTO temp.sessao_erp (usuario, sessao) SELECT '', random()"
    " WHERE NOT EXISTS (SELECT 1 FROM temp.sessao_erp);";

// --- Cached statements ------------------------------------------------------------------------

enum Sql {
    GetEmpresa,
    SetEmpresa,
    GetUsuario,
    GetSessao,
    SetNls,
    Permissao,
    PossuiFilhos,
    CustoMedio,
    CustosDoMaterial,
    CustosDesde,
    CustosAte,
    NextDay,
    MensagemErro,
    GravaInconsistencia,
    ZeraInconsistencia,
    RegistraInconsistencia,
    SqlCount
};

const std::array<const char *, SqlCount> kSql{
    "SELECT empresa FROM temp.sessao_erp",
    "UPDATE temp.sessao_erp SET empresa = ?1",
    "SELECT usuario FROM temp.sessao_erp",
    "SELECT sessao FROM temp.sessao_erp",
    "INSERT OR REPLACE INTO temp.sessao_nls (parametro, valor) VALUES (?1, ?2)",
    "SELECT EXISTS (SELECT 1 FROM talvo.usuario_empresa u"
    " WHERE u.codigo_empresa = ?1"
    " AND u.usuario IN ((SELECT upper(s.usuario) FROM temp.sessao_erp s), '*'))",
    "SELECT EXISTS (SELECT 1 FROM talvo_fis.conta_contabil c WHERE c.codigo_conta_pai = ?1)",
    // The cost in force on a day: the latest row dated before the next day. ?3 is that
    // next day as 'YYYY-MM-DD', which sorts after every time of the day before.
    "SELECT c.custo_medio FROM talvo_mat.custo_medio_diario c"
    " WHERE c.codigo_empresa = ?1 AND c.codigo_material = ?2 AND c.data < ?3"
    " ORDER BY c.data DESC LIMIT 1",
    // Every cost row of one company's material, in date order (the cost cache's load when
    // a date has no plain form).
    "SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
    " WHERE c.codigo_empresa = ?1 AND c.codigo_material = ?2 ORDER BY c.data",
    // The cost rows of one company's material from the one in force before ?3 up to ?4
    // (excluded), in date order: the rows the days from ?3 to ?4 need.
    "SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
    " WHERE c.codigo_empresa = ?1 AND c.codigo_material = ?2 AND c.data < ?4"
    " AND c.data >= coalesce((SELECT max(v.data) FROM talvo_mat.custo_medio_diario v"
    " WHERE v.codigo_empresa = ?1 AND v.codigo_material = ?2 AND v.data < ?3), ?3)"
    " ORDER BY c.data",
    // The cost rows of one company's material dated from ?3 up to ?4 (excluded).
    "SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
    " WHERE c.codigo_empresa = ?1 AND c.codigo_material = ?2 AND c.data >= ?3 AND c.data < ?4"
    " ORDER BY c.data",
    "SELECT date(?1, '+1 day')",
    "SELECT coalesce((SELECT t.mensagem FROM talvo.traducao_erro t"
    " WHERE instr(?1, t.padrao) > 0 ORDER BY t.ordem LIMIT 1), ?1)",
    "INSERT INTO talvo_fis.inconsistencia_contabilizacao"
    " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
    " SELECT codigo_empresa, data, chave, especie, documento, descricao_erro"
    " FROM talvo_fis.inconsistencia_registro ORDER BY id_registro",
    "DELETE FROM talvo_fis.inconsistencia_registro",
    "INSERT INTO talvo_fis.inconsistencia_registro"
    " (id_registro, codigo_empresa, data, chave, especie, documento, descricao_erro)"
    " SELECT coalesce(max(id_registro), 0) + 1, ?1, date('now', 'localtime') || ' 00:00:00', ?2, ?3, ?4, ?5"
    " FROM talvo_fis.inconsistencia_registro",
};

// The daily cost rows of the (company, material) pairs that the cost routine has read,
// kept in date order so that a lookup is a binary search instead of a probe of the cost
// table's index (a report values about a million movement rows, one routine call each).
// Only the rows of the days asked for are read: a month around the first day asked, then
// a month more each time a day beyond them is asked, so that a report reads the cost rows
// of its period (and the one in force before it), not the whole history.
// The rows are only trusted while they cannot have changed: inside a read transaction on
// talvo_mat (the calling statement's; none of this connection's changes pending there),
// with the file's data version (moved by every commit, this connection's or another's) and
// the connection's change count as they were when the rows were read. Otherwise the
// routine reads the cost table itself, and a changed version clears the cache.
class CostCache {
public:
    struct Row {
        std::array<char, 23> text;   // the row's date-time text as stored (up to 'YYYY-MM-DD HH:MM:SS.SSS')
        std::uint8_t size;           // its length in bytes
        double custo;                // the row's cost (stored as a real number)
        std::string_view date() const { return std::string_view(text.data(), size); }
    };
    struct Rows {
        std::vector<Row> rows;
        // False when a row is not a date text and a real cost: SQLite compares and returns
        // other forms by its own rules, so the pair is looked up by the statement.
        bool plain = true;
        // The rows are those in force on the days whose next day lies from `from` to
        // `until` ('YYYY-MM-DD'): the one in force before `from`, then every row dated
        // before `until`. `every` when they are all the pair's rows.
        std::string from, until;
        bool every = false;
        bool covers(std::string_view nextDay) const { return every || (from <= nextDay && nextDay <= until); }
    };

    // True when the cached rows may be used now; clears them when the data may have changed.
    bool usable(sqlite3 *db)
    {
        if (sqlite3_txn_state(db, "talvo_mat") != SQLITE_TXN_READ) return false;
        unsigned version = 0;
        if (sqlite3_file_control(db, "talvo_mat", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return false;
        const sqlite3_int64 changes = sqlite3_total_changes64(db);
        if (version != m_version || changes != m_changes) {
            clear();
            m_version = version;
            m_changes = changes;
        }
        return true;
    }

    // The rows of a pair, nullptr when not read yet.
    const Rows *find(sqlite3_int64 empresa, sqlite3_int64 material) const
    {
        const auto it = m_rows.find(Key{empresa, material});
        return it == m_rows.end() ? nullptr : &it->second;
    }
    Rows &entry(sqlite3_int64 empresa, sqlite3_int64 material) { return m_rows[Key{empresa, material}]; }

private:
    struct Key {
        sqlite3_int64 empresa, material;
        bool operator==(const Key &o) const { return empresa == o.empresa && material == o.material; }
    };
    struct KeyHash {
        size_t operator()(const Key &k) const
        {
            return std::hash<sqlite3_int64>()(k.material * 1000003 + k.empresa);
        }
    };

    void clear() { m_rows.clear(); }

    std::unordered_map<Key, Rows, KeyHash> m_rows;
    unsigned m_version = 0;
    sqlite3_int64 m_changes = -1;
};

// The routines' statements of one connection. They are finalized when the connection
// starts closing (sqlite3_close refuses to close while statements exist), and prepared
// again if a routine runs after that.
class Routines {
public:
    explicit Routines(sqlite3 *db) : m_db(db) {}
    ~Routines() { finalizeAll(); }
    Routines(const Routines &) = delete;
    Routines &operator=(const Routines &) = delete;

    sqlite3 *db() const { return m_db; }

    // The statement, prepared on first use; nullptr when it cannot be prepared.
    sqlite3_stmt *statement(Sql id)
    {
        sqlite3_stmt *&stmt = m_stmts[id];
        if (!stmt && sqlite3_prepare_v3(m_db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        return stmt;
    }

    // Finalizes the statements still alive (someone may have finalized every statement
    // of the connection before closing it).
    void finalizeAll()
    {
        for (sqlite3_stmt *&stmt : m_stmts) {
            if (!stmt) continue;
            for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s)) {
                if (s == stmt) {
                    sqlite3_finalize(stmt);
                    break;
                }
            }
            stmt = nullptr;
        }
    }

    // Buffer for the day bound of the cost lookup (bound as static text).
    char nextDay[16] = {};
    CostCache costs;

private:
    sqlite3 *m_db;
    std::array<sqlite3_stmt *, SqlCount> m_stmts{};
};

int onConnectionEvent(unsigned mask, void *context, void *, void *)
{
    if (mask == SQLITE_TRACE_CLOSE) static_cast<Routines *>(context)->finalizeAll();
    return 0;
}

Routines &routines(sqlite3_context *ctx)
{
    return **static_cast<std::shared_ptr<Routines> *>(sqlite3_user_data(ctx));
}

// Resets a statement when the routine is done with it, so it holds no lock.
class Use {
public:
    Use(Routines &r, Sql id) : m_stmt(r.statement(id)) {}
    ~Use()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt *m_stmt;
};

void resultDbError(sqlite3_context *ctx, sqlite3 *db)
{
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_result_error_code(ctx, sqlite3_extended_errcode(db) == SQLITE_OK ? SQLITE_ERROR
                                                                             : sqlite3_extended_errcode(db));
}

// Runs a statement that returns one value (or none) and makes it the routine's result;
// no row gives NULL.
void resultOfQuery(sqlite3_context *ctx, const Use &q)
{
    Routines &r = routines(ctx);
    if (!q) return resultDbError(ctx, r.db());
    const int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(q.get(), 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    else
        resultDbError(ctx, r.db());
}

// Runs a statement that returns no rows; true when it succeeded (otherwise the error
// is the routine's result).
bool runCommand(sqlite3_context *ctx, const Use &q)
{
    Routines &r = routines(ctx);
    if (!q || sqlite3_step(q.get()) != SQLITE_DONE) {
        resultDbError(ctx, r.db());
        return false;
    }
    return true;
}

// --- Session routines ---------------------------------------------------------------------

void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    Use q(routines(ctx), GetEmpresa);
    resultOfQuery(ctx, q);
}

void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A company code is a number; a text that reads as one is taken as that number.
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        return sqlite3_result_error(ctx, "Código de empresa inválido: não é um número.", -1);
    Use q(routines(ctx), SetEmpresa);
    if (q) sqlite3_bind_value(q.get(), 1, argv[0]);
    if (runCommand(ctx, q)) sqlite3_result_null(ctx);
}

void sessionUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    Use q(routines(ctx), GetUsuario);
    resultOfQuery(ctx, q);
}

// The connection's session number (per-session tables keep it in session_id).
void sessao(sqlite3_context *ctx, int, sqlite3_value **)
{
    Use q(routines(ctx), GetSessao);
    resultOfQuery(ctx, q);
}

void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    for (const auto &p : nlsParameters()) {
        Use q(routines(ctx), SetNls);
        if (q) {
            sqlite3_bind_text(q.get(), 1, p.name.c_str(), int(p.name.size()), SQLITE_STATIC);
            sqlite3_bind_text(q.get(), 2, p.value.c_str(), int(p.value.size()), SQLITE_STATIC);
        }
        if (!runCommand(ctx, q)) return;
    }
    sqlite3_result_null(ctx);
}

// --- Lookups --------------------------------------------------------------------------------

void permissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Use q(routines(ctx), Permissao);
    if (q) sqlite3_bind_value(q.get(), 1, argv[0]);
    resultOfQuery(ctx, q);
}

void possuiFilhos(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Use q(routines(ctx), PossuiFilhos);
    if (q) sqlite3_bind_value(q.get(), 1, argv[0]);
    resultOfQuery(ctx, q);
}

bool isDigits(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int number(const unsigned char *s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// `n` decimal digits of `v` (0 <= v < 10^n), zero-padded.
void writeDigits(char *out, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// The day after the date of `text` as 'YYYY-MM-DD', for texts that begin with a date
// 'YYYY-MM-DD' (alone or followed by a time). False for anything else.
bool nextDayOfIsoText(const unsigned char *s, int n, char (&out)[16])
{
    if (n < 10 || (n > 10 && s[10] != ' ' && s[10] != 'T')) return false;
    if (!isDigits(s, 4) || s[4] != '-' || !isDigits(s + 5, 2) || s[7] != '-' || !isDigits(s + 8, 2)) return false;
    int y = number(s, 4), m = number(s + 5, 2), d = number(s + 8, 2);
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
    if (d < daysInMonth(y, m)) {
        ++d;
    } else if (m < 12) {
        ++m;
        d = 1;
    } else {
        ++y;
        m = 1;
        d = 1;
    }
    // Written by hand: the routine runs once per movement row, and snprintf cost more
    // than the rest of a cached lookup. The day after 9999-12-31 has a five-digit year.
    const int yearDigits = y > 9999 ? 5 : 4;
    char *o = out;
    writeDigits(o, y, yearDigits);
    o += yearDigits;
    *o++ = '-';
    writeDigits(o, m, 2);
    o += 2;
    *o++ = '-';
    writeDigits(o, d, 2);
    o[2] = '\0';
    return true;
}

// A day 'YYYY-MM-DD' moved by `months` (its day of the month kept: '2026-01-31' plus one
// is '2026-02-31', which orders as a bound between February's last day and 1 March does).
// False for any other text or a year outside 1000..9998.
bool shiftMonths(const std::string &day, int months, std::string &out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(day.data());
    if (day.size() != 10 || !isDigits(s, 4) || s[4] != '-' || !isDigits(s + 5, 2) || s[7] != '-') return false;
    int total = number(s, 4) * 12 + number(s + 5, 2) - 1 + months;
    const int y = total / 12, m = total % 12 + 1;
    if (y < 1000 || y > 9998) return false;
    out = day;
    writeDigits(out.data(), y, 4);
    writeDigits(out.data() + 5, m, 2);
    return true;
}

// Appends the rows of query `id` (date text, cost) to `rows`; false on a database error.
bool readCosts(Routines &r, Sql id, sqlite3_int64 empresa, sqlite3_int64 material, const std::string *from,
               const std::string *until, std::vector<CostCache::Row> &rows, bool &plain)
{
    Use q(r, id);
    if (!q) return false;
    sqlite3_bind_int64(q.get(), 1, empresa);
    sqlite3_bind_int64(q.get(), 2, material);
    if (from) sqlite3_bind_text(q.get(), 3, from->data(), int(from->size()), SQLITE_TRANSIENT);
    if (until) sqlite3_bind_text(q.get(), 4, until->data(), int(until->size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        CostCache::Row row{};
        const int bytes = sqlite3_column_bytes(q.get(), 0);
        if (sqlite3_column_type(q.get(), 0) != SQLITE_TEXT || sqlite3_column_type(q.get(), 1) != SQLITE_FLOAT ||
            bytes > int(row.text.size())) {
            plain = false;
            continue;
        }
        std::memcpy(row.text.data(), sqlite3_column_text(q.get(), 0), size_t(bytes));
        row.size = std::uint8_t(bytes);
        row.custo = sqlite3_column_double(q.get(), 1);
        rows.push_back(row);
    }
    return rc == SQLITE_DONE;
}

// Makes the cached rows of a company's material cover the day before `nextDay`: the
// first time a month from that day, then a month beyond a day outside them (earlier or
// later). False on a database error (the pair's rows are then dropped).
bool loadCosts(Routines &r, sqlite3_int64 empresa, sqlite3_int64 material, const std::string &nextDay,
               CostCache::Rows &rows)
{
    bool ok = true;
    std::string bound;
    if (rows.every) return true;
    if (rows.rows.empty() && rows.from.empty()) {
        if (shiftMonths(nextDay, 1, bound)) {
            ok = readCosts(r, CustosDesde, empresa, material, &nextDay, &bound, rows.rows, rows.plain);
            rows.from = nextDay;
            rows.until = bound;
        } else {
            ok = readCosts(r, CustosDoMaterial, empresa, material, nullptr, nullptr, rows.rows, rows.plain);
            rows.every = true;
        }
    } else if (nextDay > rows.until) {
        if (shiftMonths(nextDay, 1, bound)) {
            ok = readCosts(r, CustosAte, empresa, material, &rows.until, &bound, rows.rows, rows.plain);
            rows.until = bound;
        } else {
            rows = CostCache::Rows{};
            ok = readCosts(r, CustosDoMaterial, empresa, material, nullptr, nullptr, rows.rows, rows.plain);
            rows.every = true;
        }
    } else if (nextDay < rows.from) {
        std::vector<CostCache::Row> earlier;
        if (shiftMonths(nextDay, -1, bound)) {
            ok = readCosts(r, CustosDesde, empresa, material, &bound, &rows.from, earlier, rows.plain);
            // The row in force before the old start is among the earlier ones now.
            if (!rows.rows.empty() && rows.rows.front().date() < std::string_view(rows.from))
                rows.rows.erase(rows.rows.begin());
            earlier.insert(earlier.end(), rows.rows.begin(), rows.rows.end());
            rows.rows = std::move(earlier);
            rows.from = bound;
        } else {
            rows = CostCache::Rows{};
            ok = readCosts(r, CustosDoMaterial, empresa, material, nullptr, nullptr, rows.rows, rows.plain);
            rows.every = true;
        }
    }
    if (!ok) rows = CostCache::Rows{};
    return ok;
}

// Average unit cost of a material for a company on a date: the cost of the latest
// daily cost row on or before that day (a time of day counts as the day), 0 when there
// is none, NULL when an argument is NULL.
void custoMedio(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);

    Routines &r = routines(ctx);
    const bool isText = sqlite3_value_type(argv[1]) == SQLITE_TEXT;
    const unsigned char *text = isText ? sqlite3_value_text(argv[1]) : nullptr;
    if (!text || !nextDayOfIsoText(text, sqlite3_value_bytes(argv[1]), r.nextDay)) {
        // Any other form SQLite's date functions read (a Julian day number, 'now', ...).
        Use day(r, NextDay);
        if (!day) return resultDbError(ctx, r.db());
        sqlite3_bind_value(day.get(), 1, argv[1]);
        if (sqlite3_step(day.get()) != SQLITE_ROW || sqlite3_column_type(day.get(), 0) != SQLITE_TEXT)
            return sqlite3_result_error(ctx, "Data inválida para o custo médio.", -1);
        std::snprintf(r.nextDay, sizeof r.nextDay, "%s", sqlite3_column_text(day.get(), 0));
    }

    // Whole-number company and material codes are looked up in the cost cache.
    const CostCache::Rows *cached = nullptr;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[2]) == SQLITE_INTEGER &&
        r.costs.usable(r.db())) {
        const sqlite3_int64 material = sqlite3_value_int64(argv[0]), empresa = sqlite3_value_int64(argv[2]);
        cached = r.costs.find(empresa, material);
        if (!cached || !cached->covers(r.nextDay)) {
            CostCache::Rows &rows = r.costs.entry(empresa, material);
            if (!loadCosts(r, empresa, material, std::string(r.nextDay), rows)) return resultDbError(ctx, r.db());
            cached = &rows;
        }
    }
    if (cached && cached->plain) {
        // The latest row dated before the next day (the rows are in the order of their text).
        const std::string_view bound(r.nextDay);
        const auto after = std::lower_bound(cached->rows.begin(), cached->rows.end(), bound,
                                            [](const CostCache::Row &row, std::string_view b) { return row.date() < b; });
        if (after == cached->rows.begin()) return sqlite3_result_int(ctx, 0);
        return sqlite3_result_double(ctx, std::prev(after)->custo);
    }

    Use q(r, CustoMedio);
    if (!q) return resultDbError(ctx, r.db());
    sqlite3_bind_value(q.get(), 1, argv[2]);
    sqlite3_bind_value(q.get(), 2, argv[0]);
    sqlite3_bind_text(q.get(), 3, r.nextDay, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(q.get(), 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_int(ctx, 0);
    else
        resultDbError(ctx, r.db());
}

// --- Messages and accounting ----------------------------------------------------------------

void mensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Use q(routines(ctx), MensagemErro);
    if (q) sqlite3_bind_value(q.get(), 1, argv[0]);
    resultOfQuery(ctx, q);
}

void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    Use q(routines(ctx), GravaInconsistencia);
    if (runCommand(ctx, q)) sqlite3_result_null(ctx);
}

void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    Use q(routines(ctx), ZeraInconsistencia);
    if (runCommand(ctx, q)) sqlite3_result_null(ctx);
}

// An on-line posting of a document that fails: the package records the inconsistency
// (company, key, kind, document, description) and the posting ends with the
// CTB_ONLINE error. The record is written by its own statement, so it stays when the
// calling statement fails: committed at once in autocommit mode, kept in the open
// transaction otherwise.
void contabilizaDocumento(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Use q(routines(ctx), RegistraInconsistencia);
    if (q)
        for (int i = 0; i < 5; ++i) sqlite3_bind_value(q.get(), i + 1, argv[i]);
    if (!runCommand(ctx, q)) return;
    const unsigned char *description = sqlite3_value_text(argv[4]);
    const std::string message =
        std::string(kCtbOnlineMessage) + (description ? reinterpret_cast<const char *>(description) : "");
    sqlite3_result_error(ctx, message.c_str(), int(message.size()));
}

struct RoutineDef {
    const char *dottedName;
    int arguments;
    void (*function)(sqlite3_context *, int, sqlite3_value **);
    // Usable in the database's views and triggers even where the schema is not trusted.
    bool innocuous = false;
};

const RoutineDef kRoutines[] = {
    {"talvo.pkg_talvo.set_empresa", 1, setEmpresa},
    {"talvo.pkg_talvo.get_empresa", 0, getEmpresa},
    {"talvo.set_nls_parameters", 0, setNlsParameters},
    {"talvo.permissao_empresa", 1, permissaoEmpresa},
    {"talvo_fis.pkg_conta_contabil.possui_filhos", 1, possuiFilhos},
    {"talvo_mat.custo_medio", 3, custoMedio},
    {"talvo.pkg_erro.mensagem_erro", 1, mensagemErro},
    {"talvo_fis.pkg_inconsistencia_contabil.grava_inconsistencia", 0, gravaInconsistencia},
    {"talvo_fis.pkg_inconsistencia_contabil.zera_inconsistencia", 0, zeraInconsistencia},
    {"talvo_fis.pkg_contabilizacao.contabiliza_documento", 5, contabilizaDocumento},
    {"talvo_user", 0, sessionUser},
    {"talvo_sessao", 0, sessao, true},
};

void releaseRoutines(void *p) { delete static_cast<std::shared_ptr<Routines> *>(p); }

} // namespace

bool createSessionState(sqlite3 *db, const std::string &user, std::string *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, kCreateState, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) *error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, "UPDATE temp.sessao_erp SET usuario = ?1", -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(stmt, 1, user.c_str(), int(user.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    if (!ok && error) *error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return ok;
}

bool registerRoutines(sqlite3 *db, std::string *error)
{
    // One set of cached statements per connection, shared by every routine; it goes
    // when the last routine is unregistered (the connection closed or the routines
    // registered again).
    auto shared = std::make_shared<Routines>(db);
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onConnectionEvent, shared.get());
    for (const auto &def : kRoutines) {
        auto *handle = new std::shared_ptr<Routines>(shared);
        const std::string name = routineName(def.dottedName);
        const int flags = SQLITE_UTF8 | (def.innocuous ? SQLITE_INNOCUOUS : 0);
        if (sqlite3_create_function_v2(db, name.c_str(), def.arguments, flags, handle, def.function, nullptr,
                                       nullptr, releaseRoutines) != SQLITE_OK) {
            // sqlite3_create_function_v2 has already released `handle`. All or nothing:
            // take back the routines registered so far and the close hook.
            if (error) *error = "Não foi possível registrar a rotina " + name + ": " + sqlite3_errmsg(db);
            for (const auto &registered : kRoutines)
                sqlite3_create_function_v2(db, routineName(registered.dottedName).c_str(), registered.arguments,
                                           SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
            return false;
        }
    }
    return registerRoleRoutines(db, error);
}

} // namespace erpdb::sqlite
