#pragma once

#include "RecordView.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A single-user file written from records handed over in the order of their ids (the backup of a
// log kept on a server): each record with its id and its stored texts byte for byte. It is
// written beside its path under a name of its own and takes the path only once it is complete, so
// a writing that breaks off (a lost connection halfway through a million records) leaves whatever
// file had the path before, and no half file anywhere.
//
// SQLite makes the empty database (its header, schema and the roots of the table and of its id
// index); the records' pages are then written here, in SQLite's own file format, the way SQLite
// would leave a table filled in the order of its ids. Inserting a million rows through SQLite
// costs a second and a half of one core; written here, where each row's place is known
// beforehand, it is little more than copying the bytes.
class SingleUserFile {
public:
    explicit SingleUserFile(const QString &path);
    // Removes the unfinished file unless finish() gave it the path.
    ~SingleUserFile();
    SingleUserFile(const SingleUserFile &) = delete;
    SingleUserFile &operator=(const SingleUserFile &) = delete;

    // Writes the empty single-user database beside the path and opens it; false when it cannot.
    bool begin();
    // Adds one record: its id, greater than the last one's, and its fields' bytes (UTF-8 as the
    // server gives them; a null view is NULL). The version plays no part in a single-user file.
    // False when the record cannot be written (an id out of order, a failed write).
    bool add(const StoredRow &row);
    // Writes the trees' upper pages, and once the file is on the disk gives it the path,
    // replacing what was there.
    bool finish();

    // A page of the file, as written.
    static constexpr int pageSize = 1024;
    using Page = std::array<unsigned char, pageSize>;

private:
    struct Child {
        std::uint32_t page;
        // What parts it from the next child: in the table the largest id under it, in the index
        // the entry that lies between the two.
        qint64 key;
    };

    // A page being filled: its cells laid from its end downwards, their pointers after its header
    // in order.
    struct PageFill {
        Page page {};
        int header = 8;
        int cells = 0;
        int content = pageSize;

        void start(unsigned char flag);
        int room() const { return content - header - 2 * cells; }
        void add(const unsigned char *cell, int size);
        // Writes the count of cells, where they begin and, on an upper page, its rightmost child.
        void close(std::uint32_t rightmost = 0);
    };

    bool readEmptyDatabase();
    bool addCell(const unsigned char *cell, int size, qint64 id);
    bool flushLeaf();
    // The number of the page written after page number: the lock page is passed over.
    static std::uint32_t pageAfter(std::uint32_t number);
    std::uint32_t nextPage() const;
    bool append(const unsigned char *page);
    bool writeAt(std::uint32_t number, const unsigned char *page, int size);
    bool writeOut();
    bool buildUpperLevels(std::vector<Child> children, unsigned char flag, std::uint32_t root);
    bool buildIndex();
    bool storedDate(QByteArrayView text, std::vector<unsigned char> &body, quint64 &type);
    void close();

    QString m_path;
    QString m_part;
    QFile m_file;
    bool m_failed = false;
    bool m_finished = false;

    // From the empty database SQLite wrote.
    std::uint32_t m_tableRoot = 0;
    std::uint32_t m_indexRoot = 0; // 0: the table has no index to fill
    bool m_smallIntegers = true; // 0 and 1 take no bytes in a record (schema format 4)
    Page m_first {};
    // The roots' pages, written in their places last.
    std::vector<std::pair<std::uint32_t, Page>> m_roots;

    // Pages go out in the order of their numbers, through a buffer.
    std::uint32_t m_pages = 0; // the number of the last page written or kept for a root
    std::vector<unsigned char> m_buffer;
    qint64 m_unsynced = 0;

    // The table's leaf being filled.
    PageFill m_leaf;
    qint64 m_leafLargest = 0;
    std::vector<Child> m_leaves;
    std::vector<qint64> m_ids;
    std::vector<unsigned char> m_payload;
    std::vector<unsigned char> m_dateBody;

    // SQLite's own reading of a date that looks like a number (the column stores numbers as
    // numbers), asked of a table in memory with the same column.
    sqlite3 *m_numbers = nullptr;
    sqlite3_stmt *m_numberInsert = nullptr;
    sqlite3_stmt *m_numberRead = nullptr;
};
