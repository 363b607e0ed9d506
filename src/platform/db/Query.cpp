/*
 * Runs SQL text with named parameters through a database connection and lets callers walk the
 * resulting rows. Statement text is parsed into parameters as it changes. open() binds them,
 * executes and passes the cursor to adopt(), which openRows() also uses for rows read earlier.
 * adopt() either caches the whole result in m_rows or, in forward-only mode, keeps the cursor and
 * one row in m_current. Navigation then moves m_row and the eof/bof flags, and fields read through
 * currentValue(). Changing the text or alias closes the query first, and close() drops the rows,
 * fields and cursor.
 */
#include "Query.h"
#include "Figure.h"
#include "Database.h"
#include "Error.h"
#include "SqlParams.h"
#include <QRegularExpression>

namespace db {

namespace {

Error forwardOnlyError()
{
    return Error(QStringLiteral("Operação não permitida numa consulta unidirecional"));
}

// Equality for locate: numbers compare by value whatever their kind (an integer
// column of one engine is a numeric one on another); everything else exactly.
bool sameValue(const Value &a, const Value &b)
{
    // Two integers are compared as integers because a double cannot hold every 64-bit value:
    // 9007199254740993 and 9007199254740992 would become equal. Mixed kinds go through double, so
    // integer 5 matches 5.0.
    const auto isNumber = [](FieldType t) { return t == FieldType::Integer || t == FieldType::Float; };
    if (isNumber(a.type()) && isNumber(b.type())) {
        if (a.type() == FieldType::Integer && b.type() == FieldType::Integer)
            return a.toInt() == b.toInt();
        return a.toDouble() == b.toDouble();
    }
    return a == b;
}

} // namespace

const Value &Field::value() const
{
    return m_query->currentValue(m_index);
}

void Field::setValue(const Value &v)
{
    m_query->setCurrentValue(m_index, v);
}

Query::Query(const QString &databaseName) : m_databaseName(databaseName) {}

Query::~Query()
{
    // Unregisters from the database, which would otherwise keep a pointer to a destroyed query.
    close();
}

void Query::setDatabaseName(const QString &alias)
{
    close();
    m_databaseName = alias;
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    reparseParams();
}

void Query::setSql(const QString &text)
{
    // The two-character break comes first so that it counts as one: "a\r\nb" gives two lines, not
    // three with an empty one between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    setSql(text.split(lineBreak));
}

void Query::addLine(const QString &line)
{
    close();
    m_sql.append(line);
    reparseParams();
}

void Query::clearSql()
{
    setSql(QStringList());
}

QString Query::sqlText() const
{
    return m_sql.join(QLatin1Char('\n'));
}

void Query::reparseParams()
{
    // The new list is built aside because findParam() still searches the old m_params for values
    // to carry over. The final move invalidates earlier Param pointers and references, even for
    // names that remain.
    std::vector<Param> params;
    for (const QString &name : parameterNames(sqlText())) {
        params.emplace_back(name);
        if (const Param *old = findParam(name))
            params.back().setValue(old->value());
    }
    m_params = std::move(params);
}

Param *Query::findParam(const QString &name)
{
    for (Param &p : m_params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw Error(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

void Query::setForwardOnly(bool on)
{
    if (m_active)
        throw Error(QStringLiteral("Não é possível mudar o modo unidirecional de uma consulta aberta"));
    m_forwardOnly = on;
}

void Query::setRoundedFigures(bool on)
{
    if (m_active)
        throw Error(QStringLiteral("Não é possível mudar o arredondamento de uma consulta aberta"));
    m_roundedFigures = on;
}

namespace {

// The rows of a statement with every floating-point value rounded as a figure.
class RoundedFigures : public Cursor {
public:
    // Wraps another cursor and owns it. Integers, texts and nulls pass through unchanged; only
    // Float values are replaced, in the caller's row.
    explicit RoundedFigures(std::unique_ptr<Cursor> rows) : m_rows(std::move(rows)) {}
    const std::vector<ColumnInfo> &columns() const override { return m_rows->columns(); }
    bool fetch(std::vector<Value> &row) override
    {
        if (!m_rows->fetch(row)) return false;
        for (Value &v : row)
            if (v.type() == FieldType::Float) v = Value(roundedFigure(v.toDouble()));
        return true;
    }

private:
    std::unique_ptr<Cursor> m_rows;
};

} // namespace

std::vector<Value> Query::boundValues(const QStringList &names) const
{
    // Gives one value per entry of names, in that order, as the parsed statement's placeholders
    // expect. A name without a parameter gets a default Value. The const_cast only reaches the
    // non-const findParam(); nothing is modified.
    std::vector<Value> values;
    values.reserve(names.size());
    for (const QString &name : names) {
        const Param *p = const_cast<Query *>(this)->findParam(name);
        values.push_back(p ? p->value() : Value());
    }
    return values;
}

void Query::open()
{
    // Opening an open query does nothing, so new parameter values take effect only after close()
    // and another open().
    if (m_active)
        return;
    Database &database = Database::byAlias(m_databaseName);
    Connection &connection = database.connection();
    const ParsedStatement statement = parseParameters(sqlText(), connection.placeholderStyle());
    std::unique_ptr<Cursor> rows = connection.execute(statement.text, boundValues(statement.names), m_forwardOnly);
    // Wrapped before adopt(), so the row check sees the rounded values too.
    if (m_roundedFigures) rows = std::make_unique<RoundedFigures>(std::move(rows));
    adopt(std::move(rows), database, true);
}

void Query::openRows(std::unique_ptr<Cursor> rows)
{
    close();
    // The mode is set after close() and outlives the next one: a later open() also streams until
    // setForwardOnly(false). Rounding is not applied to these rows.
    m_forwardOnly = true;
    adopt(std::move(rows), Database::byAlias(m_databaseName), false);
}

void Query::adopt(std::unique_ptr<Cursor> cursor, Database &database, bool fromStatement)
{
    if (cursor->columns().empty())
        throw Error(QStringLiteral("A instrução não retorna um conjunto de registros; use a execução em vez da abertura"));

    // Everything is gathered in locals and moved into the members only after the reads and checks
    // succeed. If a fetch or the row check throws, the query stays closed and unregistered.
    std::vector<Field> fields;
    // Refers into the cursor, so it must not be used after cursor.reset() below. The fields are
    // given their column info before that.
    const std::vector<ColumnInfo> &columns = cursor->columns();
    for (int i = 0; i < int(columns.size()); ++i)
        fields.emplace_back(this, i, columns[i]);

    const RowCheck *check = fromStatement && m_rowCheck ? &m_rowCheck : nullptr;
    std::vector<std::vector<Value>> rows;
    std::vector<Value> current;
    int fetched = 0;
    if (m_forwardOnly) {
        // One row is read ahead so that eof() and isEmpty() are right immediately after opening.
        if (cursor->fetch(current)) {
            if (check)
                (*check)(columns, current);
            fetched = 1;
        } else {
            cursor.reset();
        }
    } else {
        std::vector<Value> row;
        while (cursor->fetch(row)) {
            if (check)
                (*check)(columns, row);
            rows.push_back(std::move(row));
        }
        cursor.reset();
        fetched = int(rows.size());
    }

    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_current = std::move(current);
    m_cursor = std::move(cursor);
    m_checking = check != nullptr;
    m_fetched = fetched;
    m_row = fetched > 0 ? 0 : -1;
    m_bof = true;
    m_eof = fetched == 0;
    m_active = true;
    m_database = &database;
    database.registerQuery(this);
}

std::vector<ColumnInfo> Query::columns() const
{
    std::vector<ColumnInfo> info;
    info.reserve(m_fields.size());
    for (const Field &f : m_fields)
        info.push_back({f.name(), f.type()});
    return info;
}

qint64 Query::execSQL()
{
    close();
    Connection &connection = Database::byAlias(m_databaseName).connection();
    const ParsedStatement statement = parseParameters(sqlText(), connection.placeholderStyle());
    return connection.executeCommand(statement.text, boundValues(statement.names));
}

void Query::close()
{
    // Uses the database stored by adopt(), not the alias. Closing a query that is already closed
    // is harmless, as m_database is then null.
    if (m_database)
        m_database->unregisterQuery(this);
    m_database = nullptr;
    m_cursor.reset();
    m_checking = false;
    m_rows.clear();
    m_current.clear();
    m_fields.clear();
    m_active = false;
    m_eof = true;
    m_bof = true;
    m_row = -1;
    m_fetched = 0;
}

void Query::requireActive(const char *what) const
{
    if (!m_active)
        throw Error(QStringLiteral("Operação '%1' não permitida: a consulta está fechada").arg(QLatin1String(what)));
}

bool Query::isEmpty() const
{
    return !m_active || m_fetched == 0;
}

void Query::first()
{
    requireActive("first");
    // Streamed rows cannot be read again, so first() works only while row 0 is still the current
    // one.
    if (m_forwardOnly && m_row > 0)
        throw forwardOnlyError();
    m_row = m_fetched > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_fetched == 0;
}

void Query::next()
{
    requireActive("next");
    if (m_eof)
        return;
    if (m_forwardOnly) {
        loadCurrent();
        return;
    }
    if (m_row + 1 < int(m_rows.size())) {
        ++m_row;
        m_bof = false;
    } else {
        // m_row stays on the last row, so fields remain readable at the end. With 3 rows, the
        // third next() leaves m_row at 2 and sets m_eof.
        m_eof = true;
    }
}

// Forward-only: reads the next row from the cursor into the current row.
void Query::loadCurrent()
{
    std::vector<Value> row;
    if (m_cursor && m_cursor->fetch(row)) {
        // Checked before m_current is replaced: if the check throws, the previous row and its
        // position remain.
        if (m_checking)
            m_rowCheck(m_cursor->columns(), row);
        m_current = std::move(row);
        ++m_row;
        ++m_fetched;
        m_bof = false;
    } else {
        m_eof = true;
        m_cursor.reset();   // frees the statement (or server cursor) as soon as it is read to the end
    }
}

void Query::prior()
{
    requireActive("prior");
    if (m_forwardOnly)
        throw forwardOnlyError();
    if (m_row > 0) {
        --m_row;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireActive("last");
    if (m_forwardOnly)
        throw forwardOnlyError();
    m_row = int(m_rows.size()) - 1;
    m_bof = m_rows.empty();
    // Sets eof at once, although the last row is current, so a following next() does nothing while
    // prior() goes to the row before it.
    m_eof = true;
}

void Query::moveTo(int row)
{
    requireActive("moveTo");
    if (m_forwardOnly)
        throw forwardOnlyError();
    // Rows count from 0 here but from 1 in the message: moveTo(5) on 5 rows reports record 6 of 5.
    if (row < 0 || row >= int(m_rows.size()))
        throw Error(QStringLiteral("Registro %1 fora do intervalo (a consulta tem %2)").arg(row + 1).arg(m_rows.size()));
    m_row = row;
    m_bof = false;
    m_eof = false;
}

int Query::recordCount() const
{
    return m_active ? m_fetched : 0;
}

bool Query::locate(const QString &fieldName, const Value &v)
{
    requireActive("locate");
    if (m_forwardOnly)
        throw forwardOnlyError();
    // An unknown field throws before the search; a search without a match leaves the position and
    // flags as they were.
    const int column = fieldByName(fieldName).index();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (sameValue(m_rows[i][column], v)) {
            m_row = i;
            m_bof = false;
            m_eof = false;
            return true;
        }
    }
    return false;
}

Field *Query::findField(const QString &name)
{
    for (Field &f : m_fields) {
        if (f.name().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw Error(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

const Value &Query::currentValue(int column) const
{
    // Static because the function returns a reference. It stands in for a closed query, an empty
    // result or a column out of range.
    static const Value null;
    if (!m_active || m_row < 0)
        return null;
    const std::vector<Value> &row = m_forwardOnly ? m_current : m_rows[m_row];
    return column >= 0 && column < int(row.size()) ? row[column] : null;
}

void Query::setCurrentValue(int column, const Value &v)
{
    requireActive("setValue");
    if (m_row < 0)
        throw Error(QStringLiteral("Não há registro atual para alterar"));
    std::vector<Value> &row = m_forwardOnly ? m_current : m_rows[m_row];
    // Unlike reading, writing to a column out of range throws, through at(). In forward-only mode
    // the edit lasts until next() loads another row.
    row.at(column) = v;
}

} // namespace db
