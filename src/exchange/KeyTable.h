#pragma once

#include <QString>

#include <vector>

// Which records carry an applicant and telephone pair: a hash of the pair to record ids, read once
// from the table and kept current as lines are stored, so an import looks a line's key up without
// scanning the table. A hit is only a candidate: the statement that uses it checks the pair again,
// so a record deleted or changed meanwhile, or two pairs with the same hash, never mislead it.
class KeyTable {
public:
    static quint64 hashOf(const QString &applicant, const QString &telephone);

    void insert(quint64 hash, qint64 id);
    // Appends the candidate ids for hash to ids.
    void find(quint64 hash, std::vector<qint64> &ids) const;
    size_t size() const { return m_count; }

private:
    struct Slot {
        quint64 hash = 0;
        qint64 id = 0; // 0: empty (record ids start at 1)
    };
    void grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
