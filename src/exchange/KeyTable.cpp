/*
 * Open addressing with linear probing: insert and find both walk from the hash's slot to the first
 * empty one, so emptying a single slot would hide entries behind it.
 */
#include "KeyTable.h"

#include <QHashFunctions>

quint64 KeyTable::hashOf(const QString &applicant, const QString &telephone)
{
    const quint64 a = qHashBits(applicant.constData(), size_t(applicant.size()) * sizeof(QChar), 0x9e3779b9u);
    const quint64 t = qHashBits(telephone.constData(), size_t(telephone.size()) * sizeof(QChar), 0x85ebca6bu);
    return a * 0x9e3779b97f4a7c15ull ^ (t + 0x632be59bd9b4e019ull + (a << 6) + (a >> 2));
}

void KeyTable::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    // Sizes stay powers of two (1024, 2048, ...), which lets size - 1 serve as the probe mask.
    m_slots.assign(std::max<size_t>(1024, old.size() * 2), Slot());
    m_count = 0;
    for (const Slot &slot : old) {
        if (slot.id != 0)
            insert(slot.hash, slot.id);
    }
}

void KeyTable::insert(quint64 hash, qint64 id)
{
    // Keeping half the slots empty guarantees that probes end; the 513th entry (1026 > 1024)
    // doubles the table.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.id == 0) {
            slot = { hash, id };
            ++m_count;
            return;
        }
        if (slot.hash == hash && slot.id == id)
            return;
    }
}

void KeyTable::find(quint64 hash, std::vector<qint64> &ids) const
{
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.id == 0)
            return;
        // The walk goes on after a match, since several records can share one pair.
        if (slot.hash == hash)
            ids.push_back(slot.id);
    }
}
