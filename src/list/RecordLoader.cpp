#include "RecordLoader.h"

#include "DateText.h"
#include "HandOver.h"
#include "RecordReading.h"

#include <optional>

namespace {

// Rows as the store gave them: the reading thread copies their bytes and goes on stepping while a
// second thread converts the texts into the list's rows, so both cores share a long reload.
struct RawChunk {
    // The stored date's bytes travel as one more field: the converter reads the date.
    static constexpr int DateField = RecordRows::FieldCount;
    struct Row {
        qint64 id;
        qint64 version;
        qsizetype starts[RecordRows::FieldCount + 1];
        qsizetype sizes[RecordRows::FieldCount + 1]; // -1: NULL
    };
    std::vector<Row> rows;
    std::vector<char> bytes;

    void clear()
    {
        rows.clear();
        bytes.clear();
    }
};

constexpr size_t chunkRows = 8192;

class Converter {
public:
    // keepDateText: the rows keep the date's stored bytes, to be sorted by them.
    Converter(LoadResult &result, bool keepDateText)
        : m_result(result)
        , m_keepDateText(keepDateText)
        , m_handOver([this](RawChunk &chunk) {
            convert(chunk);
            return true;
        })
    {
    }

    // Hands a full chunk over; waits while two are still waiting to be converted.
    void push(RawChunk &&chunk) { m_handOver.push(std::move(chunk)); }
    // A converted chunk to fill again.
    RawChunk recycled() { return m_handOver.recycled(); }
    void finish() { m_handOver.finish(); }

private:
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
            const RecordRows::StoredField dateText = m_keepDateText && raw.sizes[RawChunk::DateField] >= 0
                ? RecordRows::StoredField { chunk.bytes.data() + raw.starts[RawChunk::DateField],
                      raw.sizes[RawChunk::DateField] }
                : RecordRows::StoredField();
            m_result.rows.appendStored(raw.id, date, fields, raw.version, dateText);
            if (m_result.rows.isYes(row, RecordRows::Yndg))
                ++m_result.arrived;
            if (m_result.rows.isYes(row, RecordRows::Yngs))
                ++m_result.followedUp;
        }
    }

    LoadResult &m_result;
    const bool m_keepDateText;
    HandOver<RawChunk> m_handOver; // last: its thread converts with everything above
};

}

namespace {

// The reading's hook, as the functions of the reload that keep its rows.
class ReloadHook : public ReadingHook {
public:
    ReloadHook(std::function<void(const RowsForm &form)> begin, std::function<TextCodec::StoredCount()> met)
        : m_begin(std::move(begin))
        , m_met(std::move(met))
    {
    }
    void begin(const RowsForm &form) override { m_begin(form); }
    TextCodec::StoredCount met() override { return m_met(); }

private:
    std::function<void(const RowsForm &form)> m_begin;
    std::function<TextCodec::StoredCount()> m_met;
};

LoadResult loadRows(
    RecordReading &store, const ListReading &reading, const std::function<bool()> &cancelled, QThreadPool *pool)
{
    LoadResult result;
    // The store says how the rows come: the rule their texts read by, and whether a view in the order
    // of the stored date comes newest first, to be sorted here by the same bytes, in the same order
    // (where the store's own sort by date would hold every row back until it is done). A reading of
    // every record may begin again when what it met changes how the rows read: the rows of the pass
    // before are dropped once the converter has finished with them.
    bool sortDates = false;
    std::optional<Converter> converter;
    RawChunk chunk;
    // Waits for the converter; the rows not handed over yet are converted first when complete.
    const auto finish = [&](bool complete) {
        if (!converter)
            return;
        if (complete && !chunk.rows.empty())
            converter->push(std::move(chunk));
        chunk.clear();
        converter->finish();
    };
    ReloadHook hook(
        [&](const RowsForm &form) {
            converter.reset();
            chunk.clear();
            result = LoadResult();
            result.rows.setStoredFile(form.texts);
            sortDates = form.newestFirst;
            converter.emplace(result, sortDates);
        },
        [&] {
            finish(true);
            return result.rows.storedCount();
        });
    // The text fields go first, in the order of the rows' fields; the date travels last.
    const auto fieldAt = [](int f) { return f < RecordRows::FieldCount ? RecordRows::recordField(f) : RecordFields::Date; };
    const ViewReading read = store.readView(
        reading.view, cancelled,
        [&](const StoredRow &row) {
            RawChunk::Row &raw = chunk.rows.emplace_back();
            raw.id = row.id;
            raw.version = row.version;
            for (int f = 0; f <= RecordRows::FieldCount; ++f) {
                const QByteArrayView cell = row.fields[fieldAt(f)];
                raw.starts[f] = qsizetype(chunk.bytes.size());
                raw.sizes[f] = cell.data() ? cell.size() : -1;
                chunk.bytes.insert(chunk.bytes.end(), cell.begin(), cell.end());
            }
            if (chunk.rows.size() == chunkRows) {
                converter->push(std::move(chunk));
                chunk = converter->recycled();
            }
        },
        &hook);
    result.ok = read.ok || read.cancelled;
    result.cancelled = read.cancelled;
    result.fault = read.fault;
    const bool failed = !read.ok && !read.cancelled;
    finish(!failed);
    // Rows up to a damaged page or a lock are not the view: the list shows none of them. They are
    // dropped once the converter has finished with them, as it appends to the same rows.
    if (failed) {
        result.ok = false;
        result.rows = RecordRows();
        result.arrived = 0;
        result.followedUp = 0;
    }
    if (!result.cancelled && reading.sortField >= 0)
        result.rows.sortByField(RecordRows::Field(reading.sortField), reading.sortDescending, pool);
    if (!result.cancelled && !failed && sortDates)
        result.rows.sortByDateText(reading.view.direction == SortDirection::Descending, pool);
    return result;
}

}

namespace RecordLoader {

LoadResult load(
    RecordReading &store, const ListReading &request, const std::function<bool()> &cancelled, QThreadPool *pool)
{
    return loadRows(store, request, cancelled, pool);
}

}
