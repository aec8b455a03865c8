#pragma once

#include <QDate>
#include <QString>

#include <vector>

// The rows of one reload, stored compactly: a fixed-size entry per record and all texts in one
// buffer, so that a million records take tens of megabytes and no allocation per cell.
class RecordRows {
public:
    // The stored text fields, in the order of the list's columns 4 to 11.
    enum Field { Zt, Yys, Yps, Tel, Msr, Yndg, Bs, Yngs, FieldCount };

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void reserve(int rows);

    // Appends a record from the stored bytes of its fields (UTF-8, or GBK from another tool).
    void appendStored(int id, const QDate &date, const QByteArray (&fields)[FieldCount]);

    int id(int row) const { return m_rows[size_t(row)].id; }
    QDate date(int row) const;
    QString field(int row, Field field) const;
    bool isYes(int row, Field field) const;

    // The text of list column 0 to 11 of a row, as the list shows it.
    QString cellText(int row, int column) const;

private:
    struct Row {
        qint32 id;
        qint32 date; // year * 10000 + month * 100 + day, 0 for no date
        quint32 start;
        quint32 ends[FieldCount];
    };

    void appendText(const QByteArray &stored);

    std::vector<Row> m_rows;
    std::vector<char16_t> m_text;
};
