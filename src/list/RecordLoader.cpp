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
        qint32 version;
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

// The rows of one reload as the store hands them over: the reading thread copies their bytes into
// chunks, which the converter turns into the list's rows, read by the rule the store gives.
class ReloadReading : public ReadingHook {
public:
    explicit ReloadReading(LoadResult &result)
        : m_result(result)
    {
    }

    void begin(const RowsForm &form) override
    {
        // The rows of an earlier pass are dropped once the converter has finished with them.
        m_converter.reset();
        m_chunk.clear();
        m_result = LoadResult();
        m_result.rows.setStoredFile(form.texts);
        m_sortDates = form.newestFirst;
        m_converter.emplace(m_result, m_sortDates);
    }

    TextCodec::StoredCount met() override
    {
        finish(true);
        return m_result.rows.storedCount();
    }

    void row(const StoredRow &row)
    {
        // The text fields go first, in the order of the list's columns; the date travels last.
        static constexpr RecordFields::Field order[RecordRows::FieldCount + 1] = { RecordFields::Entity,
            RecordFields::Inviter, RecordFields::Applicant, RecordFields::Telephone, RecordFields::Interviewer,
            RecordFields::Arrived, RecordFields::Remark, RecordFields::FollowedUp, RecordFields::Date };
        RawChunk &chunk = m_chunk;
        RawChunk::Row &raw = chunk.rows.emplace_back();
        raw.id = row.id;
        raw.version = qint32(row.version);
        for (int f = 0; f <= RecordRows::FieldCount; ++f) {
            const QByteArrayView cell = row.fields[order[f]];
            raw.starts[f] = qsizetype(chunk.bytes.size());
            raw.sizes[f] = cell.data() ? cell.size() : -1;
            chunk.bytes.insert(chunk.bytes.end(), cell.begin(), cell.end());
        }
        if (chunk.rows.size() == chunkRows) {
            m_converter->push(std::move(chunk));
            chunk = m_converter->recycled();
        }
    }

    // Waits for the converter; the rows not handed over yet are converted first when complete.
    void finish(bool complete)
    {
        if (!m_converter)
            return;
        if (complete && !m_chunk.rows.empty())
            m_converter->push(std::move(m_chunk));
        m_chunk.clear();
        m_converter->finish();
    }

    // The rows come newest first, to be sorted here by their dates' bytes.
    bool sortDates() const { return m_sortDates; }

private:
    LoadResult &m_result;
    RawChunk m_chunk;
    bool m_sortDates = false;
    std::optional<Converter> m_converter;
};

}

namespace RecordLoader {

LoadResult load(
    RecordReading &store, const ListReading &request, const std::function<bool()> &cancelled, QThreadPool *pool)
{
    LoadResult result;
    ReloadReading reading(result);
    const ViewReading read = store.readView(
        request.view, cancelled, [&reading](const StoredRow &row) { reading.row(row); }, &reading);
    const bool failed = !read.ok && !read.cancelled;
    reading.finish(!failed);
    result.ok = read.ok || read.cancelled;
    result.cancelled = read.cancelled;
    result.fault = read.fault;
    // Rows up to a damaged page or a lock are not the view: the list shows none of them. They are
    // dropped once the converter has finished with them, as it appends to the same rows.
    if (failed) {
        result.ok = false;
        result.rows = RecordRows();
        result.arrived = 0;
        result.followedUp = 0;
    }
    if (!result.cancelled && request.sortField >= 0)
        result.rows.sortByField(RecordRows::Field(request.sortField), request.sortDescending, pool);
    if (!result.cancelled && !failed && reading.sortDates())
        result.rows.sortByDateText(request.view.direction == SortDirection::Descending, pool);
    return result;
}

}
