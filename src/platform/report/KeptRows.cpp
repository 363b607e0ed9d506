/*
 * Stores rows in memory until a cell limit would be passed, then writes them to one temporary
 * file, so the rows in memory come before those in the file and a replay reads memory first.
 * KeptRowsSource fills the store while the first pass fetches, and from the second start() on
 * serves rows from it. Adding has to end before rewind(), since writing and reading share one file
 * position; start() therefore drains the query before it rewinds.
 */
#include "KeptRows.h"

#include "io/DiskSpace.h"

#include "Error.h"

#include <QDir>
#include <QTemporaryFile>

#include <cstdio>

namespace report {

namespace {

QDataStream &operator<<(QDataStream &out, const db::Value &v)
{
    // The type goes first because readValue() needs it to know what follows; a null is this one
    // byte alone.
    out << quint8(v.type());
    switch (v.type()) {
    case db::FieldType::Null: break;
    case db::FieldType::Integer: out << qint64(v.toInt()); break;
    case db::FieldType::Float: out << v.toDouble(); break;
    case db::FieldType::DateTime: out << v.toDateTime(); break;
    case db::FieldType::Text: out << v.toText(); break;
    case db::FieldType::Bytes: out << v.toBytes(); break;
    }
    return out;
}

db::Value readValue(QDataStream &in)
{
    quint8 type = 0;
    in >> type;
    switch (db::FieldType(type)) {
    case db::FieldType::Null: return {};
    case db::FieldType::Integer: {
        qint64 n = 0;
        in >> n;
        return db::Value(n);
    }
    case db::FieldType::Float: {
        double d = 0;
        in >> d;
        return db::Value(d);
    }
    case db::FieldType::DateTime: {
        QDateTime t;
        in >> t;
        return db::Value(t);
    }
    case db::FieldType::Text: {
        QString s;
        in >> s;
        return db::Value(s);
    }
    case db::FieldType::Bytes: {
        QByteArray b;
        in >> b;
        return db::Value(b);
    }
    }
    return {};
}

} // namespace

KeptRows::KeptRows(qint64 memoryCells) : m_memoryCells(memoryCells) {}

// Defaulted here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
KeptRows::~KeptRows() = default;

void KeptRows::check(const QDataStream &stream, const char *what) const
{
    if (stream.status() == QDataStream::Ok)
        return;
    const QString message = QStringLiteral("Não foi possível %1 as linhas do relatório no arquivo temporário (%2): %3")
                                .arg(QString::fromUtf8(what), QDir::tempPath(),
                                     m_file ? m_file->errorString() : QStringLiteral("arquivo ausente"));
    if (stream.status() == QDataStream::WriteFailed)
        writeFailed(message);
    throw Error(message);
}

void KeptRows::writeFailed(const QString &message)
{
    // A short write into a full file system has no reason of its own ("Unknown error").
    if (io::isDiskFull(QDir::tempPath()))
        throw Error(io::diskFullLead(QDir::tempPath(), QStringLiteral("guardar as linhas do relatório (a pasta "
                                                                     "temporária, TMPDIR)")) +
                    QLatin1Char('\n') + message);
    throw Error(message);
}

void KeptRows::add(const std::vector<db::Value> &row)
{
    ++m_rows;
    // With a limit of 10 cells, two rows of 4 stay in memory and a third goes to the file, as 12
    // exceeds 10. Once the file exists even a one-cell row follows it there, which keeps the
    // order.
    if (m_file || m_cells + qint64(row.size()) > m_memoryCells) {
        spill(row);
        return;
    }
    m_cells += qint64(row.size());
    m_memory.push_back(row);
}

void KeptRows::spill(const std::vector<db::Value> &row)
{
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/auditoria-linhas.XXXXXX"));
        if (!m_file->open())
            throw Error(QStringLiteral("Não foi possível criar o arquivo temporário das linhas do relatório em %1: %2")
                            .arg(QDir::tempPath(), m_file->errorString()));
#ifdef Q_OS_UNIX
        // Gone from the folder at once: the open file lives as long as the run.
        std::remove(QFile::encodeName(m_file->fileName()).constData());
        // The name is already free, so the destructor must not delete whatever file may have taken
        // it since.
        m_file->setAutoRemove(false);
#endif
        m_out.setDevice(m_file.get());
        m_out.setVersion(QDataStream::Qt_6_0);
    }
    m_out << quint32(row.size());
    for (const db::Value &v : row)
        m_out << v;
    // A stream keeps its first error, so one check covers the whole row.
    check(m_out, "guardar");
}

void KeptRows::rewind()
{
    m_nextInMemory = 0;
    m_readFromFile = 0;
    m_reading = true;
    if (m_file) {
        // Buffered rows may reach the disk only at the flush, so a full disk can show up here
        // rather than in spill().
        if (!m_file->flush() || !m_file->seek(0))
            writeFailed(QStringLiteral("Não foi possível guardar as linhas do relatório no arquivo temporário (%1): %2")
                            .arg(QDir::tempPath(), m_file->errorString()));
        m_in.setDevice(m_file.get());
        m_in.setVersion(QDataStream::Qt_6_0);
        m_in.resetStatus();
    }
}

bool KeptRows::read(std::vector<db::Value> &row)
{
    if (m_nextInMemory < m_memory.size()) {
        row = m_memory[m_nextInMemory++];
        return true;
    }
    // The file's share is counted, not probed: of 5 rows with 2 in memory, 3 are read from the
    // file and then the pass ends.
    if (!m_file || m_readFromFile >= m_rows - qint64(m_memory.size()))
        return false;
    quint32 count = 0;
    m_in >> count;
    row.resize(count);
    for (quint32 i = 0; i < count; ++i)
        row[i] = readValue(m_in);
    check(m_in, "ler");
    ++m_readFromFile;
    return true;
}

KeptRowsCursor::KeptRowsCursor(KeptRows &rows, std::vector<db::ColumnInfo> columns)
    : m_rows(rows), m_columns(std::move(columns))
{
    // The reading position belongs to the rows, not the cursor, so a new cursor restarts any other
    // one on the same rows.
    m_rows.rewind();
}

KeptRowsSource::KeptRowsSource(db::Query &query, qint64 memoryCells) : m_query(query), m_kept(memoryCells) {}

QStringList KeptRowsSource::start()
{
    if (m_queryRuns == 0) {
        m_columns = m_query.start();
        ++m_queryRuns;
        return m_columns;
    }
    // What the first pass left unread joins the kept rows before they are replayed.
    if (!m_replaying && !m_readAll) {
        std::vector<db::Value> row;
        while (m_query.fetch(row))
            m_kept.add(row);
        m_readAll = true;
    }
    m_replaying = true;
    m_kept.rewind();
    return m_columns;
}

bool KeptRowsSource::fetch(std::vector<db::Value> &row)
{
    if (m_replaying)
        return m_kept.read(row);
    if (!m_query.fetch(row)) {
        m_readAll = true;
        return false;
    }
    m_kept.add(row);
    return true;
}

} // namespace report
