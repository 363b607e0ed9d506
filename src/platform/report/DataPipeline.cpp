/*
 * Feeds a report its rows one at a time, keeping the previous, current and next row at hand. A
 * source is started, which yields the column names, and then fetched from until it answers false.
 * DataPipeline drives it through open() and next() and serves field values from the three rows it
 * holds. A query is read either directly or by a thread that fills batches and passes them over
 * under one mutex.
 */
#include "DataPipeline.h"
#include "Error.h"
#include "platform/db/Query.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace report {

QStringList QuerySource::start()
{
    if (!m_query.isActive()) {
        m_query.open();
    } else if (m_query.forwardOnly()) {
        // Just opened: on its first row, or without rows (running it again would only
        // read the same nothing a second time).
        const bool unread = m_query.recNo() == 0 || (m_query.recNo() < 0 && m_query.recordCount() == 0);
        if (!unread) {
            m_query.close();
            m_query.open();
        }
    } else {
        m_query.first();
    }
    QStringList names;
    for (int i = 0; i < m_query.fieldCount(); ++i)
        names << m_query.field(i).name();
    return names;
}

bool QuerySource::fetch(std::vector<db::Value> &row)
{
    if (m_query.eof())
        return false;
    const int count = m_query.fieldCount();
    row.resize(count);
    for (int i = 0; i < count; ++i)
        row[i] = m_query.field(i).value();
    // The values are copied before this step, so after a fetch the query already stands on the row
    // to be returned next.
    m_query.next();
    return true;
}

QStringList MemorySource::start()
{
    m_next = 0;
    return m_columns;
}

bool MemorySource::fetch(std::vector<db::Value> &row)
{
    if (m_next >= m_rows.size())
        return false;
    // Copied, not moved, so that another start() can deliver the same rows again.
    row = m_rows[m_next++];
    return true;
}

// Batches of rows handed from the reading thread to the report's.
struct ReadAheadSource::Reader {
    static constexpr size_t kBatchRows = 256;
    static constexpr size_t kBatches = 16;   // ahead at most: memory stays bounded

    using Batch = std::vector<std::vector<db::Value>>;
    // Guards ready, spare, finished, stop and failure; current and next belong to the report's
    // thread alone.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> ready;
    std::vector<Batch> spare;   // batches handed out, whose rows' storage the reader reuses
    bool finished = false;   // the last row was read (or reading failed)
    bool stop = false;
    std::exception_ptr failure;
    Batch current;           // the report's, being handed out
    size_t next = 0;
    std::thread thread;

    void read(QuerySource &source, const std::function<void(const std::vector<db::Value> &)> &watch)
    {
        try {
            for (;;) {
                Batch batch;
                {
                    std::lock_guard lock(mutex);
                    if (!spare.empty()) {
                        batch = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                // Full size first, so that fetch() writes into the rows in place, without the lock
                // held; rows of a reused batch keep their storage.
                batch.resize(kBatchRows);
                size_t n = 0;
                while (n < kBatchRows && source.fetch(batch[n])) {
                    if (watch)
                        watch(batch[n]);
                    ++n;
                }
                batch.resize(n);
                std::unique_lock lock(mutex);
                // The filled batch waits here while 16 are queued; both a batch taken by the
                // report and stop() wake it.
                changed.wait(lock, [&] { return stop || ready.size() < kBatches; });
                if (stop)
                    return;
                if (n > 0)
                    ready.push_back(std::move(batch));
                // A short batch marks the end: 600 rows come as 256, 256 and 88. With exactly 512,
                // a third, empty batch finds the end and is not queued.
                if (n < kBatchRows) {
                    finished = true;
                    changed.notify_all();
                    return;
                }
                changed.notify_all();
            }
        } catch (...) {
            // An exception leaving the thread's function would terminate the program, so it is
            // kept for fetch() to throw on the report's thread.
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            finished = true;
            changed.notify_all();
        }
    }
};

ReadAheadSource::ReadAheadSource(db::Query &query, Watch watch) : m_query(query), m_watch(std::move(watch)) {}

ReadAheadSource::~ReadAheadSource()
{
    stop();
}

void ReadAheadSource::stop()
{
    if (!m_reader)
        return;
    {
        // Set under the lock, so the reader cannot test the flag and then miss the wake-up. It
        // looks at the flag only after filling a batch, so join() may last as long as that
        // reading.
        std::lock_guard lock(m_reader->mutex);
        m_reader->stop = true;
    }
    m_reader->changed.notify_all();
    m_reader->thread.join();
    m_reader.reset();
}

QStringList ReadAheadSource::start()
{
    // The old thread must be gone before the query is repositioned, since both use m_query.
    stop();
    const QStringList names = m_query.start();
    m_reader = std::make_unique<Reader>();
    Reader *reader = m_reader.get();
    reader->thread = std::thread([reader, this, watch = std::move(m_watch)] { reader->read(m_query, watch); });
    m_watch = nullptr;   // the first pass only
    return names;
}

bool ReadAheadSource::fetch(std::vector<db::Value> &row)
{
    if (!m_reader)
        return false;
    Reader &r = *m_reader;
    if (r.next >= r.current.size()) {
        std::unique_lock lock(r.mutex);
        r.changed.wait(lock, [&] { return !r.ready.empty() || r.finished; });
        // Queued batches go out before a failure is thrown, so the full batches read ahead of it
        // still reach the report.
        if (r.ready.empty()) {
            if (r.failure)
                std::rethrow_exception(r.failure);
            return false;
        }
        if (!r.current.empty() && r.spare.size() < 2)
            r.spare.push_back(std::move(r.current));
        r.current = std::move(r.ready.front());
        r.ready.pop_front();
        r.next = 0;
        r.changed.notify_all();
    }
    // The caller's old row takes the place of the one handed out, so its storage can return to the
    // reader with the batch.
    row.swap(r.current[r.next++]);
    return true;
}

QStringList WatchedSource::start()
{
    if (m_started)
        m_watch = nullptr;
    m_started = true;
    return m_source->start();
}

bool WatchedSource::fetch(std::vector<db::Value> &row)
{
    if (!m_source->fetch(row))
        return false;
    if (m_watch)
        m_watch(row);
    return true;
}

DataPipeline::DataPipeline(const QString &name) : m_name(name) {}

DataPipeline::DataPipeline(const QString &name, db::Query &query) : m_name(name)
{
    setQuery(query);
}

DataPipeline::DataPipeline(const QString &name, std::unique_ptr<RowSource> source)
    : m_name(name), m_source(std::move(source))
{
}

void DataPipeline::setSource(std::unique_ptr<RowSource> source)
{
    m_source = std::move(source);
}

void DataPipeline::setQuery(db::Query &query)
{
    m_source = std::make_unique<QuerySource>(query);
}

RowSource &DataPipeline::requireSource() const
{
    if (!m_source)
        throw Error(QStringLiteral("O pipeline de dados \"%1\" não tem origem de dados.").arg(m_name));
    return *m_source;
}

void DataPipeline::open()
{
    m_columns = requireSource().start();
    m_index.clear();
    // Positions cached for the former columns may be wrong for the new ones.
    m_spelledIndex.clear();
    // Backwards, because insert() overwrites: with ID, Nome, id the entry for "id" is first 2,
    // then 0.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
        m_index.insert(m_columns.at(i).toLower(), i);   // the first of equal names wins
    m_previous.reset();
    m_current = fetch();
    m_next = m_current ? fetch() : Row();
    m_recordNo = m_current ? 0 : -1;
}

void DataPipeline::readRows(const std::function<void(const std::vector<db::Value> &)> &row)
{
    RowSource &source = requireSource();
    // This is a pass of its own: a source that watches only its first pass spends the watch here
    // if it was not started before.
    source.start();
    std::vector<db::Value> values;
    while (source.fetch(values))
        row(values);
}

// Stepping past the last row leaves that row as the previous one and the record number equal to
// the row count: three rows give 0, 1, 2, then 3 with eof(). Further calls change nothing.
void DataPipeline::next()
{
    if (!m_current)
        return;
    Row spare = std::move(m_previous);   // its storage takes the row after next
    m_previous = std::move(m_current);
    m_current = std::move(m_next);
    m_next = m_current ? fetch(std::move(spare)) : Row();
    ++m_recordNo;
}

DataPipeline::Row DataPipeline::fetch(Row spare)
{
    std::vector<db::Value> row = spare ? std::move(*spare) : std::vector<db::Value>();
    if (!m_source->fetch(row))
        return Row();
    return Row(std::move(row));
}

int DataPipeline::fieldIndex(const QString &name) const
{
    const auto spelled = m_spelledIndex.constFind(name);
    if (spelled != m_spelledIndex.constEnd())
        return *spelled;
    const int index = m_index.value(name.toLower(), -1);
    // Unknown names are kept too, as -1. Once the table is full, new spellings go through the
    // lower-case lookup each time.
    if (m_spelledIndex.size() < 4096)   // bounded, whatever the callers ask
        m_spelledIndex.insert(name, index);
    return index;
}

int DataPipeline::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Campo \"%1\" não encontrado no pipeline de dados \"%2\".").arg(name, m_name));
    return index;
}

const db::Value &DataPipeline::at(const Row &row, int index) const
{
    static const db::Value null;
    if (!row || index < 0 || index >= int(row->size()))
        return null;
    return (*row)[index];
}

} // namespace report
