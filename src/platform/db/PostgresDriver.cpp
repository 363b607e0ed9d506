#include "PostgresDriver.h"
#include "CancellableWork.h"
#include "Database.h"
#include "Error.h"
#include "LockWait.h"
#include <QElapsedTimer>
#include <libpq-fe.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <algorithm>
#include <memory>
#include <vector>
#include <atomic>
#include <charconv>
#include <string_view>

namespace db {

namespace {

// Type OIDs of the built-in types (pg_type.oid).
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// How long a connection of its own waits for a server that accepts and never answers.
constexpr int kConnectTimeoutSeconds = 10;
// Rows a streamed statement brings per round trip: 2000, or AUDITORIA_PG_FETCH_ROWS
// (1 to 100000) where a deployment wants smaller batches.
int fetchSize()
{
    static const int rows = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("AUDITORIA_PG_FETCH_ROWS", &ok);
        return ok && n >= 1 && n <= 100000 ? n : 2000;
    }();
    return rows;
}

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString trimmedText(const char *s)
{
    return QString::fromUtf8(s ? s : "").trimmed();
}

// The connection is gone (the server shut down or crashed, the network cut): libpq's
// English lines go under a Portuguese lead (Error::lostConnection; a connection of the
// host's is told apart by Database::reconnectIfLost). SQLSTATE class 08 (connection exception) and
// 57P01-57P03 (the server shutting down) say so even before libpq notices.
bool connectionLost(PGconn *conn, const QString &state)
{
    return PQstatus(conn) == CONNECTION_BAD || state.startsWith(QLatin1String("08")) ||
           state.startsWith(QLatin1String("57P0"));
}

Error connectionLostError(PGconn *conn, const QString &message, const QString &state)
{
    const QString library = trimmedText(PQerrorMessage(conn));
    return Error::lostConnection(
        library.contains(message) ? library : message + (library.isEmpty() ? QString() : u'\n' + library), false,
        state.isEmpty() ? QStringLiteral("08006") : state);
}

Error resultError(PGconn *conn, const PGresult *res)
{
    if (!res) {
        const QString message = trimmedText(PQerrorMessage(conn));
        return connectionLost(conn, {}) ? connectionLostError(conn, message, {}) : Error(message);
    }
    QString message = trimmedText(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
    if (message.isEmpty())
        message = trimmedText(PQresultErrorMessage(res));
    if (message.isEmpty())
        message = trimmedText(PQerrorMessage(conn));
    const QString state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    if (state == kLockTimeoutState)
        return lockTimeoutError(message);
    if (connectionLost(conn, state))
        return connectionLostError(conn, message, state);
    return Error(message, state);
}

// Asks the server to cancel the statement running on `conn` and gives it a few seconds to
// say so; a server that does not answer even then has stopped, and the connection is cut
// so that nothing waits on it any more. Returns whether the server answered.
bool stopStatement(PGconn *conn)
{
    constexpr int kCancelGraceMs = 5000;
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
    QElapsedTimer grace;
    grace.start();
    while (PQisBusy(conn) && grace.elapsed() < kCancelGraceMs) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (::poll(&p, 1, 250) < 0 && errno != EINTR) break;
        if (!PQconsumeInput(conn)) break;
    }
    const bool answered = !PQisBusy(conn);
    while (answered) {
        PGresult *r = PQgetResult(conn);
        if (!r) break;
        PQclear(r);
    }
    if (!answered) ::shutdown(PQsocket(conn), SHUT_RDWR);   // later statements fail at once
    return answered;
}

Error unansweredError(int boundMs)
{
    const QString seconds = QString::number(boundMs / 1000.0, 'f', boundMs % 1000 ? 1 : 0);
    return Error(QStringLiteral("O servidor PostgreSQL não respondeu em %1 s: ele parou ou a rede caiu. "
                                "Verifique o servidor e execute de novo.")
                     .arg(seconds),
                 QStringLiteral("57014"));
}

// Ends a wait that ran past the answer bound.
[[noreturn]] void giveUp(PGconn *conn, int boundMs)
{
    if (!stopStatement(conn))
        throw unansweredError(boundMs);
    const QString seconds = QString::number(boundMs / 1000.0, 'f', boundMs % 1000 ? 1 : 0);
    throw Error(QStringLiteral("A consulta não terminou em %1 s (limite de espera da resposta do "
                               "servidor) e foi cancelada.")
                    .arg(seconds),
                QStringLiteral("57014"));
}

// Stops the statement the user cancelled.
[[noreturn]] void cancelForUser(PGconn *conn)
{
    if (!stopStatement(conn))
        throw unansweredError(5000);
    throw Cancelled();
}

// The result of the statement just sent, as PQexec gives it (the last result, or the
// first failure), waiting on the socket so that a long wait can be told (noticeWaiting,
// once the lock wait check sees the statement waiting for a lock) and bounded
// (answerTimeout()). Inside a
// cancellable work the wait pauses for the program's events and stops the statement when
// the user cancels (CancellableWork.h).
// Null when `sent` is false (libpq could not send; PQerrorMessage says why).
PGresult *waitForResult(PGconn *conn, bool sent)
{
    if (!sent)
        return nullptr;
    QElapsedTimer since;
    since.start();
    const int bound = answerTimeout();
    bool told = false;
    qint64 nextCheck = 1000;
    while (PQisBusy(conn)) {
        const int untilPause = CancellableWork::msUntilPause();
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (::poll(&p, 1, untilPause < 0 ? 250 : std::clamp(untilPause, 1, 250)) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(conn))
            break;
        if (!PQisBusy(conn))
            break;
        if (CancellableWork::pause())
            cancelForUser(conn);
        if (bound > 0 && since.elapsed() >= bound)
            giveUp(conn, bound);
        if (!told && since.elapsed() >= nextCheck) {
            nextCheck = since.elapsed() + 1000;
            if (waitsForLock(PQbackendPID(conn))) {
                told = true;
                noticeWaiting();
            }
        }
    }
    PGresult *kept = nullptr;
    while (PGresult *r = PQgetResult(conn)) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept;
}

PGresult *exec(PGconn *conn, const QByteArray &sql)
{
    return waitForResult(conn, PQsendQuery(conn, sql.constData()) == 1);
}

// Runs `work`; a failure that left the connection gone (the server closed it, was stopped,
// or the network fell) becomes the lost-connection error, the server's text under it. A
// user's cancel stays what it is. Whose connection it is the layer above tells
// (Database::reconnectIfLost).
template <class Work>
auto lostAware(PGconn *conn, Work &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const Cancelled &) {
        throw;
    } catch (const Error &e) {
        if (e.connectionLost() || PQstatus(conn) != CONNECTION_BAD)
            throw;
        throw Error::lostConnection(e.message(), false);
    }
}

// Takes over `raw` and throws db::Error unless the statement succeeded.
Result checked(PGconn *conn, PGresult *raw)
{
    Result r(raw);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return r;
    throw resultError(conn, r.get());
}

// Statement parameters in libpq's form. Text goes untyped so that the server gives it
// the type its context asks for, as with a literal.
struct EncodedParams {
    std::vector<Oid> types;
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit EncodedParams(const std::vector<Value> &params)
    {
        const size_t n = params.size();
        types.assign(n, 0);
        data.resize(n);
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const Value &v = params[i];
            switch (v.type()) {
            case FieldType::Null:
                continue;
            case FieldType::Integer:
                types[i] = kInt8;
                data[i] = QByteArray::number(v.toInt());
                break;
            case FieldType::Float:
                types[i] = kFloat8;
                data[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case FieldType::DateTime:
                types[i] = kTimestamp;
                data[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                break;
            case FieldType::Text:
                data[i] = v.toText().toUtf8();
                break;
            case FieldType::Bytes:
                types[i] = kBytea;
                data[i] = v.toBytes();
                formats[i] = 1;
                break;
            }
            values[i] = data[i].constData();
            lengths[i] = int(data[i].size());
        }
    }

    PGresult *exec(PGconn *conn, const QByteArray &sql) const
    {
        return waitForResult(conn, PQsendQueryParams(conn, sql.constData(), int(values.size()), types.data(),
                                                     values.data(), lengths.data(), formats.data(), 0) == 1);
    }
};

enum class Kind { Integer, Bool, Float, Date, DateTz, Bytes, Text };

Kind kindOf(Oid type)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: return Kind::Integer;
    case kBool: return Kind::Bool;
    case kNumeric: case kFloat4: case kFloat8: return Kind::Float;
    case kDate: case kTimestamp: return Kind::Date;
    case kTimestampTz: return Kind::DateTz;
    case kBytea: return Kind::Bytes;
    default: return Kind::Text;
    }
}

FieldType fieldTypeOf(Kind k)
{
    switch (k) {
    case Kind::Integer: case Kind::Bool: return FieldType::Integer;
    case Kind::Float: return FieldType::Float;
    case Kind::Date: case Kind::DateTz: return FieldType::DateTime;
    case Kind::Bytes: return FieldType::Bytes;
    case Kind::Text: return FieldType::Text;
    }
    return FieldType::Text;
}

// One cell of a text-format result. A value that does not read as its column's type
// (a special value such as 'infinity') comes back as text.
Value cellValue(const PGresult *r, int row, int col, Kind kind)
{
    if (PQgetisnull(r, row, col))
        return Value();
    const char *p = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (kind) {
    case Kind::Integer: {
        qint64 v = 0;
        const auto [end, ec] = std::from_chars(p, p + len, v);
        if (ec == std::errc() && end == p + len)
            return Value(v);
        break;
    }
    case Kind::Bool:
        return Value(qint64(len > 0 && p[0] == 't' ? 1 : 0));
    case Kind::Float: {
        double v = 0;
        const auto [end, ec] = std::from_chars(p, p + len, v);
        if (ec == std::errc() && end == p + len)
            return Value(v);
        break;
    }
    case Kind::Date:
    case Kind::DateTz: {
        qsizetype size = len;
        if (kind == Kind::DateTz) {
            // The wall-clock time of the session's time zone; the offset is dropped.
            const std::string_view text(p, size_t(len));
            const size_t offset = text.find_last_of("+-");
            if (offset != std::string_view::npos && offset > 10)
                size = qsizetype(offset);
        }
        const QDateTime dt = parseCanonicalDateTime(p, size);
        if (dt.isValid())
            return Value(dt);
        break;
    }
    case Kind::Bytes: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &size);
        if (!bytes)
            throw Error(QStringLiteral("Sem memória para ler um campo binário"));
        const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return Value(out);
    }
    case Kind::Text:
        break;
    }
    return Value(QString::fromUtf8(p, len));
}

// Column names and kinds of a result.
struct Shape {
    std::vector<ColumnInfo> columns;
    std::vector<Kind> kinds;

    void read(const PGresult *r)
    {
        const int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            const Kind k = kindOf(PQftype(r, i));
            kinds.push_back(k);
            columns.push_back({QString::fromUtf8(PQfname(r, i)), fieldTypeOf(k)});
        }
    }

    void readRow(const PGresult *r, int row, std::vector<Value> &out) const
    {
        out.resize(kinds.size());
        for (int i = 0; i < int(kinds.size()); ++i)
            out[i] = cellValue(r, row, i, kinds[i]);
    }
};

// All rows of one result, already on the client.
class ResultCursor : public Cursor {
public:
    explicit ResultCursor(Result r) : m_result(std::move(r)) { m_shape.read(m_result.get()); }
    const std::vector<ColumnInfo> &columns() const override { return m_shape.columns; }
    bool fetch(std::vector<Value> &row) override
    {
        if (m_next >= PQntuples(m_result.get()))
            return false;
        m_shape.readRow(m_result.get(), m_next++, row);
        return true;
    }

private:
    Result m_result;
    Shape m_shape;
    int m_next = 0;
};

// A server-side cursor read in batches. Each FETCH is a complete round trip, so the
// connection runs other statements between batches; the cursor is held across
// transactions and closed when this object goes.
class ServerCursor : public Cursor {
public:
    ServerCursor(PGconn *conn, QByteArray name) : m_conn(conn), m_name(std::move(name)) {}
    ~ServerCursor() override
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            try {
                PQclear(exec(m_conn, "CLOSE " + m_name));   // fails harmlessly if the transaction is gone
            } catch (const Error &) {
                // the server stopped answering: the connection is cut already
            }
    }

    void fetchBatch()
    {
        m_batch = checked(m_conn, exec(m_conn, "FETCH " + QByteArray::number(fetchSize()) + " FROM " + m_name));
        if (m_shape.columns.empty() && m_shape.kinds.empty())
            m_shape.read(m_batch.get());
        m_next = 0;
        m_last = PQntuples(m_batch.get()) < fetchSize();
    }

    const std::vector<ColumnInfo> &columns() const override { return m_shape.columns; }
    bool fetch(std::vector<Value> &row) override
    {
        if (m_next >= PQntuples(m_batch.get())) {
            if (m_last)
                return false;
            lostAware(m_conn, [this] { fetchBatch(); });
            if (PQntuples(m_batch.get()) == 0)
                return false;
        }
        m_shape.readRow(m_batch.get(), m_next++, row);
        return true;
    }

private:
    PGconn *m_conn;
    QByteArray m_name;
    Result m_batch;
    Shape m_shape;
    int m_next = 0;
    bool m_last = false;
};

// The JIT compiler of PostgreSQL spends seconds compiling a long statement that runs once,
// more than it saves on the module's report statements (measured in
// docs/statement-performance.md). It is switched off for the planning of a statement only:
// set just before it and the connection's own value put back right after, so a host's
// connection keeps its setting. When the statement fails inside the host's transaction,
// that transaction is aborted and its rollback takes the change back with it.
class JitOffForStatement {
public:
    explicit JitOffForStatement(PGconn *conn) : m_conn(conn)
    {
        const Result r = checked(conn, exec(conn, "SELECT current_setting('jit'), set_config('jit', 'off', false)"));
        m_previous = QByteArray(PQgetvalue(r.get(), 0, 0));
    }
    ~JitOffForStatement()
    {
        const PGTransactionStatusType state = PQtransactionStatus(m_conn);
        if (m_previous == "off" || PQstatus(m_conn) != CONNECTION_OK ||
            (state != PQTRANS_IDLE && state != PQTRANS_INTRANS))
            return;   // nothing changed, or the aborted transaction's rollback restores it
        const char *values[] = {m_previous.constData()};
        try {
            PQclear(waitForResult(m_conn, PQsendQueryParams(m_conn, "SELECT set_config('jit', $1, false)", 1, nullptr,
                                                            values, nullptr, nullptr, 0) == 1));
        } catch (const Error &) {
            // the server stopped answering: the connection is cut already
        }
    }
    JitOffForStatement(const JitOffForStatement &) = delete;
    JitOffForStatement &operator=(const JitOffForStatement &) = delete;

private:
    PGconn *m_conn;
    QByteArray m_previous;
};

void ignoreNotice(void *, const char *) {}

class PostgresConnection : public Connection {
public:
    PostgresConnection(PGconn *conn, bool owns) : m_conn(conn), m_owns(owns) {}
    ~PostgresConnection() override
    {
        if (m_owns)
            PQfinish(m_conn);
    }

    QString driverName() const override { return QStringLiteral("POSTGRES"); }
    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::PostgresDollar; }
    void *nativeHandle() const override { return m_conn; }
    bool ownsHandle() const override { return m_owns; }

    std::unique_ptr<Cursor> execute(const QString &sql, const std::vector<Value> &params, bool streaming) override
    {
        return lostAware(m_conn, [&] { return run(sql, params, streaming); });
    }

    qint64 executeCommand(const QString &sql, const std::vector<Value> &params) override
    {
        return lostAware(m_conn, [&] { return runCommand(sql, params); });
    }

    void setLockTimeout(int milliseconds) override
    {
        executeCommand(QStringLiteral("SET lock_timeout = %1").arg(milliseconds), {});
    }

    bool lost() const override
    {
        if (PQstatus(m_conn) == CONNECTION_BAD)
            return true;
        // A server that closed an idle connection (stopped, restarted, the backend ended)
        // has left its farewell or the end of the stream on the socket: reading it tells.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE && PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
            return false;
        // The farewell comes first, the end of the stream after it: a few reads tell.
        for (int read = 0; read < 4 && PQstatus(m_conn) != CONNECTION_BAD; ++read) {
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (p.fd < 0)
                return true;
            if (::poll(&p, 1, 0) <= 0 || !PQconsumeInput(m_conn))
                break;
        }
        return PQstatus(m_conn) == CONNECTION_BAD;
    }

private:
    std::unique_ptr<Cursor> run(const QString &sql, const std::vector<Value> &params, bool streaming)
    {
        refuseWhileRunning();
        const EncodedParams encoded(params);
        if (!streaming) {
            const JitOffForStatement noJit(m_conn);
            return std::make_unique<ResultCursor>(checked(m_conn, encoded.exec(m_conn, sql.toUtf8())));
        }

        static std::atomic<quint64> counter{0};
        const QByteArray name = "auditoria_cursor_" + QByteArray::number(++counter);
        {
            // The plan is made (and with it the choice of compiling) when the cursor is declared.
            const JitOffForStatement noJit(m_conn);
            checked(m_conn, encoded.exec(m_conn, "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql.toUtf8()));
        }
        auto cursor = std::make_unique<ServerCursor>(m_conn, name);
        cursor->fetchBatch();   // gives the columns (and closes the cursor again on failure)
        return cursor;
    }

    qint64 runCommand(const QString &sql, const std::vector<Value> &params)
    {
        refuseWhileRunning();
        // Without parameters the text may hold several commands (a script).
        const QByteArray text = sql.toUtf8();
        const Result r = params.empty() ? checked(m_conn, exec(m_conn, text))
                                        : checked(m_conn, EncodedParams(params).exec(m_conn, text));
        return QByteArray(PQcmdTuples(r.get())).toLongLong();
    }

    // A statement of this connection is still running (an event handled while it waits).
    void refuseWhileRunning() const
    {
        if (PQtransactionStatus(m_conn) == PQTRANS_ACTIVE)
            throw connectionBusyError();
    }

    PGconn *m_conn;
    bool m_owns;
};

} // namespace

std::unique_ptr<Connection> openPostgres(const QStringList &params)
{
    // Later entries override earlier ones: a connect_timeout of the connection string (or
    // of PGCONNECT_TIMEOUT) wins over the bound on a server that accepts and never answers;
    // the user, password and encoding below win over the string's.
    std::vector<QByteArray> keys, values;
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back(QByteArray::number(kConnectTimeoutSeconds));
    }
    keys.push_back("dbname");
    values.push_back(paramValue(params, QStringLiteral("SERVER NAME")).toUtf8());
    const QString user = paramValue(params, QStringLiteral("USER NAME"));
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.toUtf8());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.toUtf8());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("fallback_application_name");
    values.push_back("auditoria");

    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 1);
    if (!conn)
        throw Error(QStringLiteral("Sem memória para abrir a conexão com o PostgreSQL"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = trimmedText(PQerrorMessage(conn));
        PQfinish(conn);
        throw Error(message);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    return std::make_unique<PostgresConnection>(conn, true);
}

std::unique_ptr<Connection> borrowPostgres(pg_conn *handle)
{
    if (!handle)
        throw Error(QStringLiteral("Conexão PostgreSQL nula: não há banco de dados para anexar"));
    if (PQstatus(handle) != CONNECTION_OK) {
        QString message = QStringLiteral("A conexão PostgreSQL não está aberta");
        const QString detail = trimmedText(PQerrorMessage(handle));
        if (!detail.isEmpty())
            message += QStringLiteral(": ") + detail;
        throw Error(message);
    }
    return std::make_unique<PostgresConnection>(handle, false);
}

} // namespace db
