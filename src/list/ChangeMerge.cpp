#include "ChangeMerge.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// The key a row sorts by in a reading's order, as the whole reading sorts it: NULL lowest, then the
// bytes, a shorter prefix first; equal keys keep the newest record first, in both directions.
class Order {
public:
    explicit Order(const ListReading &reading)
        : m_field(reading.sortField)
        , m_byDate(reading.sortField < 0 && reading.view.order == StoredOrder::Date)
        , m_descending(
              reading.sortField >= 0 ? reading.sortDescending : reading.view.direction == SortDirection::Descending)
    {
    }

    // Whether row a of rows ra comes before row b of rows rb.
    bool before(const RecordRows &ra, int a, const RecordRows &rb, int b) const
    {
        if (m_field >= 0 || m_byDate) {
            const int c = compare(key(ra, a), key(rb, b));
            if (c != 0)
                return m_descending ? c > 0 : c < 0;
        }
        return ra.id(a) > rb.id(b);
    }

private:
    QByteArrayView key(const RecordRows &rows, int row) const
    {
        if (m_byDate)
            return rows.dateTextBytes(row);
        const auto field = RecordRows::Field(m_field);
        return rows.isNull(row, field) ? QByteArrayView() : rows.fieldBytes(row, field);
    }
    static int compare(QByteArrayView a, QByteArrayView b)
    {
        if (!a.data() || !b.data())
            return !a.data() == !b.data() ? 0 : (!a.data() ? -1 : 1);
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        if (c != 0)
            return c;
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

    int m_field;
    bool m_byDate;
    bool m_descending;
};

} // namespace

namespace ChangeMerge {

bool keepsOrder(const ListReading &reading)
{
    return reading.sortField >= 0 || reading.view.order == StoredOrder::Newest
        || reading.view.order == StoredOrder::Date;
}

RecordRows apply(const RecordRows &held, const RecordChanges &changes, const ListReading &reading)
{
    const Order order(reading);
    std::unordered_set<qint64> removed(changes.removed.begin(), changes.removed.end());
    // The records to put in, each once (the last word on it counts), in the view's order.
    std::unordered_map<qint64, int> latest;
    for (int r = 0; r < changes.rows.size(); ++r)
        latest[changes.rows.id(r)] = r;
    std::vector<int> incoming;
    incoming.reserve(latest.size());
    for (const auto &entry : latest)
        incoming.push_back(entry.second);
    std::sort(
        incoming.begin(), incoming.end(), [&](int a, int b) { return order.before(changes.rows, a, changes.rows, b); });

    RecordRows merged;
    size_t next = 0;
    for (int row = 0; row < held.size(); ++row) {
        const qint64 id = held.id(row);
        if (removed.count(id) || latest.count(id))
            continue;
        while (next < incoming.size() && order.before(changes.rows, incoming[next], held, row))
            merged.appendRow(changes.rows, incoming[next++]);
        merged.appendRow(held, row);
    }
    while (next < incoming.size())
        merged.appendRow(changes.rows, incoming[next++]);
    return merged;
}

} // namespace ChangeMerge
