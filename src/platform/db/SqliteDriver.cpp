#include "SqliteDriver.h"

#include <QDir>
#include <QFileInfo>
#include "CancellableWork.h"
#include "Error.h"
#include "LockWait.h"
#include "io/ReservedFiles.h"
#include <QElapsedTimer>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace db {

namespace {

Error sqliteError(sqlite3 *db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)   // the wait for another connection's lock ran out
        return lockTimeoutError(message);
    if (code == SQLITE_FULL || code == SQLITE_IOERR) {
        // The engine's own files (the sort's temporary files in TMPDIR above all) could
        // not be written: a full folder or the process's file size limit.
        const int error = sqlite3_system_errno(db);
        return Error(QStringLiteral("O banco de dados não conseguiu gravar seus arquivos de trabalho (pasta temporária "
                                    "\"%1\" cheia ou limite de tamanho de arquivo do processo): %2%3")
                         .arg(QDir::tempPath(), message,
                              error ? QStringLiteral(" (%1)").arg(qt_error_string(error)) : QString()));
    }
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        return Error(damagedFileLead() + QLatin1Char('\n') + message);
    return Error(message);
}

// A bounded wait for a lock another connection holds, with the wait notice after a second.
struct BusyWait {
    int timeoutMs = 0;
    QElapsedTimer since;
    bool told = false;

    static int handler(void *context, int count)
    {
        auto *w = static_cast<BusyWait *>(context);
        if (count == 0) {
            w->since.start();
            w->told = false;
        }
        const qint64 elapsed = w->since.elapsed();
        if (elapsed >= w->timeoutMs)
            return 0;
        if (!w->told && elapsed >= 1000) {
            w->told = true;
            noticeWaiting();
        }
        sqlite3_sleep(int(std::min<qint64>(count < 10 ? 5 : 50, w->timeoutMs - elapsed)));
        return 1;
    }
};

// The type of a column from its declared type, by the same substrings SQLite uses for
// column affinity, plus DATE/TIME for date-times; Null when nothing is declared.
FieldType declaredType(const char *decl)
{
    if (!decl || !*decl)
        return FieldType::Null;
    const QByteArray t = QByteArray(decl).toUpper();
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldType::Text;
    if (t.contains("BLOB"))
        return FieldType::Bytes;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM") || t.contains("DEC"))
        return FieldType::Float;
    if (t.contains("DATE") || t.contains("TIME"))
        return FieldType::DateTime;
    return FieldType::Null;
}

// The exact forms in which date-times are stored: "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd".
QDateTime storedDateTime(const char *text, int size)
{
    if (size != 19 && size != 10)
        return {};
    if (size == 19 && text[10] != ' ')
        return {};
    return parseCanonicalDateTime(text, size);
}

// One step of a statement on a connection: the connection counts as running a statement
// meanwhile, and inside a cancellable work the progress handler lets the program handle
// its events and stops the statement (interrupts it) when the user cancels.
class Step {
public:
    static constexpr int kOpcodesPerCheck = 1000;

    Step(sqlite3 *db, int &running) : m_db(db), m_running(running)
    {
        ++m_running;
        if (CancellableWork::active())
            sqlite3_progress_handler(m_db, kOpcodesPerCheck, &Step::progress, this);
        else
            m_db = nullptr;
    }
    ~Step()
    {
        --m_running;
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

    // When the step was interrupted for the user: resets `stmt` (it holds no read
    // transaction any more) and throws Cancelled.
    void throwIfCancelled(sqlite3_stmt *stmt) const
    {
        if (!m_cancelled)
            return;
        sqlite3_reset(stmt);
        throw Cancelled();
    }

private:
    static int progress(void *context)
    {
        auto *step = static_cast<Step *>(context);
        if (CancellableWork::pause())
            step->m_cancelled = true;
        return step->m_cancelled ? 1 : 0;   // non-zero interrupts the statement
    }

    sqlite3 *m_db;
    int &m_running;
    bool m_cancelled = false;
};

class SqliteCursor : public Cursor {
public:
    // Takes over `stmt` (null for a statement of only blanks or comments) and steps to
    // the first row, which decides the type of columns that declare none. `running`
    // counts the connection's statements that are stepping.
    SqliteCursor(sqlite3 *db, sqlite3_stmt *stmt, std::shared_ptr<int> running)
        : m_db(db), m_stmt(stmt), m_running(std::move(running))
    {
        if (!m_stmt) {
            m_done = true;
            return;
        }
        const int n = sqlite3_column_count(m_stmt);
        m_declared.reserve(n);
        for (int i = 0; i < n; ++i)
            m_declared.push_back(declaredType(sqlite3_column_decltype(m_stmt, i)));
        try {
            m_pending = step();
        } catch (...) {
            sqlite3_finalize(m_stmt);
            throw;
        }
        m_columns.reserve(n);
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            c.type = m_declared[i];
            if (c.type == FieldType::Null && m_pending)
                c.type = readValue(i).type();
            m_columns.push_back(c);
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }

    bool fetch(std::vector<Value> &row) override
    {
        if (m_pending) {
            m_pending = false;
        } else if (m_done || !step()) {
            return false;
        }
        row.resize(m_columns.size());
        for (int i = 0; i < int(m_columns.size()); ++i)
            row[i] = readValue(i);
        return true;
    }

private:
    bool step()
    {
        int rc;
        {
            const Step running(m_db, *m_running);
            rc = sqlite3_step(m_stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                m_done = true;
                running.throwIfCancelled(m_stmt);
            }
        }
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc == SQLITE_DONE)
            return false;
        throw sqliteError(m_db);
    }

    Value readValue(int i) const
    {
        const FieldType declared = m_declared[i];
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(m_stmt, i);
            const bool floatColumn = declared == FieldType::Float
                || (declared == FieldType::Null && i < int(m_columns.size()) && m_columns[i].type == FieldType::Float);
            return floatColumn ? Value(double(v)) : Value(v);
        }
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            const int size = sqlite3_column_bytes(m_stmt, i);
            QDateTime dt;
            if (declared == FieldType::DateTime)
                dt = parseCanonicalDateTime(p, size);
            else if (declared == FieldType::Null)
                dt = storedDateTime(p, size);
            return dt.isValid() ? Value(dt) : Value(QString::fromUtf8(p, size));
        }
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            return Value(QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
        }
        default:
            return Value();
        }
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    std::shared_ptr<int> m_running;
    std::vector<FieldType> m_declared;
    std::vector<ColumnInfo> m_columns;
    bool m_pending = false;   // the first row was stepped to but not yet handed out
    bool m_done = false;
};

void bindParams(sqlite3 *db, sqlite3_stmt *stmt, const std::vector<Value> &params)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count && i <= int(params.size()); ++i) {
        const Value &v = params[i - 1];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case FieldType::Null:
            rc = sqlite3_bind_null(stmt, i);
            break;
        case FieldType::Integer:
            rc = sqlite3_bind_int64(stmt, i, v.toInt());
            break;
        case FieldType::Float:
            rc = sqlite3_bind_double(stmt, i, v.toDouble());
            break;
        case FieldType::DateTime:
        case FieldType::Text: {
            const QByteArray text = v.toCanonicalText().toUtf8();
            rc = sqlite3_bind_text64(stmt, i, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        case FieldType::Bytes: {
            const QByteArray bytes = v.toBytes();
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                                 : sqlite3_bind_blob64(stmt, i, bytes.constData(), sqlite3_uint64(bytes.size()),
                                                       SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw sqliteError(db);
    }
}

// Owns a prepared statement until it is handed on.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt *release()
    {
        sqlite3_stmt *s = stmt;
        stmt = nullptr;
        return s;
    }
};

class SqliteConnection : public Connection {
public:
    SqliteConnection(sqlite3 *db, bool owns)
        : m_db(db), m_owns(owns), m_reservedFiles(io::addReservedFiles([db] { return databaseFiles(db); }))
    {
        m_file = mainFile(db);
        m_hasFile = !m_file.isEmpty() && ::stat(m_file.constData(), &m_opened) == 0;
    }
    ~SqliteConnection() override
    {
        io::removeReservedFiles(m_reservedFiles);
        if (m_busy)   // a handle that outlives us keeps the same bound, without our handler
            sqlite3_busy_timeout(m_db, m_busy->timeoutMs);
        if (m_owns)
            sqlite3_close_v2(m_db);
    }

    QString driverName() const override { return QStringLiteral("SQLITE"); }
    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::SqliteNumbered; }
    void *nativeHandle() const override { return m_db; }
    bool ownsHandle() const override { return m_owns; }

    std::unique_ptr<Cursor> execute(const QString &sql, const std::vector<Value> &params, bool) override
    {
        if (*m_running > 0)
            throw connectionBusyError();
        // Only the first statement runs; whatever follows it (a ";", blanks) is ignored.
        const QByteArray text = sql.toUtf8();
        Statement s;
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK)
            throw sqliteError(m_db);
        if (s.stmt)
            bindParams(m_db, s.stmt, params);
        return std::make_unique<SqliteCursor>(m_db, s.release(), m_running);
    }

    qint64 executeCommand(const QString &sql, const std::vector<Value> &params) override
    {
        if (*m_running > 0)
            throw connectionBusyError();
        // Runs every statement of the text in turn (a script), each with the parameters it names.
        const QByteArray text = sql.toUtf8();
        const char *p = text.constData();
        const char *end = p + text.size();
        qint64 affected = 0;
        while (p < end) {
            Statement s;
            const char *tail = nullptr;
            if (sqlite3_prepare_v2(m_db, p, int(end - p), &s.stmt, &tail) != SQLITE_OK)
                throw sqliteError(m_db);
            p = tail ? tail : end;
            if (!s.stmt)
                continue;
            bindParams(m_db, s.stmt, params);
            const sqlite3_int64 before = sqlite3_total_changes64(m_db);
            int rc;
            {
                const Step running(m_db, *m_running);
                while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE) {
                    running.throwIfCancelled(s.stmt);
                }
            }
            if (rc != SQLITE_DONE)
                throw sqliteError(m_db);
            if (sqlite3_total_changes64(m_db) != before)
                affected += sqlite3_changes64(m_db);
        }
        return affected;
    }

    void setLockTimeout(int milliseconds) override
    {
        if (!m_busy) m_busy = std::make_unique<BusyWait>();
        m_busy->timeoutMs = milliseconds;
        sqlite3_busy_handler(m_db, &BusyWait::handler, m_busy.get());
    }

    // The main file removed, or another file in its place (a database folder loaded
    // again): the connection reads what is no longer the database.
    bool lost() const override
    {
        if (!m_hasFile)
            return false;
        struct stat now {};
        return ::stat(m_file.constData(), &now) != 0 || now.st_dev != m_opened.st_dev || now.st_ino != m_opened.st_ino;
    }

private:
    static QByteArray mainFile(sqlite3 *db)
    {
        const char *file = sqlite3_db_filename(db, "main");
        return file ? QByteArray(file) : QByteArray();
    }

    // The files of the main database and of every attached one: no output may replace them.
    static QStringList databaseFiles(sqlite3 *db)
    {
        QStringList files;
        for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i)
            if (const char *file = sqlite3_db_filename(db, name); file && *file)
                files << QString::fromUtf8(file);
        // A database folder's script that attaches its schema files (attach.sql beside
        // main.db) is part of the database as well.
        if (!files.isEmpty())
            files << QFileInfo(files.first()).absoluteDir().filePath(QStringLiteral("attach.sql"));
        return files;
    }

    sqlite3 *m_db;
    bool m_owns;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);   // statements stepping now
    int m_reservedFiles;
    std::unique_ptr<BusyWait> m_busy;
    QByteArray m_file;          // the main database's file ("" in memory)
    struct stat m_opened {};    // that file when the connection was made
    bool m_hasFile = false;
};

} // namespace

bool isDamagedFileText(const QString &text)
{
    return text == QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)) || text == QLatin1String(sqlite3_errstr(SQLITE_NOTADB));
}

QString damagedFileLead()
{
    return QStringLiteral("O arquivo do banco de dados está danificado: o SQLite não consegue ler uma de suas páginas. "
                          "Restaure-o de uma cópia de segurança (\"PRAGMA integrity_check\" mostra o que se perdeu).");
}

std::unique_ptr<Connection> openSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    // One thread at a time uses a connection: no per-connection mutex (see erpdb::sqlite::open).
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(message);
    }
    sqlite3_busy_timeout(db, 5000);
    return std::make_unique<SqliteConnection>(db, true);
}

std::unique_ptr<Connection> borrowSqlite(sqlite3 *handle)
{
    if (!handle)
        throw Error(QStringLiteral("Conexão SQLite nula: não há banco de dados para anexar"));
    return std::make_unique<SqliteConnection>(handle, false);
}

} // namespace db
