#include "ServerUpload.h"

#include "Database.h"
#include "LookupListFile.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "TextCodec.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The file's columns in the order of the server's COPY: the id first, then the record's fields.
const QByteArray readSql = "select id," + RecordFields::columnList() + " from main_qzpt_com";
constexpr int columnCount = 10;
// The texts whose bytes tell whether the file holds GBK values, as a reading of the list counts
// them: the fields after the date.
constexpr int firstNameColumn = 2;

// Lines go to the server in pieces of about this size: large enough that the calls cost nothing,
// small enough that a million records never sit in memory at once.
constexpr qsizetype flushSize = 1 << 20;

// Appends a value in COPY's text format. Backslash, tab, line feed and carriage return are escaped.
// A NUL is left out: a text on the server cannot hold one, and the list shows nothing for it.
void appendEscaped(QByteArray &buffer, const char *data, qsizetype size)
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
        appendEscaped(buffer, value.data(), value.size());
        return;
    }
    const QByteArray utf8 = TextCodec::fromGbk(value.data(), value.size()).toUtf8();
    appendEscaped(buffer, utf8.constData(), utf8.size());
}

// The steps of one upload, each of which may end it; the transaction is rolled back by the caller
// when one fails.
class Upload {
public:
    Upload(PgConnection &server, QTextStream &out, QTextStream &err)
        : m_server(server)
        , m_out(out)
        , m_err(err)
    {
    }

    bool serverFails(const PgResult &result, const QString &step)
    {
        if (result.ok())
            return false;
        m_err << QStringLiteral("上传失败，没有上传任何记录和名单：服务器上的记录库是空的（表已建好）。%1：%2").arg(step, result.message()) << Qt::endl;
        return true;
    }

    bool logIsEmpty()
    {
        // Nobody adds records between our look and our copy: the lock holds colleagues' writes
        // until the upload ends (and their readings too, once the copy has put the indexes aside).
        PgResult result = m_server.execute("lock table main_qzpt_com, lookup_list in exclusive mode");
        if (serverFails(result, QStringLiteral("无法锁定服务器上的记录库")))
            return false;
        result = m_server.execute("select (select count(*) from main_qzpt_com), (select count(*) from lookup_list)");
        if (serverFails(result, QStringLiteral("无法查看服务器上的记录库")))
            return false;
        const qint64 records = result.integer(0, 0);
        const qint64 names = result.integer(0, 1);
        if (records == 0 && names == 0)
            return true;
        m_err << QStringLiteral("服务器上的记录库不是空的（已有 %1 条记录、%2 个名单项）：只能上传到空的记录库。"
                                "未上传任何内容。")
                     .arg(records)
                     .arg(names)
              << Qt::endl;
        return false;
    }

    bool copyLists(const QString &folder, std::vector<int> &counts)
    {
        PgResult result = m_server.beginCopy("copy lookup_list (list, position, name) from stdin");
        if (serverFails(result, QStringLiteral("无法上传名单")))
            return false;
        QByteArray buffer;
        for (const LookupListFile::List &list : LookupListFile::lists()) {
            const QStringList names
                = LookupListFile::names(LookupListFile::readText(LookupListFile::path(folder, list.name)));
            // Positions count from 1 in the file's order; a name the file holds twice is kept twice.
            int position = 0;
            for (const QString &name : names) {
                const QByteArray utf8 = name.toUtf8();
                buffer += list.column;
                buffer += '\t';
                buffer += QByteArray::number(++position);
                buffer += '\t';
                appendEscaped(buffer, utf8.constData(), utf8.size());
                buffer += '\n';
            }
            counts.push_back(position);
        }
        if (!m_server.putCopyData(buffer))
            return !serverFails(m_server.endCopy(QStringLiteral("upload stopped")), QStringLiteral("无法上传名单"));
        return !serverFails(m_server.endCopy(), QStringLiteral("无法上传名单"));
    }

    // What the file's values are read by: a file in which every name is UTF-8 was written by this
    // program alone and is read as UTF-8 throughout, as the list reads it after its first reading.
    // The records are copied on that assumption; the first name that is not UTF-8 proves it wrong,
    // and they are copied again by plausibility. Knowing it beforehand would take a reading of the
    // whole file of its own, for the rare file that holds another tool's GBK.
    bool copyRecords(Database &db, qint64 &copied)
    {
        if (serverFails(m_server.execute("savepoint records"), QStringLiteral("无法上传记录")))
            return false;
        for (;;) {
            switch (copyRecordsReadAs(db, m_file, copied)) {
            case Copy::Done:
                return true;
            case Copy::Failed:
                return false;
            case Copy::FileHoldsGbk:
                m_file = TextCodec::StoredFile::MayHoldGbk;
                if (serverFails(m_server.execute("rollback to savepoint records"), QStringLiteral("无法上传记录")))
                    return false;
            }
        }
    }

    // The records go into an empty table faster than the server could add them one by one: its
    // row triggers (the stamps, the change numbers, the check of the ids) are set aside and their
    // work done here at once, and its indexes but the primary key are made anew once the rows are
    // in, each in one pass instead of a million insertions. All of it inside the upload's
    // transaction: a failure puts the triggers and the indexes back as they were.
    bool setTableAside()
    {
        const QString step = QStringLiteral("无法准备上传");
        PgResult result = m_server.execute("select indexdef, quote_ident(indexname) from pg_indexes where "
                                           "schemaname = current_schema() and tablename = 'main_qzpt_com' and "
                                           "indexname <> 'main_qzpt_com_pkey'");
        if (serverFails(result, step))
            return false;
        for (int r = 0; r < result.rowCount(); ++r) {
            m_indexes.push_back(result.bytes(r, 0));
            if (serverFails(m_server.execute("drop index " + result.bytes(r, 1)), step))
                return false;
        }
        return !serverFails(m_server.execute("alter table main_qzpt_com disable trigger user"), step)
            && !serverFails(m_server.execute("set local maintenance_work_mem = '256MB'"), step);
    }

    // What the triggers would have written for each record added (version 1, who and when, by the
    // columns' defaults; a change number, by the copy), the history's entries and the indexes.
    bool putTableBack(qint64 records)
    {
        const QString step = QStringLiteral("无法完成上传");
        if (records >= 100000)
            m_out << QStringLiteral("记录已全部复制，正在建立索引和修改记录……") << Qt::endl;
        for (const QByteArray &index : m_indexes) {
            if (serverFails(m_server.execute(index), step))
                return false;
        }
        return !serverFails(m_server.execute("insert into record_history (record_id, at, who, action) "
                                             "select id, now(), session_user, 'insert' from main_qzpt_com"),
                   step)
            && !serverFails(m_server.execute("select setval('main_qzpt_com_changes', greatest($1::bigint, 1), $1::bigint > 0)",
                                { records }),
                step)
            && !serverFails(m_server.execute("alter table main_qzpt_com enable trigger user"), step)
            && !serverFails(m_server.execute("select pg_notify('main_qzpt_com_changed', '')"), step);
    }

    bool moveIdentityOn()
    {
        // The records brought their own ids, which the identity knows nothing of: a record added
        // next on the server is to get the id after the highest, as it would have in the file.
        return !serverFails(m_server.execute("select setval(pg_get_serial_sequence('main_qzpt_com', 'id'),"
                                             " greatest(coalesce(max(id), 0), 0) + 1, false) from main_qzpt_com"),
            QStringLiteral("无法设置下一条记录的编号"));
    }

private:
    enum class Copy { Done, Failed, FileHoldsGbk };

    Copy copyRecordsReadAs(Database &db, TextCodec::StoredFile file, qint64 &copied)
    {
        const QString step = QStringLiteral("无法上传记录");
        PgResult result = m_server.beginCopy(
            "copy main_qzpt_com (id," + RecordFields::columnList() + ",change_no) from stdin");
        if (serverFails(result, step))
            return Copy::Failed;
        // How many there are, for the progress shown on the terminal while they go.
        RecordSet counted = db.query(QStringLiteral("select count(*) from main_qzpt_com"));
        counted.step();
        const qint64 total = counted.atEnd() ? 0 : counted.integer(0);
        counted.close();
        QElapsedTimer sinceShown;
        sinceShown.start();
        RecordSet set = db.query(QString::fromLatin1(readSql));
        int columns[columnCount];
        for (int c = 0; c < columnCount; ++c)
            columns[c] = c;
        QByteArrayView values[columnCount];
        QByteArray buffer;
        buffer.reserve(flushSize + 64 * 1024);
        bool sent = set.isOpen();
        bool holdsGbk = false;
        copied = 0;
        for (set.step(); sent && !holdsGbk && !set.atEnd(); set.step()) {
            set.rawBytes(columns, columnCount, values);
            for (int c = 0; c < columnCount; ++c) {
                if (c > 0)
                    buffer += '\t';
                if (c >= firstNameColumn && file == TextCodec::StoredFile::Utf8Only && values[c].data()
                    && TextCodec::isStoredGbk(values[c].data(), values[c].size(), file))
                    holdsGbk = true;
                appendStored(buffer, values[c], file);
            }
            // The change number the row trigger would have given: one each, in the file's order.
            buffer += '\t';
            buffer += QByteArray::number(++copied);
            buffer += '\n';
            if (buffer.size() >= flushSize) {
                sent = m_server.putCopyData(buffer);
                buffer.clear();
                if (sinceShown.elapsed() >= 1000) {
                    m_out << QStringLiteral("已复制 %1 / %2 条记录").arg(copied).arg(total) << Qt::endl;
                    sinceShown.restart();
                }
            }
        }
        if (holdsGbk) {
            // Ending the COPY with a reason makes the server store none of its lines.
            m_server.endCopy(QStringLiteral("read again"));
            return Copy::FileHoldsGbk;
        }
        if (sent && !buffer.isEmpty())
            sent = m_server.putCopyData(buffer);
        if (!set.isOpen() || set.failed()) {
            m_server.endCopy(QStringLiteral("upload stopped"));
            m_err << QStringLiteral("上传失败，没有上传任何记录和名单：服务器上的记录库是空的（表已建好）。文件读到第 %1 条记录时出错"
                                    "（文件已损坏或被其他程序占用）。")
                         .arg(copied + 1)
                  << Qt::endl;
            return Copy::Failed;
        }
        if (!sent) {
            // The server stopped taking lines; why comes with the end of the COPY.
            result = m_server.endCopy(QStringLiteral("upload stopped"));
            serverFails(result.ok() ? PgResult(PgError::ConnectionLost, m_server.errorMessage()) : result, step);
            return Copy::Failed;
        }
        return serverFails(m_server.endCopy(), step) ? Copy::Failed : Copy::Done;
    }

    PgConnection &m_server;
    QTextStream &m_out;
    QTextStream &m_err;
    TextCodec::StoredFile m_file = TextCodec::StoredFile::Utf8Only;
    std::vector<QByteArray> m_indexes; // the statements that make the indexes set aside
};

} // namespace

int ServerUpload::run(const QString &file, PgConnection &server, QTextStream &out, QTextStream &err)
{
    if (!server.isOpen()) {
        const QString why = server.errorMessage();
        err << QStringLiteral("无法上传：没有连接到服务器。") << why << Qt::endl;
        return 1;
    }
    const QFileInfo info(file);
    if (!info.isFile()) {
        err << QStringLiteral("无法上传：找不到文件“%1”。").arg(file) << Qt::endl;
        return 1;
    }
    Database db;
    if (!db.open(info.absoluteFilePath()) || !db.query(QString::fromLatin1(readSql)).isOpen()) {
        err << QStringLiteral("无法上传：文件“%1”不是招聘记录文件，或者无法读写（只读、损坏或被其他程序占用）。")
                   .arg(file)
            << Qt::endl;
        return 1;
    }

    Upload upload(server, out, err);
    // The tables are created in a transaction of their own: an upload that fails afterwards
    // leaves an empty log, which is as good as none.
    if (upload.serverFails(PgSchema::ensure(server), QStringLiteral("无法在服务器上建立记录库")))
        return 1;
    if (upload.serverFails(server.execute("begin"), QStringLiteral("无法开始上传")))
        return 1;
    std::vector<int> listCounts;
    qint64 records = 0;
    const bool copied = upload.logIsEmpty() && upload.copyLists(info.absolutePath(), listCounts)
        && upload.setTableAside() && upload.copyRecords(db, records) && upload.putTableBack(records)
        && upload.moveIdentityOn()
        && !upload.serverFails(server.execute("commit"), QStringLiteral("无法完成上传"));
    if (!copied) {
        server.execute("rollback");
        return 1;
    }
    out << QStringLiteral("已上传 %1 条记录；名单：主体 %2 个，邀约者 %3 个，面试人 %4 个。")
               .arg(records)
               .arg(listCounts.at(0))
               .arg(listCounts.at(1))
               .arg(listCounts.at(2))
        << Qt::endl;
    return 0;
}
