#pragma once
#include "platform/db/Value.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace report {

// Rows for a pipeline, read strictly front to back.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Positions before the first row (re-running the data's statement when it cannot
    // go back) and returns the column names.
    virtual QStringList start() = 0;
    // The next row into `row` (which may hold an earlier row: every value is set); false
    // at the end.
    virtual bool fetch(std::vector<db::Value> &row) = 0;
    // The query the rows come from; nullptr for other sources.
    virtual db::Query *query() { return nullptr; }
};

// Rows of a db::Query. The query is opened when closed; a query that has moved on is
// taken back to its first row, by re-running it when it is forward-only (it never
// goes backwards). After the report the query stays open, at its end.
class QuerySource : public RowSource {
public:
    explicit QuerySource(db::Query &query) : m_query(query) {}
    QStringList start() override;
    bool fetch(std::vector<db::Value> &row) override;
    db::Query *query() override { return &m_query; }

private:
    db::Query &m_query;
};

// Rows held in memory (reports over computed data).
class MemorySource : public RowSource {
public:
    MemorySource(const QStringList &columns, std::vector<std::vector<db::Value>> rows)
        : m_columns(columns), m_rows(std::move(rows)) {}
    QStringList start() override;
    bool fetch(std::vector<db::Value> &row) override;

private:
    QStringList m_columns;
    std::vector<std::vector<db::Value>> m_rows;
    size_t m_next = 0;
};

// The rows of a query read on a thread of their own, some batches ahead of the report that
// lays them out (the statement runs while the pages are made). start() positions the
// query as QuerySource does, on the calling thread, then the thread reads; a failure of
// the query is thrown by fetch(). While rows are read the query and its connection serve
// that thread alone: the caller runs no other statement on the connection until the last
// row is fetched or the source is destroyed.
class ReadAheadSource : public RowSource {
public:
    using Watch = std::function<void(const std::vector<db::Value> &)>;
    // `watch`, when given, sees every row of the first pass on the reading thread (as
    // WatchedSource does on the report's); what it keeps may be read once fetch() returned
    // false.
    explicit ReadAheadSource(db::Query &query, Watch watch = {});
    ~ReadAheadSource() override;
    QStringList start() override;
    bool fetch(std::vector<db::Value> &row) override;
    db::Query *query() override { return m_query.query(); }

private:
    struct Reader;
    void stop();

    QuerySource m_query;
    Watch m_watch;
    std::unique_ptr<Reader> m_reader;
};

// The rows of another source, each also handed to `watch` as it is read in the first pass
// (the fingerprint of the rows of a file, taken while its pages are written); later passes
// read the rows alone.
class WatchedSource : public RowSource {
public:
    using Watch = std::function<void(const std::vector<db::Value> &)>;
    WatchedSource(std::unique_ptr<RowSource> source, Watch watch)
        : m_source(std::move(source)), m_watch(std::move(watch)) {}
    QStringList start() override;
    bool fetch(std::vector<db::Value> &row) override;
    db::Query *query() override { return m_source->query(); }
    const RowSource &source() const { return *m_source; }

private:
    std::unique_ptr<RowSource> m_source;
    Watch m_watch;
    bool m_started = false;
};

// The report's view of its data: the current row, the row before it and the row after
// it (read ahead, so that a group's end is known while its last row is still current).
// Handlers read the current row here, not from the query, which is already ahead.
class DataPipeline {
public:
    explicit DataPipeline(const QString &name = QString());
    DataPipeline(const QString &name, db::Query &query);
    DataPipeline(const QString &name, std::unique_ptr<RowSource> source);

    const QString &name() const { return m_name; }
    void setSource(std::unique_ptr<RowSource> source);
    std::unique_ptr<RowSource> takeSource() { return std::move(m_source); }
    const RowSource *source() const { return m_source.get(); }
    void setQuery(db::Query &query);

    // Reads every row of the source once, front to back, before generation (which starts
    // the source again), e.g. for the fingerprint of the rows of a file.
    void readRows(const std::function<void(const std::vector<db::Value> &)> &row);
    // The query the rows come from; nullptr when they come from elsewhere.
    db::Query *query() const { return m_source ? m_source->query() : nullptr; }

    // Generation: start at the first row; step to the next one.
    void open();
    void next();
    bool eof() const { return !m_current; }
    bool hasNext() const { return m_next.has_value(); }
    bool hasPrevious() const { return m_previous.has_value(); }
    int recordNo() const { return m_recordNo; }   // 0-based index of the current row

    // Fields by name, case-insensitive. fieldIndex is -1 for an unknown name; the
    // others throw report::Error for it.
    const QStringList &fieldNames() const { return m_columns; }
    int fieldIndex(const QString &name) const;
    int requireField(const QString &name) const;
    // Values of the current, previous and next row; Null when there is no such row.
    const db::Value &value(const QString &field) const { return value(requireField(field)); }
    const db::Value &value(int index) const { return at(m_current, index); }
    const db::Value &previousValue(int index) const { return at(m_previous, index); }
    const db::Value &nextValue(int index) const { return at(m_next, index); }

private:
    using Row = std::optional<std::vector<db::Value>>;
    RowSource &requireSource() const;
    const db::Value &at(const Row &row, int index) const;
    Row fetch(Row spare = Row());   // reads into the storage of `spare`, if any

    QString m_name;
    std::unique_ptr<RowSource> m_source;
    QStringList m_columns;
    QHash<QString, int> m_index;   // lower-case name -> column
    // Names as callers spell them -> column: every element asks by name for every row,
    // and this spares lower-casing the name each time.
    mutable QHash<QString, int> m_spelledIndex;
    Row m_previous, m_current, m_next;
    int m_recordNo = -1;
};

} // namespace report
