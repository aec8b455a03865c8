#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The cursor of one query. While it is open it holds the connection's lock, so the whole row loop
// runs as one operation on the connection.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(sqlite3 *db, sqlite3_stmt *stmt, QMutex *lock);
    RecordSet(RecordSet &&other) noexcept;
    RecordSet &operator=(RecordSet &&other) noexcept;
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;
    ~RecordSet();

    bool isOpen() const { return m_stmt != nullptr; }
    // Advances to the next row; the first call reaches the first row.
    void step();
    bool atEnd() const { return !m_hasRow; }
    // Number of rows of the result; taken before the first step, it leaves the cursor there.
    int rowCount();

    int columnCount() const;
    int columnIndex(const QString &name) const;
    QString text(const QString &column) const { return text(columnIndex(column)); }
    int integer(const QString &column) const { return integer(columnIndex(column)); }
    QString text(int column) const;
    int integer(int column) const;
    // The column's raw bytes, valid until the next step.
    QByteArray rawText(int column) const;

    void close();

private:
    sqlite3_stmt *m_stmt = nullptr;
    QMutex *m_lock = nullptr;
    bool m_hasRow = false;
    bool m_stepped = false;
};
