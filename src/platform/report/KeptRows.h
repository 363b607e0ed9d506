#pragma once
// The rows a report run reads, kept for every later use of the same run: a report's
// second pass, printing from the preview, the fingerprint of a file. The statement then
// runs once per run, and every output of the run shows the rows of that one reading (one
// snapshot), even when rows are written meanwhile.
//
// Rows are held in memory up to a bound (counted in cells), then in a temporary file that
// is removed from its folder as soon as it is open, so that nothing is left behind even
// when the process is killed. A failed write (a full disk) throws report::Error.
#include "DataPipeline.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QDataStream>
#include <memory>

class QTemporaryFile;

namespace report {

class KeptRows {
public:
    // About 2 million cells (tens of thousands of rows) stay in memory.
    static constexpr qint64 kDefaultMemoryCells = 2'000'000;

    explicit KeptRows(qint64 memoryCells = kDefaultMemoryCells);
    ~KeptRows();
    KeptRows(const KeptRows &) = delete;
    KeptRows &operator=(const KeptRows &) = delete;

    void add(const std::vector<db::Value> &row);
    qint64 rows() const { return m_rows; }
    // Whether rows went to the temporary file.
    bool spilled() const { return bool(m_file); }

    // Reading, front to back, from the first row; rewind() starts again.
    void rewind();
    bool read(std::vector<db::Value> &row);

private:
    void spill(const std::vector<db::Value> &row);
    void check(const QDataStream &stream, const char *what) const;
    // Throws report::Error with `message`, led by "Disco cheio..." when the temporary
    // folder is full.
    [[noreturn]] static void writeFailed(const QString &message);

    qint64 m_memoryCells;
    qint64 m_cells = 0;
    qint64 m_rows = 0;
    std::vector<std::vector<db::Value>> m_memory;
    std::unique_ptr<QTemporaryFile> m_file;
    QDataStream m_out;
    QDataStream m_in;
    size_t m_nextInMemory = 0;
    qint64 m_readFromFile = 0;
    bool m_reading = false;
};

// The kept rows as the rows of a query (db::Query::openRows), from the first one; the
// rows must outlive the cursor.
class KeptRowsCursor : public db::Cursor {
public:
    KeptRowsCursor(KeptRows &rows, std::vector<db::ColumnInfo> columns);
    const std::vector<db::ColumnInfo> &columns() const override { return m_columns; }
    bool fetch(std::vector<db::Value> &row) override { return m_rows.read(row); }

private:
    KeptRows &m_rows;
    std::vector<db::ColumnInfo> m_columns;
};

// Rows of a db::Query read once: the first start() runs the query (or takes it at its
// first row) and keeps every row it hands out; every later start() replays the kept rows
// (reading whatever the first pass left unread first). The query is not run again.
class KeptRowsSource : public RowSource {
public:
    explicit KeptRowsSource(db::Query &query, qint64 memoryCells = KeptRows::kDefaultMemoryCells);
    QStringList start() override;
    bool fetch(std::vector<db::Value> &row) override;
    db::Query *query() override { return m_query.query(); }
    // How often the query was run for these rows (1 once read).
    int queryRuns() const { return m_queryRuns; }
    const KeptRows &kept() const { return m_kept; }

private:
    QuerySource m_query;
    KeptRows m_kept;
    QStringList m_columns;
    bool m_readAll = false;     // every row of the query is kept
    bool m_replaying = false;
    int m_queryRuns = 0;
};

} // namespace report
