#include "RecordRows.h"

#include "DateText.h"
#include "ListColumn.h"
#include "TextCodec.h"

#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {
const char gbkYes[] = "\xCA\xC7"; // 是

// The first half of a sort, offered to a helper thread under a lock of its own. A helper that starts
// only after the sorting thread has taken the half back touches nothing but this, which it keeps alive.
struct HalfHandOver {
    std::mutex mutex;
    std::condition_variable sorted;
    enum { Offered, Sorting, Sorted, TakenBack } state = Offered;
};
constexpr size_t textBlockSize = 4 << 20;

QString decode(QByteArrayView bytes)
{
    return TextCodec::fromGbk(bytes.data(), bytes.size());
}
}

RecordRows::RecordRows() = default;
RecordRows::RecordRows(RecordRows &&) noexcept = default;
RecordRows &RecordRows::operator=(RecordRows &&) noexcept = default;
RecordRows::~RecordRows() = default;

void RecordRows::setEnds(Row &row, const LongEnds &ends)
{
    if (ends[FieldCount] <= 0xFFFF) {
        for (int s = 0; s <= FieldCount; ++s)
            row.ends[s] = quint16(ends[size_t(s)]);
        return;
    }
    const size_t index = m_longEnds.size();
    m_longEnds.push_back(ends);
    row.ends[0] = quint16(index & 0xFFFF);
    row.ends[1] = quint16(index >> 16);
    row.nulls |= longRow;
}

void RecordRows::appendStored(
    qint64 id, qint32 packedDate, const StoredField (&fields)[FieldCount], qint64 version, StoredField dateText)
{
    // GB18030 never takes more than twice the bytes of the stored form.
    size_t bound = size_t(dateText.size);
    for (const StoredField &f : fields)
        bound += size_t(f.size) * 2;
    if (m_textBlocks.empty() || m_textBlocks.back().capacity - m_textBlocks.back().size < bound) {
        TextBlock block;
        block.capacity = std::max(textBlockSize, bound);
        block.data.reset(new char[block.capacity]);
        m_textBlocks.push_back(std::move(block));
    }
    TextBlock &block = m_textBlocks.back();

    if (m_count % rowsPerBlock == 0)
        m_rowBlocks.push_back(std::unique_ptr<Row[]>(new Row[rowsPerBlock]));
    Row &row = m_rowBlocks.back()[m_count % rowsPerBlock];
    row.idLow = quint32(quint64(id));
    row.idHigh = qint32(id >> 32);
    row.version = version;
    row.date = packedDate;
    row.block = quint32(m_textBlocks.size() - 1);
    row.offset = quint32(block.size);
    row.nulls = 0;
    char *const start = block.data.get() + block.size;
    char *out = start;
    LongEnds ends;
    for (int f = 0; f < FieldCount; ++f) {
        if (!fields[f].data)
            row.nulls |= 1u << f;
        else
            out = TextCodec::writeStoredAsGb18030(fields[f].data, fields[f].size, out, m_file, &m_storedCount);
        ends[size_t(f)] = quint32(out - start);
    }
    // The date's bytes as stored: they are compared, never shown.
    if (dateText.data) {
        std::memcpy(out, dateText.data, size_t(dateText.size));
        out += dateText.size;
    } else {
        row.nulls |= 1u << FieldCount;
    }
    ends[FieldCount] = quint32(out - start);
    setEnds(row, ends);
    block.size += size_t(out - start);
    ++m_count;
}

void RecordRows::appendRow(const RecordRows &other, int row)
{
    const Row &from = other.at(row);
    const size_t size = other.end(from, FieldCount);
    if (m_textBlocks.empty() || m_textBlocks.back().capacity - m_textBlocks.back().size < size) {
        TextBlock block;
        block.capacity = std::max(textBlockSize, size);
        block.data.reset(new char[block.capacity]);
        m_textBlocks.push_back(std::move(block));
    }
    TextBlock &block = m_textBlocks.back();
    if (m_count % rowsPerBlock == 0)
        m_rowBlocks.push_back(std::unique_ptr<Row[]>(new Row[rowsPerBlock]));
    Row &to = m_rowBlocks.back()[m_count % rowsPerBlock];
    to = from;
    to.block = quint32(m_textBlocks.size() - 1);
    to.offset = quint32(block.size);
    if (from.nulls & longRow) {
        to.nulls &= quint16(~longRow);
        LongEnds ends;
        for (int s = 0; s <= FieldCount; ++s)
            ends[size_t(s)] = other.end(from, s);
        setEnds(to, ends);
    }
    if (size > 0)
        std::memcpy(block.data.get() + block.size, other.text(from), size);
    block.size += size;
    ++m_count;
}

QByteArrayView RecordRows::dateTextBytes(int row) const
{
    const Row &r = at(row);
    if (r.nulls & (1u << FieldCount))
        return QByteArrayView();
    const quint32 start = begin(r, FieldCount);
    return QByteArrayView(text(r) + start, qsizetype(end(r, FieldCount) - start));
}

QDate RecordRows::date(int row) const
{
    const qint32 d = at(row).date;
    if (d == 0)
        return QDate();
    return QDate(d / 10000, d / 100 % 100, d % 100);
}

QByteArrayView RecordRows::fieldBytes(int row, Field field) const
{
    const Row &r = at(row);
    const quint32 start = begin(r, field);
    return QByteArrayView(text(r) + start, qsizetype(end(r, field) - start));
}

QString RecordRows::field(int row, Field field) const
{
    return decode(fieldBytes(row, field));
}

bool RecordRows::isYes(int row, Field field) const
{
    const QByteArrayView bytes = fieldBytes(row, field);
    return bytes.size() == 2 && bytes[0] == gbkYes[0] && bytes[1] == gbkYes[1];
}

QString RecordRows::cellText(int row, int column) const
{
    switch (column) {
    case ListColumn::Id:
        return QString::number(id(row));
    case ListColumn::Month:
        return DateText::monthText(date(row));
    case ListColumn::Date:
        return DateText::dateText(date(row));
    case ListColumn::Weekday:
        return DateText::weekdayText(date(row));
    default: {
        const int text = ListColumn::textOf(column);
        return text < 0 ? QString() : field(row, Field(text));
    }
    }
}

void RecordRows::sortByField(Field field, bool descending, QThreadPool *helpers)
{
    sortBySegment(field, descending, helpers);
}

void RecordRows::sortByDateText(bool descending, QThreadPool *helpers)
{
    sortBySegment(FieldCount, descending, helpers);
}

void RecordRows::sortBySegment(int field, bool descending, QThreadPool *helpers)
{
    // Each entry carries the first sixteen bytes of its key, so most comparisons never touch the
    // rows: keys that share their first eight bytes are common (a date's year and month, the first
    // digits of a telephone number).
    struct Entry {
        quint64 prefix;
        quint64 prefix2;
        quint32 row;
        quint32 length; // key length, or 0xFFFFFFFF for NULL
    };
    std::vector<Entry> entries(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        const quint32 index = m_order.empty() ? quint32(i) : m_order[size_t(i)];
        const Row &r = stored(index);
        Entry &e = entries[size_t(i)];
        e.row = index;
        e.prefix = 0;
        e.prefix2 = 0;
        if (r.nulls & (1u << field)) {
            e.length = 0xFFFFFFFF;
            continue;
        }
        const quint32 start = begin(r, field);
        e.length = end(r, field) - start;
        const auto *p = reinterpret_cast<const unsigned char *>(text(r) + start);
        for (quint32 k = 0; k < 8; ++k)
            e.prefix = (e.prefix << 8) | (k < e.length ? p[k] : 0);
        for (quint32 k = 8; k < 16; ++k)
            e.prefix2 = (e.prefix2 << 8) | (k < e.length ? p[k] : 0);
    }
    // key(a) < key(b) in the order SQLite gives: NULL first, then bytes, a shorter prefix first.
    const auto keyLess = [this, field](const Entry &a, const Entry &b) -> int {
        const bool aNull = a.length == 0xFFFFFFFF;
        const bool bNull = b.length == 0xFFFFFFFF;
        if (aNull || bNull)
            return aNull == bNull ? 0 : (aNull ? -1 : 1);
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        if (a.prefix2 != b.prefix2)
            return a.prefix2 < b.prefix2 ? -1 : 1;
        if (a.length <= 16 && b.length <= 16)
            return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
        const Row &ra = stored(a.row);
        const Row &rb = stored(b.row);
        const int c = std::memcmp(text(ra) + begin(ra, field), text(rb) + begin(rb, field), std::min(a.length, b.length));
        if (c != 0)
            return c;
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    };
    // Equal keys keep the order of reading (newest first), in both directions.
    const auto before = [&](const Entry &a, const Entry &b) {
        const int c = keyLess(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    };
    // A free thread of the helpers sorts the first half while this one sorts the second. The
    // reload runs on a thread of the same pool, so the two halves never take more threads than the
    // pool allows; when its threads are busy (another reload), this thread sorts all the rows.
    const auto middle = entries.begin() + std::ptrdiff_t(entries.size() / 2);
    std::shared_ptr<HalfHandOver> handOver;
    bool shared = false;
    if (entries.size() > 50000 && helpers) {
        handOver = std::make_shared<HalfHandOver>();
        {
            // Offered under the lock, which the helper takes first: it sees every entry written above.
            std::lock_guard<std::mutex> lock(handOver->mutex);
            handOver->state = HalfHandOver::Offered;
        }
        shared = helpers->tryStart([handOver, &entries, middle, &before] {
            {
                std::lock_guard<std::mutex> lock(handOver->mutex);
                if (handOver->state != HalfHandOver::Offered)
                    return;
                handOver->state = HalfHandOver::Sorting;
            }
            std::sort(entries.begin(), middle, before);
            std::lock_guard<std::mutex> lock(handOver->mutex);
            handOver->state = HalfHandOver::Sorted;
            handOver->sorted.notify_one();
        });
    }
    std::vector<quint32> order(entries.size());
    if (!shared) {
        std::sort(entries.begin(), entries.end(), before);
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].row;
    } else {
        std::sort(middle, entries.end(), before);
        std::unique_lock<std::mutex> lock(handOver->mutex);
        if (handOver->state == HalfHandOver::Offered) {
            // The helper has not started yet: the first half is taken back rather than waited for.
            handOver->state = HalfHandOver::TakenBack;
            lock.unlock();
            std::sort(entries.begin(), middle, before);
        } else {
            handOver->sorted.wait(lock, [&handOver] { return handOver->state == HalfHandOver::Sorted; });
            lock.unlock();
        }
        // The halves merge straight into the order: no merge buffer beside the entries (a third of
        // their size). Keys never tie (the row breaks them), so which half goes first is all one.
        auto first = entries.cbegin();
        auto second = std::vector<Entry>::const_iterator(middle);
        const auto firstEnd = second;
        size_t out = 0;
        while (first != firstEnd && second != entries.cend())
            order[out++] = before(*second, *first) ? (second++)->row : (first++)->row;
        for (; first != firstEnd; ++first)
            order[out++] = first->row;
        for (; second != entries.cend(); ++second)
            order[out++] = second->row;
    }
    m_order = std::move(order);
}
