#pragma once

#include "Record.h"
#include "TextCodec.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QThreadPool;

// The rows of one reload, stored compactly: a fixed-size entry per record and the texts as GB18030
// bytes in large blocks, so that a million records take tens of megabytes, no allocation is made
// per cell and growing never copies what was read. A cell is decoded only when it is shown. The
// GB18030 bytes of a text are its sort key (GBK order, which is pinyin order for the common
// characters) and what an export file holds.
class RecordRows {
public:
    // The stored text fields: every field of RecordFields but the date, in its order, which is the
    // order of the list's text columns. fieldOf and recordField turn one into the other.
    enum Field {
        Zt = RecordFields::Entity - 1,
        Yys = RecordFields::Inviter - 1,
        Yps = RecordFields::Applicant - 1,
        Tel = RecordFields::Telephone - 1,
        Msr = RecordFields::Interviewer - 1,
        Yndg = RecordFields::Arrived - 1,
        Bs = RecordFields::Remark - 1,
        Yngs = RecordFields::FollowedUp - 1,
        FieldCount = RecordFields::Count - 1
    };
    static constexpr Field fieldOf(RecordFields::Field field) { return Field(field - 1); } // not the date
    static constexpr RecordFields::Field recordField(int field) { return RecordFields::Field(field + 1); }

    struct StoredField {
        const char *data = nullptr; // nullptr: NULL
        qsizetype size = 0;
    };

    RecordRows();
    RecordRows(RecordRows &&) noexcept;
    RecordRows &operator=(RecordRows &&) noexcept;
    ~RecordRows();

    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // How the stored bytes of the records appended from now on are read; by plausibility unless
    // told that the file holds UTF-8 only.
    void setStoredFile(TextCodec::StoredFile file) { m_file = file; }
    // The values appended so far that were read as GBK.
    const TextCodec::StoredCount &storedCount() const { return m_storedCount; }

    // Appends a record from the stored bytes of its fields (UTF-8, or GBK from another tool), with
    // the date as DateText::parsePacked gives it, and the record's version on a server (0 where the
    // store keeps none). The date's stored bytes are kept when given, for sortByDateText; a null
    // field keeps none.
    void appendStored(qint64 id, qint32 packedDate, const StoredField (&fields)[FieldCount], qint64 version = 0)
    {
        appendStored(id, packedDate, fields, version, StoredField());
    }
    void appendStored(
        qint64 id, qint32 packedDate, const StoredField (&fields)[FieldCount], qint64 version, StoredField dateText);

    // Appends row of other as it is there: its texts are GB18030 already.
    void appendRow(const RecordRows &other, int row);

    qint64 id(int row) const
    {
        const Row &r = at(row);
        return qint64((quint64(quint32(r.idHigh)) << 32) | r.idLow);
    }
    qint64 version(int row) const { return at(row).version; }
    QDate date(int row) const;
    // year * 10000 + month * 100 + day, 0 for a record without a readable date.
    qint32 packedDate(int row) const { return at(row).date; }
    QString field(int row, Field field) const;
    // The field's GB18030 bytes, valid while the rows live.
    QByteArrayView fieldBytes(int row, Field field) const;
    bool isNull(int row, Field field) const { return at(row).nulls & (1u << field); }
    bool isYes(int row, Field field) const;
    // The date's stored bytes as kept by appendStored; data() is null when none were kept.
    QByteArrayView dateTextBytes(int row) const;

    // The text of a list column (ListColumn) of a row, as the list shows it.
    QString cellText(int row, int column) const;

    // Orders the rows by a field's bytes (NULL lowest); rows with equal values keep the order they
    // were read in. A large sort takes a second thread from helpers when one is free there, so it
    // never runs on more threads than that pool allows; without one, the calling thread sorts alone.
    void sortByField(Field field, bool descending, QThreadPool *helpers = nullptr);
    // The same by the date's stored bytes, as kept by appendStored (a record appended without them
    // counts as NULL): the order of a text column compared byte by byte.
    void sortByDateText(bool descending, QThreadPool *helpers = nullptr);

private:
    // 48 bytes a record: the ends of its texts take 16 bits each, which is all but a record of more
    // than 64 KB of text needs; such a record keeps them in m_longEnds instead.
    struct Row {
        // The id in two halves, which keeps the entry free of an 8-byte alignment's padding.
        quint32 idLow;
        qint32 idHigh;
        qint64 version;
        qint32 date; // year * 10000 + month * 100 + day, 0 for no date
        quint32 block;
        quint32 offset;
        // From offset; the last: of the date's stored bytes. A long row's first two hold the index
        // of its ends in m_longEnds.
        quint16 ends[FieldCount + 1];
        quint16 nulls; // a bit for each field, then one for the date's stored bytes, then longRow
    };
    static constexpr quint16 longRow = 1u << (FieldCount + 1);
    static_assert(FieldCount + 2 <= 16, "a row's null bits and its long-row bit take 16 bits");
    static_assert(FieldCount + 1 >= 2, "a long row's index takes two ends");
    static constexpr int rowsPerBlock = 1 << 16;
    using LongEnds = std::array<quint32, FieldCount + 1>;

    const Row &stored(quint32 index) const { return m_rowBlocks[index >> 16][index & 0xFFFF]; }
    const Row &at(int row) const { return stored(m_order.empty() ? quint32(row) : m_order[size_t(row)]); }
    const char *text(const Row &row) const { return m_textBlocks[row.block].data.get() + row.offset; }
    // Where segment (a field, or FieldCount for the date's stored bytes) ends, from the row's offset.
    quint32 end(const Row &row, int segment) const
    {
        if (!(row.nulls & longRow))
            return row.ends[segment];
        return m_longEnds[(size_t(row.ends[1]) << 16) | row.ends[0]][size_t(segment)];
    }
    quint32 begin(const Row &row, int segment) const { return segment == 0 ? 0 : end(row, segment - 1); }
    // Stores the ends in the row, or in m_longEnds when the last does not fit in 16 bits.
    void setEnds(Row &row, const LongEnds &ends);
    // Field 0 to FieldCount - 1, or FieldCount for the date's stored bytes.
    void sortBySegment(int segment, bool descending, QThreadPool *helpers);

    struct TextBlock {
        std::unique_ptr<char[]> data; // not cleared: only what was written is ever read
        size_t size = 0;
        size_t capacity = 0;
    };
    std::vector<std::unique_ptr<Row[]>> m_rowBlocks;
    std::vector<TextBlock> m_textBlocks;
    std::vector<LongEnds> m_longEnds;
    std::vector<quint32> m_order; // display row to stored row; empty: as read
    int m_count = 0;
    TextCodec::StoredFile m_file = TextCodec::StoredFile::MayHoldGbk;
    TextCodec::StoredCount m_storedCount;
};
