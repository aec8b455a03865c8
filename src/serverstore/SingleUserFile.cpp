#include "SingleUserFile.h"

#include "Database.h"
#include "FileReplace.h"

#include <QDir>

#include <sqlite3.h>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int pageSize = SingleUserFile::pageSize;
// The bytes of a page that cells and their pointers may take: a leaf's header is 8 bytes, an
// interior page's 12 (the last four name its rightmost child).
constexpr int leafRoom = pageSize - 8;
constexpr int interiorRoom = pageSize - 12;
// A table leaf keeps a record of up to maxLocal bytes whole; a longer one keeps a part (between
// minLocal and maxLocal bytes, chosen so that its last overflow page is as full as may be) and
// the rest on a chain of overflow pages, 4 bytes of each naming the next.
constexpr int maxLocal = pageSize - 35;
constexpr int minLocal = (pageSize - 12) * 32 / 255 - 23;
constexpr int overflowRoom = pageSize - 4;
// The page that holds the byte at 1 GiB is kept for the locks of other programs: no tree uses it.
constexpr std::uint32_t lockPage = 0x40000000 / pageSize + 1;

constexpr unsigned char tableLeaf = 0x0d;
constexpr unsigned char tableInterior = 0x05;
constexpr unsigned char indexLeaf = 0x0a;
constexpr unsigned char indexInterior = 0x02;

constexpr qint64 bufferSize = 1024 * 1024;
constexpr qint64 earlyWriting = 8 * 1024 * 1024;

void put16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void put32(unsigned char *p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t get32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// SQLite's variable-length integer: seven bits a byte, high bits first, up to eight bytes; a
// ninth byte carries eight bits.
int putVarint(unsigned char *p, quint64 v)
{
    if (v <= 0x7f) {
        p[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v & (quint64(0xff000000) << 32)) {
        p[8] = static_cast<unsigned char>(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            p[i] = static_cast<unsigned char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        return 9;
    }
    unsigned char reversed[9];
    int n = 0;
    do {
        reversed[n++] = static_cast<unsigned char>((v & 0x7f) | 0x80);
        v >>= 7;
    } while (v != 0);
    reversed[0] &= 0x7f;
    for (int i = 0; i < n; ++i)
        p[i] = reversed[n - 1 - i];
    return n;
}

int varintLength(quint64 v)
{
    int n = 1;
    for (; n < 9 && v > 0x7f; ++n)
        v >>= 7;
    return n;
}

quint64 textType(qsizetype length)
{
    return quint64(length) * 2 + 13;
}

// A record's type code for an integer and the number of bytes it takes; 0 and 1 take none where
// the file's format allows it, as SQLite writes them.
quint64 integerType(qint64 value, bool smallIntegers, int &bytes)
{
    const quint64 u = value < 0 ? ~quint64(value) : quint64(value);
    if (u <= 127) {
        if (smallIntegers && (value == 0 || value == 1)) {
            bytes = 0;
            return 8 + quint64(value);
        }
        bytes = 1;
        return 1;
    }
    if (u <= 32767) {
        bytes = 2;
        return 2;
    }
    if (u <= 8388607) {
        bytes = 3;
        return 3;
    }
    if (u <= 2147483647) {
        bytes = 4;
        return 4;
    }
    if (u <= 0x00007fffffffffffLL) {
        bytes = 6;
        return 5;
    }
    bytes = 8;
    return 6;
}

void putInteger(unsigned char *p, qint64 value, int bytes)
{
    quint64 u = quint64(value);
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(u);
        u >>= 8;
    }
}

// The length of a record's header that lists types taking typeBytes bytes: the header's length
// is its first entry and counts itself.
int headerLength(int typeBytes)
{
    int own = varintLength(quint64(typeBytes) + 1);
    if (varintLength(quint64(typeBytes + own)) > own)
        ++own;
    return typeBytes + own;
}

// An entry of the id index: the record (id, id), the second being the row's own id, the same.
// Writes it at p and returns its length; at most 19 bytes.
int indexRecord(unsigned char *p, qint64 id, bool smallIntegers)
{
    int bytes = 0;
    const quint64 type = integerType(id, smallIntegers, bytes);
    p[0] = 3;
    p[1] = static_cast<unsigned char>(type);
    p[2] = static_cast<unsigned char>(type);
    putInteger(p + 3, id, bytes);
    putInteger(p + 3 + bytes, id, bytes);
    return 3 + 2 * bytes;
}

// A cell of an upper page: its left child and the key that parts that child from the next.
// A table's key is the largest id under the child; an index's is an entry of its own.
int interiorCell(unsigned char *p, unsigned char flag, std::uint32_t child, qint64 key, bool smallIntegers)
{
    put32(p, child);
    if (flag == tableInterior)
        return 4 + putVarint(p + 4, quint64(key));
    unsigned char record[19];
    const int length = indexRecord(record, key, smallIntegers);
    const int sizeBytes = putVarint(p + 4, quint64(length));
    std::memcpy(p + 4 + sizeBytes, record, size_t(length));
    return 4 + sizeBytes + length;
}


// Whether SQLite could take the text for a number: spaces, a sign, digits with a point among or
// after them, an exponent, spaces. Such a date is stored as SQLite stores it (a number where it
// reads as one); any other, 2015-03-07 among them, is text.
bool mayBeNumber(QByteArrayView text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && space(*p))
        ++p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    for (; p < end && digit(*p); ++p)
        ++digits;
    if (p < end && *p == '.') {
        for (++p; p < end && digit(*p); ++p)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !digit(*p))
            return false;
        while (p < end && digit(*p))
            ++p;
    }
    while (p < end && space(*p))
        ++p;
    return p == end;
}

} // namespace

void SingleUserFile::PageFill::start(unsigned char flag)
{
    page.fill(0);
    page[0] = flag;
    header = flag == tableLeaf || flag == indexLeaf ? 8 : 12;
    cells = 0;
    content = pageSize;
}

void SingleUserFile::PageFill::add(const unsigned char *cell, int size)
{
    content -= size;
    std::memcpy(page.data() + content, cell, size_t(size));
    put16(page.data() + header + 2 * cells, unsigned(content));
    ++cells;
}

void SingleUserFile::PageFill::close(std::uint32_t rightmost)
{
    put16(page.data() + 3, unsigned(cells));
    put16(page.data() + 5, unsigned(content));
    if (header == 12)
        put32(page.data() + 8, rightmost);
}

SingleUserFile::SingleUserFile(const QString &path)
    : m_path(path)
{
}

SingleUserFile::~SingleUserFile()
{
    close();
    if (!m_finished && !m_part.isEmpty())
        QFile::remove(m_part);
}

void SingleUserFile::close()
{
    m_file.close();
    sqlite3_finalize(m_numberInsert);
    sqlite3_finalize(m_numberRead);
    m_numberInsert = nullptr;
    m_numberRead = nullptr;
    if (m_numbers)
        sqlite3_close(m_numbers);
    m_numbers = nullptr;
}

bool SingleUserFile::begin()
{
    // A name of its own beside the path: two backups to one path never write into one file.
    m_part = FileReplace::createPart(m_path);
    m_failed = m_part.isEmpty() || !readEmptyDatabase();
    if (!m_failed) {
        m_file.setFileName(m_part);
        m_failed = !m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)
            || m_file.read(reinterpret_cast<char *>(m_first.data()), pageSize) != pageSize
            || get32(m_first.data() + 28) != m_pages || m_first[20] != 0 || m_file.size() != qint64(m_pages) * pageSize
            || !m_file.seek(m_file.size());
        // From the format of 2006 on, a record stores 0 and 1 in no bytes.
        m_smallIntegers = get32(m_first.data() + 44) >= 4;
    }
    m_buffer.reserve(size_t(bufferSize) + pageSize);
    return !m_failed;
}

// SQLite writes the empty database (the single-user program's own script) and says where the
// table's and its index's roots are.
bool SingleUserFile::readEmptyDatabase()
{
    const QByteArray name = QDir::toNativeSeparators(m_part).toUtf8();
    // The file is nobody's until it takes the path, and a writing that breaks off is thrown away
    // whole: it needs no journal, and it is brought to the disk once, when it is complete.
    const QByteArray script
        = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; begin; " + Database::emptyDatabaseScript() + "; commit;";
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
               "select type, rootpage, (select count(*) from sqlite_schema) from sqlite_schema "
               "where tbl_name='main_qzpt_com'",
               -1, &statement, nullptr)
            == SQLITE_OK;
    int entries = 0;
    int schemaEntries = 0;
    while (ok && sqlite3_step(statement) == SQLITE_ROW) {
        ++entries;
        schemaEntries = sqlite3_column_int(statement, 2);
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        const auto root = std::uint32_t(sqlite3_column_int64(statement, 1));
        if (type == "table" && m_tableRoot == 0)
            m_tableRoot = root;
        else if (type == "index" && m_indexRoot == 0)
            m_indexRoot = root;
        else
            ok = false;
    }
    sqlite3_finalize(statement);
    // The pages written here follow SQLite's: the file must be as the script leaves it, a page of
    // 1024 bytes all of them usable, its table and the table's one index empty and nothing else.
    ok = ok && entries == schemaEntries && m_tableRoot != 0
        && sqlite3_prepare_v2(db,
               "select page_size, (select page_count from pragma_page_count), "
               "(select freelist_count from pragma_freelist_count), "
               "(select auto_vacuum from pragma_auto_vacuum), (select count(*) from main_qzpt_com) "
               "from pragma_page_size",
               -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == pageSize
        && sqlite3_column_int(statement, 2) == 0 && sqlite3_column_int(statement, 3) == 0
        && sqlite3_column_int(statement, 4) == 0;
    if (ok)
        m_pages = std::uint32_t(sqlite3_column_int64(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok && m_pages >= 2;
}

std::uint32_t SingleUserFile::pageAfter(std::uint32_t number)
{
    return number + 1 == lockPage ? number + 2 : number + 1;
}

std::uint32_t SingleUserFile::nextPage() const
{
    return pageAfter(m_pages);
}

bool SingleUserFile::append(const unsigned char *page)
{
    if (m_pages + 1 == lockPage) {
        m_buffer.insert(m_buffer.end(), size_t(pageSize), 0);
        ++m_pages;
    }
    m_buffer.insert(m_buffer.end(), page, page + pageSize);
    ++m_pages;
    return qint64(m_buffer.size()) < bufferSize || writeOut();
}

bool SingleUserFile::writeOut()
{
    if (m_buffer.empty())
        return true;
    const auto size = qint64(m_buffer.size());
    const bool ok = m_file.write(reinterpret_cast<const char *>(m_buffer.data()), size) == size;
    m_buffer.clear();
#ifdef Q_OS_LINUX
    // The disk takes the pages while the rest is written, so that the closing sync finds few left.
    m_unsynced += size;
    if (ok && m_unsynced >= earlyWriting) {
        sync_file_range(m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
        m_unsynced = 0;
    }
#endif
    return ok;
}

bool SingleUserFile::writeAt(std::uint32_t number, const unsigned char *page, int size)
{
    return m_file.seek(qint64(number - 1) * pageSize)
        && m_file.write(reinterpret_cast<const char *>(page), size) == size;
}

bool SingleUserFile::storedDate(QByteArrayView text, std::vector<unsigned char> &body, quint64 &type)
{
    if (!m_numbers) {
        // The date's column as the file's table declares it, whose type decides what SQLite stores.
        const QByteArray table = QByteArray("create table t (d ") + RecordFields::fileType(RecordFields::Date) + ')';
        const bool ok = sqlite3_open_v2(":memory:", &m_numbers, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                == SQLITE_OK
            && sqlite3_exec(m_numbers, table.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(m_numbers, "insert or replace into t (rowid, d) values (1, ?)", -1,
                   &m_numberInsert, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(m_numbers, "select d from t", -1, &m_numberRead, nullptr) == SQLITE_OK;
        if (!ok)
            return false;
    }
    sqlite3_bind_text(m_numberInsert, 1, text.data(), int(text.size()), SQLITE_STATIC);
    bool ok = sqlite3_step(m_numberInsert) == SQLITE_DONE;
    sqlite3_reset(m_numberInsert);
    ok = ok && sqlite3_step(m_numberRead) == SQLITE_ROW;
    if (ok) {
        switch (sqlite3_column_type(m_numberRead, 0)) {
        case SQLITE_INTEGER: {
            const qint64 value = sqlite3_column_int64(m_numberRead, 0);
            int bytes = 0;
            type = integerType(value, m_smallIntegers, bytes);
            body.resize(size_t(bytes));
            putInteger(body.data(), value, bytes);
            break;
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(m_numberRead, 0);
            qint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            type = 7;
            body.resize(8);
            putInteger(body.data(), bits, 8);
            break;
        }
        case SQLITE_TEXT: {
            const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(m_numberRead, 0));
            const int size = sqlite3_column_bytes(m_numberRead, 0);
            type = textType(size);
            body.assign(bytes, bytes + size);
            break;
        }
        default:
            ok = false;
        }
    }
    sqlite3_reset(m_numberRead);
    return ok;
}

bool SingleUserFile::add(const StoredRow &row)
{
    if (m_failed || !m_file.isOpen() || (!m_ids.empty() && row.id <= m_ids.back())) {
        m_failed = true;
        return false;
    }
    // The record: the id column is the row's own id and stored as NULL; then the nine fields.
    constexpr int columns = RecordFields::Count + 1;
    quint64 types[columns];
    types[0] = 0;
    int typeBytes = 1;
    qsizetype bodyBytes = 0;
    bool dateAsStored = false;
    for (int f = 0; f < RecordFields::Count; ++f) {
        const QByteArrayView value = row.fields[size_t(f)];
        if (!value.data()) {
            types[f + 1] = 0;
        } else if (f == RecordFields::Date && mayBeNumber(value)) {
            if (!storedDate(value, m_dateBody, types[f + 1])) {
                m_failed = true;
                return false;
            }
            dateAsStored = true;
            bodyBytes += qsizetype(m_dateBody.size());
        } else {
            types[f + 1] = textType(value.size());
            bodyBytes += value.size();
        }
        typeBytes += varintLength(types[f + 1]);
    }
    const int header = headerLength(typeBytes);
    const qsizetype payloadSize = header + bodyBytes;
    m_payload.resize(size_t(payloadSize));
    unsigned char *p = m_payload.data();
    p += putVarint(p, quint64(header));
    for (const quint64 type : types)
        p += putVarint(p, type);
    for (int f = 0; f < RecordFields::Count; ++f) {
        const QByteArrayView value = row.fields[size_t(f)];
        if (f == RecordFields::Date && dateAsStored) {
            std::memcpy(p, m_dateBody.data(), m_dateBody.size());
            p += m_dateBody.size();
        } else if (value.data()) {
            std::memcpy(p, value.data(), size_t(value.size()));
            p += value.size();
        }
    }

    // The cell: the payload's length, the id, the part of the payload kept on the leaf and the
    // first of its overflow pages.
    unsigned char cell[pageSize];
    int size = putVarint(cell, quint64(payloadSize));
    size += putVarint(cell + size, quint64(row.id));
    qsizetype local = payloadSize;
    if (payloadSize > maxLocal) {
        const qsizetype kept = minLocal + (payloadSize - minLocal) % overflowRoom;
        local = kept <= maxLocal ? kept : minLocal;
    }
    std::memcpy(cell + size, m_payload.data(), size_t(local));
    size += int(local);
    if (local < payloadSize) {
        put32(cell + size, nextPage());
        size += 4;
        Page overflow;
        for (qsizetype at = local; at < payloadSize; at += overflowRoom) {
            const qsizetype part = std::min<qsizetype>(overflowRoom, payloadSize - at);
            overflow.fill(0);
            std::memcpy(overflow.data() + 4, m_payload.data() + at, size_t(part));
            // The next page of the chain is the one written after this.
            put32(overflow.data(), at + part < payloadSize ? pageAfter(nextPage()) : 0);
            if (!append(overflow.data())) {
                m_failed = true;
                return false;
            }
        }
    }
    return addCell(cell, size, row.id);
}

bool SingleUserFile::addCell(const unsigned char *cell, int size, qint64 id)
{
    // A leaf goes out only when the next record does not fit on it: a table whose records all
    // fit on one has that leaf for its root.
    if (m_leaf.cells > 0 && m_leaf.room() < size + 2 && !flushLeaf()) {
        m_failed = true;
        return false;
    }
    if (m_leaf.cells == 0)
        m_leaf.start(tableLeaf);
    m_leaf.add(cell, size);
    m_leafLargest = id;
    m_ids.push_back(id);
    return true;
}

bool SingleUserFile::flushLeaf()
{
    m_leaf.close();
    m_leaf.cells = 0;
    m_leaves.push_back({ nextPage(), m_leafLargest });
    return append(m_leaf.page.data());
}

// Writes the upper pages over the given children, level by level, the last of them in the
// root's place. Each page takes as many children as fit; the key between the last child of a
// page and the first of the next goes up a level.
bool SingleUserFile::buildUpperLevels(std::vector<Child> children, unsigned char flag, std::uint32_t root)
{
    unsigned char cell[32];
    PageFill fill;
    while (true) {
        // Ranges of children, first and last, one page each.
        std::vector<std::pair<size_t, size_t>> ranges;
        for (size_t first = 0; first < children.size();) {
            size_t last = first;
            int used = 0;
            while (last + 1 < children.size()) {
                const int size = interiorCell(cell, flag, 0, children[last].key, m_smallIntegers) + 2;
                if (used + size > interiorRoom)
                    break;
                used += size;
                ++last;
            }
            ranges.emplace_back(first, last);
            first = last + 1;
        }
        // A page of one child would have no cell: it takes the last child of the page before.
        if (ranges.size() > 1 && ranges.back().first == ranges.back().second) {
            --ranges[ranges.size() - 2].second;
            --ranges.back().first;
        }
        std::vector<Child> above;
        for (const auto &[first, last] : ranges) {
            fill.start(flag);
            for (size_t c = first; c < last; ++c)
                fill.add(cell, interiorCell(cell, flag, children[c].page, children[c].key, m_smallIntegers));
            fill.close(children[last].page);
            if (ranges.size() == 1) {
                m_roots.push_back({ root, fill.page });
                return true;
            }
            above.push_back({ nextPage(), children[last].key });
            if (!append(fill.page.data()))
                return false;
        }
        children = std::move(above);
    }
}

// The id index holds one entry for each id. Unlike the table, it keeps every entry once: the
// entry between two leaves is kept on the page above them and on neither leaf.
bool SingleUserFile::buildIndex()
{
    if (m_ids.empty())
        return true;
    // Leaves: first and end of their ids; the id after each but the last goes up.
    std::vector<std::pair<size_t, size_t>> leaves;
    unsigned char cell[32];
    auto entry = [&](qint64 id) {
        const int length = indexRecord(cell + 1, id, m_smallIntegers);
        cell[0] = static_cast<unsigned char>(length);
        return length + 1;
    };
    for (size_t first = 0; first < m_ids.size();) {
        size_t end = first;
        int used = 0;
        while (end < m_ids.size() && used + entry(m_ids[end]) + 2 <= leafRoom) {
            used += entry(m_ids[end]) + 2;
            ++end;
        }
        leaves.emplace_back(first, end);
        first = end + 1;
    }
    // The last id went up with no leaf after it: the leaf before gives up its last id for that.
    if (leaves.back().second + 1 == m_ids.size()) {
        --leaves.back().second;
        leaves.emplace_back(m_ids.size() - 1, m_ids.size());
    }
    PageFill fill;
    std::vector<Child> children;
    for (const auto &[first, end] : leaves) {
        fill.start(indexLeaf);
        for (size_t i = first; i < end; ++i)
            fill.add(cell, entry(m_ids[i]));
        fill.close();
        if (leaves.size() == 1) {
            m_roots.push_back({ m_indexRoot, fill.page });
            return true;
        }
        // The child's key is the entry after it, the one that goes up.
        children.push_back({ nextPage(), end < m_ids.size() ? m_ids[end] : 0 });
        if (!append(fill.page.data()))
            return false;
    }
    return buildUpperLevels(std::move(children), indexInterior, m_indexRoot);
}

bool SingleUserFile::finish()
{
    if (m_failed || !m_file.isOpen())
        return false;
    bool ok = true;
    if (m_leaf.cells > 0) {
        if (m_leaves.empty()) {
            m_leaf.close();
            m_roots.push_back({ m_tableRoot, m_leaf.page });
        } else {
            ok = flushLeaf() && buildUpperLevels(std::move(m_leaves), tableInterior, m_tableRoot);
        }
    }
    ok = ok && (m_indexRoot == 0 || buildIndex()) && writeOut();
    // The roots go in their places once every other page is out.
    for (const auto &[number, page] : m_roots)
        ok = ok && writeAt(number, page.data(), pageSize);
    if (ok && !m_ids.empty()) {
        // The header counts the pages; it is believed while its two counters of changes agree.
        const std::uint32_t changes = get32(m_first.data() + 24) + 1;
        put32(m_first.data() + 24, changes);
        put32(m_first.data() + 92, changes);
        put32(m_first.data() + 28, m_pages);
        ok = writeAt(1, m_first.data(), 100);
    }
    // The file is on the disk before it takes the name, which it takes in one step.
    ok = ok && FileReplace::flush(m_file);
    close();
    ok = ok && FileReplace::replace(m_part, m_path);
    m_finished = ok;
    m_failed = !ok;
    return ok;
}
