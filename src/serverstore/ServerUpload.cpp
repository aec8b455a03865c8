#include "ServerUpload.h"

#include "Database.h"
#include "LookupListFile.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "TextCodec.h"
#include "UploadReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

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
        // A refused right at any step: the upload sets the log's triggers and indexes aside, which
        // its owner alone may do.
        const QString why = result.error() == PgError::PermissionDenied
            ? QStringLiteral("只有记录库的所有者才能上传，这个登录名没有所需的权限。")
            : QString();
        m_err << QStringLiteral("上传失败，没有上传任何记录和名单：服务器上的记录库是空的（表已建好）。%1%2：%3")
                     .arg(why, step, result.message())
              << Qt::endl;
        return true;
    }

    // Whether the login may upload: the log's owner (a member of the role that owns its table), or,
    // where there is no log yet, a login that may create it, which then owns it. Asked before
    // anything is changed, so that a recruiter hears who may, rather than the refusal of one of the
    // steps on the way.
    bool loginMayUpload()
    {
        const PgResult owner = m_server.execute(
            "select pg_get_userbyid(c.relowner), pg_has_role(session_user, c.relowner, 'USAGE'), session_user"
            " from pg_class c where c.oid = to_regclass('main_qzpt_com')");
        if (!owner.ok()) {
            m_err
                << QStringLiteral("上传失败，没有上传任何记录和名单：无法查看服务器上的记录库：%1").arg(owner.message())
                << Qt::endl;
            return false;
        }
        if (owner.rowCount() == 1) {
            if (owner.text(0, 1) == QStringLiteral("t"))
                return true;
            m_err << QStringLiteral("上传失败，没有上传任何记录和名单：只有记录库的所有者才能上传。"
                                    "服务器上的记录库属于登录名 %1，登录名 %2 不能上传：请用 %1 登录后再上传。")
                         .arg(owner.text(0, 0), owner.text(0, 2))
                  << Qt::endl;
            return false;
        }
        const PgResult creator
            = m_server.execute("select coalesce(has_schema_privilege(current_schema(), 'CREATE'), false), session_user,"
                               " pg_get_userbyid(d.datdba), coalesce(current_schema(), '') from pg_database d"
                               " where d.datname = current_database()");
        if (creator.ok() && creator.rowCount() == 1 && creator.text(0, 0) == QStringLiteral("f")) {
            m_err << QStringLiteral("上传失败，没有上传任何记录和名单：只有记录库的所有者才能上传。"
                                    "服务器上还没有记录库，登录名 %1 无权建立它（没有 schema %3 的 CREATE 权限）："
                                    "请用数据库的所有者 %2 登录后再上传，或者请管理员授予 %1 这个权限。")
                         .arg(creator.text(0, 1), creator.text(0, 2), creator.text(0, 3))
                  << Qt::endl;
            return false;
        }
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
                UploadReader::appendEscaped(buffer, utf8.constData(), utf8.size());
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
        // The records are stamped as the trigger would: with the login itself.
        const PgResult login = m_server.execute("select session_user");
        if (serverFails(login, QStringLiteral("无法上传记录")))
            return false;
        m_login = login.bytes(0, 0);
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
    // triggers (the stamps, the change numbers, the stored day, the check of the ids, the history,
    // the notification) are set aside and their work done here at once, and its indexes, the
    // primary key's included, are made anew once the rows are in, each in one pass instead of a
    // million insertions. All of it inside the upload's transaction: a failure puts the triggers
    // and the indexes back as they were.
    bool setTableAside()
    {
        const QString step = QStringLiteral("无法准备上传");
        // The table as the upload's statements find it. A key that another table's foreign key
        // refers to stays.
        PgResult result = m_server.execute(
            "select quote_ident(c.conname), pg_get_constraintdef(c.oid) from pg_constraint c"
            " where c.conrelid = 'main_qzpt_com'::regclass and c.contype in ('p', 'u')"
            " and not exists (select from pg_constraint f where f.contype = 'f' and f.conindid = c.conindid)");
        if (serverFails(result, step))
            return false;
        for (int r = 0; r < result.rowCount(); ++r) {
            m_constraints.push_back({ result.bytes(r, 0), result.bytes(r, 1) });
            if (serverFails(m_server.execute("alter table main_qzpt_com drop constraint " + result.bytes(r, 0)), step))
                return false;
        }
        result
            = m_server.execute("select pg_get_indexdef(i.indexrelid), quote_ident(x.relname) from pg_index i"
                               " join pg_class x on x.oid = i.indexrelid where i.indrelid = 'main_qzpt_com'::regclass"
                               " and not exists (select from pg_constraint k where k.conindid = i.indexrelid)");
        if (serverFails(result, step))
            return false;
        for (int r = 0; r < result.rowCount(); ++r) {
            m_indexes.push_back(result.bytes(r, 0));
            if (serverFails(m_server.execute("drop index " + result.bytes(r, 1)), step))
                return false;
        }
        // The triggers go, to be made again as they were (some fire also for a session that loads
        // as a replica, some may be disabled): a trigger merely disabled would still have the copy
        // insert row by row and keep every row for the history's statement trigger.
        result
            = m_server.execute("select quote_ident(tgname), pg_get_triggerdef(oid), tgenabled from pg_trigger"
                               " where tgrelid = 'main_qzpt_com'::regclass and not tgisinternal and tgconstraint = 0");
        if (serverFails(result, step))
            return false;
        for (int r = 0; r < result.rowCount(); ++r) {
            m_triggers.push_back({ result.bytes(r, 0), result.bytes(r, 1), result.bytes(r, 2) });
            if (serverFails(m_server.execute("drop trigger " + result.bytes(r, 0) + " on main_qzpt_com"), step))
                return false;
        }
        // The indexes are made by as many of the server's parallel workers as it lets one statement
        // have, with memory enough to sort each in one go; by the table's size alone it would give
        // a million records three. The table's own setting is put back afterwards.
        result = m_server.execute("select option_value from pg_options_to_table((select reloptions from pg_class"
                                  " where oid = 'main_qzpt_com'::regclass)) where option_name = 'parallel_workers'");
        if (serverFails(result, step))
            return false;
        m_parallelWorkers = result.rowCount() == 1 ? result.bytes(0, 0) : QByteArray();
        return !serverFails(m_server.execute("set local maintenance_work_mem = '1GB'"), step)
            && !serverFails(m_server.execute("set local max_parallel_maintenance_workers = 8"), step)
            && !serverFails(m_server.execute("alter table main_qzpt_com set (parallel_workers = 8)"), step);
    }

    // What the triggers would have written for the records added (version 1 and when, by the
    // columns' defaults; who, a change number and the stored day, by the copy), the indexes, and
    // the history's one entry for the upload, which every record it brought shows.
    bool putTableBack(qint64 records, const QString &file, const QByteArray &ids)
    {
        const QString step = QStringLiteral("无法完成上传");
        if (records >= 100000)
            m_out << QStringLiteral("记录已全部复制，正在建立索引和修改记录……") << Qt::endl;
        for (const auto &[name, definition] : m_constraints) {
            if (serverFails(
                    m_server.execute("alter table main_qzpt_com add constraint " + name + ' ' + definition), step))
                return false;
        }
        for (const QByteArray &index : m_indexes) {
            if (serverFails(m_server.execute(index), step))
                return false;
        }
        // A number read from the catalog, not a value of anyone's choosing.
        if (serverFails(m_server.execute(m_parallelWorkers.isEmpty()
                                ? QByteArray("alter table main_qzpt_com reset (parallel_workers)")
                                : "alter table main_qzpt_com set (parallel_workers = " + m_parallelWorkers + ')'),
                step))
            return false;
        if (records > 0
            && serverFails(
                m_server.execute("insert into record_history (at, who, action, changes, records)"
                                 " values (now(), session_user, 'upload', jsonb_build_object('file', $1::text),"
                                 " $2::int8multirange)",
                    { file, QString::fromLatin1(ids) }),
                step))
            return false;
        if (serverFails(
                m_server.execute(
                    "select setval('main_qzpt_com_changes', greatest($1::bigint, 1), $1::bigint > 0)", { records }),
                step))
            return false;
        for (const Trigger &trigger : m_triggers) {
            if (serverFails(m_server.execute(trigger.definition), step))
                return false;
            const QByteArray how = trigger.enabled == "A" ? "enable always"
                : trigger.enabled == "R"                  ? "enable replica"
                : trigger.enabled == "D"                  ? "disable"
                                                          : QByteArray();
            if (!how.isEmpty()
                && serverFails(m_server.execute("alter table main_qzpt_com " + how + " trigger " + trigger.name), step))
                return false;
        }
        return !serverFails(m_server.execute("select pg_notify('main_qzpt_com_changed', '')"), step);
    }

    bool moveIdentityOn()
    {
        // The records brought their own ids, which the identity knows nothing of: a record added
        // next on the server is to get the id after the highest, as it would have in the file.
        return !serverFails(m_server.execute("select setval(pg_get_serial_sequence('main_qzpt_com', 'id'),"
                                             " greatest(coalesce(max(id), 0), 0) + 1, false) from main_qzpt_com"),
            QStringLiteral("无法设置下一条记录的编号"));
    }

    // The ids of the records copied, for the upload's history entry.
    QByteArray ids() const { return m_ids; }

private:
    enum class Copy { Done, Failed, FileHoldsGbk };

    Copy copyRecordsReadAs(Database &db, TextCodec::StoredFile file, qint64 &copied)
    {
        const QString step = QStringLiteral("无法上传记录");
        PgResult result = m_server.beginCopy("copy main_qzpt_com (" + UploadReader::copyColumns() + ") from stdin");
        if (serverFails(result, step))
            return Copy::Failed;
        QElapsedTimer sinceShown;
        sinceShown.start();
        UploadReader reader(db, file, m_login);
        bool sent = true;
        for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next()) {
            if (!m_server.putCopyData(piece)) {
                sent = false;
                reader.stop();
                break;
            }
            if (sinceShown.elapsed() >= 1000) {
                m_out << QStringLiteral("已复制 %1 / %2 条记录").arg(reader.read()).arg(reader.total()) << Qt::endl;
                sinceShown.restart();
            }
        }
        copied = reader.read();
        if (!sent) {
            // The server stopped taking lines; why comes with the end of the COPY.
            result = m_server.endCopy(QStringLiteral("upload stopped"));
            serverFails(result.ok() ? PgResult(PgError::ConnectionLost, m_server.errorMessage()) : result, step);
            return Copy::Failed;
        }
        switch (reader.outcome()) {
        case UploadReader::Outcome::FileHoldsGbk:
            // Ending the COPY with a reason makes the server store none of its lines.
            m_server.endCopy(QStringLiteral("read again"));
            return Copy::FileHoldsGbk;
        case UploadReader::Outcome::ReadFailed:
        case UploadReader::Outcome::Reading:
            m_server.endCopy(QStringLiteral("upload stopped"));
            m_err << QStringLiteral(
                "上传失败，没有上传任何记录和名单：服务器上的记录库是空的（表已建好）。文件读到第 %1 条记录时出错"
                "（文件已损坏或被其他程序占用）。")
                         .arg(copied + 1)
                  << Qt::endl;
            return Copy::Failed;
        case UploadReader::Outcome::Done:
            break;
        }
        m_ids = reader.idRanges();
        return serverFails(m_server.endCopy(), step) ? Copy::Failed : Copy::Done;
    }

    PgConnection &m_server;
    QTextStream &m_out;
    QTextStream &m_err;
    TextCodec::StoredFile m_file = TextCodec::StoredFile::Utf8Only;
    QByteArray m_login; // the session's login, which stamps the records
    QByteArray m_ids; // the ids copied, as an int8multirange's text
    std::vector<std::pair<QByteArray, QByteArray>> m_constraints; // the keys set aside: name, definition
    std::vector<QByteArray> m_indexes; // the statements that make the indexes set aside
    QByteArray m_parallelWorkers; // the table's own parallel_workers, or none
    struct Trigger {
        QByteArray name;
        QByteArray definition; // the statement that makes it
        QByteArray enabled; // pg_trigger's tgenabled: O, A (always), R (replica) or D (disabled)
    };
    std::vector<Trigger> m_triggers; // the triggers set aside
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
    if (!db.open(info.absoluteFilePath()) || !db.query(QString::fromLatin1(UploadReader::query())).isOpen()) {
        err << QStringLiteral("无法上传：文件“%1”不是招聘记录文件，或者无法读写（只读、损坏或被其他程序占用）。")
                   .arg(file)
            << Qt::endl;
        return 1;
    }

    Upload upload(server, out, err);
    if (!upload.loginMayUpload())
        return 1;
    // The tables are created in a transaction of their own: an upload that fails afterwards
    // leaves an empty log, which is as good as none.
    const PgResult schema = PgSchema::ensure(server);
    if (!schema.ok()) {
        // The tables are not there (or of another version): nothing is said of them.
        err << QStringLiteral("上传失败，没有上传任何记录和名单：无法在服务器上建立记录库：%1").arg(schema.message())
            << Qt::endl;
        return 1;
    }
    if (upload.serverFails(server.execute("begin"), QStringLiteral("无法开始上传")))
        return 1;
    std::vector<int> listCounts;
    qint64 records = 0;
    const bool copied = upload.logIsEmpty() && upload.copyLists(info.absolutePath(), listCounts)
        && upload.setTableAside() && upload.copyRecords(db, records)
        && upload.putTableBack(records, QDir::toNativeSeparators(info.absoluteFilePath()), upload.ids())
        && upload.moveIdentityOn() && !upload.serverFails(server.execute("commit"), QStringLiteral("无法完成上传"));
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
