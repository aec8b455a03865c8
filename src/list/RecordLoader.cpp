#include "RecordLoader.h"

#include "Database.h"
#include "DateText.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Rows as SQLite gave them: the reading thread copies their bytes and goes on stepping while a
// second thread converts the texts into the list's rows, so both cores share a long reload.
struct RawChunk {
    // The stored date's bytes travel as one more field: the converter reads the date.
    static constexpr int DateField = RecordRows::FieldCount;
    struct Row {
        int id;
        qsizetype starts[RecordRows::FieldCount + 1];
        qsizetype sizes[RecordRows::FieldCount + 1]; // -1: NULL
    };
    std::vector<Row> rows;
    std::vector<char> bytes;
};

constexpr size_t chunkRows = 8192;

class Converter {
public:
    explicit Converter(LoadResult &result)
        : m_result(result)
        , m_thread([this] { run(); })
    {
    }

    // Hands a full chunk over; waits while two are still waiting to be converted.
    void push(RawChunk &&chunk)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < 2; });
        m_queue.push_back(std::move(chunk));
        m_changed.notify_all();
    }

    // A converted chunk to fill again: its buffers keep their memory, so nothing is allocated or
    // faulted in per chunk.
    RawChunk recycled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty())
            return RawChunk();
        RawChunk chunk = std::move(m_free.back());
        m_free.pop_back();
        chunk.rows.clear();
        chunk.bytes.clear();
        return chunk;
    }

    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            RawChunk chunk;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty())
                    return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            convert(chunk);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(chunk));
        }
    }

    void convert(const RawChunk &chunk)
    {
        RecordRows::StoredField fields[RecordRows::FieldCount];
        for (const RawChunk::Row &raw : chunk.rows) {
            for (int f = 0; f < RecordRows::FieldCount; ++f) {
                fields[f] = raw.sizes[f] < 0
                    ? RecordRows::StoredField()
                    : RecordRows::StoredField { chunk.bytes.data() + raw.starts[f], raw.sizes[f] };
            }
            const int row = m_result.rows.size();
            const qint32 date = raw.sizes[RawChunk::DateField] < 0
                ? 0
                : DateText::parsePacked(
                    chunk.bytes.data() + raw.starts[RawChunk::DateField], raw.sizes[RawChunk::DateField]);
            m_result.rows.appendStored(raw.id, date, fields);
            if (m_result.rows.isYes(row, RecordRows::Yndg))
                ++m_result.arrived;
            if (m_result.rows.isYes(row, RecordRows::Yngs))
                ++m_result.followedUp;
        }
    }

    LoadResult &m_result;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RawChunk> m_queue;
    std::vector<RawChunk> m_free;
    bool m_done = false;
    std::thread m_thread;
};

}

namespace {

LoadResult loadOnce(Database &db, const ListQuery &query, const std::function<bool()> &cancelled,
    TextCodec::StoredFile file, QThreadPool *pool)
{
    LoadResult result;
    result.rows.setStoredFile(file);
    RecordSet set = db.query(query.sql, query.values, cancelled);
    if (!set.isOpen())
        return result;
    result.ok = true;
    static const char *const names[RecordRows::FieldCount] = { "zt", "yys", "yps", "tel", "msr", "yndg", "bs", "yngs" };
    const int idColumn = set.columnIndex(QStringLiteral("id"));
    int columns[RecordRows::FieldCount + 1];
    for (int f = 0; f < RecordRows::FieldCount; ++f)
        columns[f] = set.columnIndex(QLatin1String(names[f]));
    columns[RawChunk::DateField] = set.columnIndex(QStringLiteral("addtime"));

    Converter converter(result);
    RawChunk chunk;
    set.step();
    while (!set.atEnd()) {
        RawChunk::Row &raw = chunk.rows.emplace_back();
        raw.id = set.integer(idColumn);
        QByteArrayView cells[RecordRows::FieldCount + 1];
        set.rawBytes(columns, RecordRows::FieldCount + 1, cells);
        for (int f = 0; f <= RecordRows::FieldCount; ++f) {
            raw.starts[f] = qsizetype(chunk.bytes.size());
            raw.sizes[f] = cells[f].data() ? cells[f].size() : -1;
            chunk.bytes.insert(chunk.bytes.end(), cells[f].begin(), cells[f].end());
        }
        if (chunk.rows.size() == chunkRows) {
            converter.push(std::move(chunk));
            chunk = converter.recycled();
        }
        set.step();
    }
    result.cancelled = set.wasInterrupted();
    const bool failed = set.failed();
    set.close();
    if (!failed && !chunk.rows.empty())
        converter.push(std::move(chunk));
    converter.finish();
    // Rows up to a damaged page or a lock are not the view: the list shows none of them. They are
    // dropped once the converter has finished with them, as it appends to the same rows.
    if (failed) {
        result.ok = false;
        result.rows = RecordRows();
        result.arrived = 0;
        result.followedUp = 0;
    }
    if (!result.cancelled && query.sortField >= 0)
        result.rows.sortByField(RecordRows::Field(query.sortField), query.sortDescending, pool);
    return result;
}

}

namespace RecordLoader {

LoadResult load(Database &db, const ListQuery &query, const std::function<bool()> &cancelled, QThreadPool *pool)
{
    // A reading of every record tells the database whether any value in the file is not UTF-8. In
    // the rare case that this changes how the rows just read are to be read (a file of UTF-8 alone
    // holding a value that plausibility took for GBK), they are read once more.
    for (int reading = 0;; ++reading) {
        const TextCodec::StoredFile file = db.storedFile();
        LoadResult result = loadOnce(db, query, cancelled, file, pool);
        if (!query.wholeTable || !result.ok || result.cancelled || !db.noteWholeTable(file, result.rows.storedCount())
            || reading > 0)
            return result;
    }
}

}
