#include "UploadReader.h"

#include "Database.h"
#include "DateText.h"
#include "Record.h"

namespace {

constexpr int columnCount = 1 + RecordFields::Count; // the id and the record's fields
constexpr int dateColumn = 1 + RecordFields::Date;
// The texts whose bytes tell whether the file holds GBK values, as a reading of the list counts
// them: the fields after the date.
constexpr int firstNameColumn = dateColumn + 1;
static_assert(RecordFields::Date == 0, "the date is the first field, the names follow it");

// Lines go to the server in pieces of about this size: large enough that the calls cost nothing,
// small enough that the server, which takes in a whole piece before it stores its lines, starts on
// one soon after it is sent (with pieces of a megabyte it would wait for each in turn).
constexpr qsizetype pieceSize = 1 << 16;
// Pieces read ahead of the one being sent: the reading keeps going while the server is busy, within
// a megabyte, and a million records never sit in memory at once.
constexpr size_t piecesAhead = 16;

// A stored value as the server takes it: the UTF-8 of the text the list shows for it. UTF-8 as
// this program writes it goes as it is; GBK (another tool's), a BLOB read as its text and bytes
// that are neither (shown as replacement characters) are converted.
void appendStored(QByteArray &buffer, QByteArrayView value, TextCodec::StoredFile file)
{
    if (!value.data()) {
        buffer.append("\\N", 2);
        return;
    }
    if (!TextCodec::isStoredGbk(value.data(), value.size(), file)) {
        UploadReader::appendEscaped(buffer, value.data(), value.size());
        return;
    }
    const QByteArray utf8 = TextCodec::fromGbk(value.data(), value.size()).toUtf8();
    UploadReader::appendEscaped(buffer, utf8.constData(), utf8.size());
}

// The day the server's stored_date makes of the date as the server stores it (converted as above,
// without NULs), as year * 10000 + month * 100 + day; 0 for none. The program reads dates as the
// server does, and the common form, ten ASCII bytes, is read as it stands.
int storedDay(QByteArrayView value, TextCodec::StoredFile file)
{
    if (!value.data())
        return 0;
    if (value.size() == 10 && !TextCodec::isStoredGbk(value.data(), value.size(), file) && !value.contains('\0'))
        return DateText::parsePacked(value.data(), value.size());
    QByteArray text = TextCodec::isStoredGbk(value.data(), value.size(), file)
        ? TextCodec::fromGbk(value.data(), value.size()).toUtf8()
        : value.toByteArray();
    text.replace('\0', QByteArrayView());
    return DateText::parsePacked(text.constData(), text.size());
}

} // namespace

QByteArray UploadReader::query()
{
    return "select id," + RecordFields::columnList() + " from main_qzpt_com";
}

QByteArray UploadReader::copyColumns()
{
    return "id," + RecordFields::columnList() + ",created_by,change_no,stored_day";
}

void UploadReader::appendEscaped(QByteArray &buffer, const char *data, qsizetype size)
{
    const char *run = data;
    const char *end = data + size;
    for (const char *p = data; p < end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r' && c != '\0')
            continue;
        buffer.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '\\':
            buffer.append("\\\\", 2);
            break;
        case '\t':
            buffer.append("\\t", 2);
            break;
        case '\n':
            buffer.append("\\n", 2);
            break;
        case '\r':
            buffer.append("\\r", 2);
            break;
        default:
            break;
        }
    }
    buffer.append(run, end - run);
}

UploadReader::UploadReader(Database &db, TextCodec::StoredFile file, const QByteArray &createdBy)
    : m_db(db)
    , m_file(file)
    , m_createdBy([&createdBy] {
        QByteArray escaped;
        appendEscaped(escaped, createdBy.constData(), createdBy.size());
        return escaped;
    }())
    , m_thread([this] { readAll(); })
{
}

UploadReader::~UploadReader()
{
    stop();
    m_thread.join();
}

QByteArray UploadReader::next()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pieces.empty() || m_outcome != Outcome::Reading || m_stopped; });
    if (m_pieces.empty())
        return QByteArray();
    QByteArray piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    m_changed.notify_all();
    return piece;
}

void UploadReader::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

UploadReader::Outcome UploadReader::outcome() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outcome;
}

QByteArray UploadReader::idRanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray text = "{";
    for (const auto &[first, last] : m_ids) {
        if (text.size() > 1)
            text += ',';
        text += '[' + QByteArray::number(first) + ',' + QByteArray::number(last) + ']';
    }
    return text + '}';
}

bool UploadReader::hand(QByteArray &piece)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_pieces.size() < piecesAhead; });
    if (m_stopped)
        return false;
    m_pieces.push_back(std::move(piece));
    m_changed.notify_all();
    piece = QByteArray();
    piece.reserve(pieceSize + 64 * 1024);
    return true;
}

void UploadReader::finish(Outcome outcome)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outcome = outcome;
    m_changed.notify_all();
}

void UploadReader::appendRecord(QByteArray &buffer, const QByteArrayView *values, qint64 changeNo)
{
    for (int c = 0; c < columnCount; ++c) {
        if (c > 0)
            buffer += '\t';
        appendStored(buffer, values[c], m_file);
    }
    buffer += '\t';
    buffer += m_createdBy;
    buffer += '\t';
    buffer += QByteArray::number(changeNo);
    buffer += '\t';
    const int day = storedDay(values[dateColumn], m_file);
    if (day == 0)
        buffer.append("\\N", 2);
    else
        buffer += QByteArray::number(day);
    buffer += '\n';
}

void UploadReader::readAll()
{
    // How many there are, for the progress shown while they go.
    {
        RecordSet counted = m_db.query(QStringLiteral("select count(*) from main_qzpt_com"));
        counted.step();
        m_total = counted.atEnd() ? 0 : counted.integer(0);
    }
    RecordSet set = m_db.query(QString::fromLatin1(query()));
    if (!set.isOpen()) {
        finish(Outcome::ReadFailed);
        return;
    }
    QByteArrayView values[columnCount];
    QByteArray piece;
    piece.reserve(pieceSize + 64 * 1024);
    qint64 read = 0;
    std::vector<std::pair<qint64, qint64>> ids;
    for (set.step(); !set.atEnd(); set.step()) {
        set.rawBytes(0, columnCount, values);
        if (m_file == TextCodec::StoredFile::Utf8Only) {
            for (int c = firstNameColumn; c < columnCount; ++c) {
                if (values[c].data() && TextCodec::isStoredGbk(values[c].data(), values[c].size(), m_file)) {
                    finish(Outcome::FileHoldsGbk);
                    return;
                }
            }
        }
        const qint64 id = values[0].toLongLong();
        if (!ids.empty() && ids.back().second + 1 == id)
            ids.back().second = id;
        else
            ids.emplace_back(id, id);
        appendRecord(piece, values, ++read);
        if (piece.size() >= pieceSize) {
            m_read = read;
            if (!hand(piece))
                return;
        }
    }
    m_read = read;
    if (set.failed()) {
        finish(Outcome::ReadFailed);
        return;
    }
    if (!piece.isEmpty() && !hand(piece))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids = std::move(ids);
    }
    finish(Outcome::Done);
}
