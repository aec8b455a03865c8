#include "SingleUserFile.h"

#include "Database.h"
#include "ReadAheadVfs.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

SingleUserFile::SingleUserFile(const QString &path)
    : m_path(path)
    , m_part(path + QStringLiteral(".part"))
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
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool SingleUserFile::begin()
{
    QFile::remove(m_part);
    const QByteArray name = QDir::toNativeSeparators(m_part).toUtf8();
    // The file is nobody's until it takes the path: no other program reads or locks it meanwhile,
    // and a writing that breaks off is thrown away whole. So it needs no journal, and it is brought
    // to the disk once, by the commit that also makes its table, whose pages the file layer writes
    // 64 KiB at a time.
    // One thread writes it: SQLite's own locking of every call would only cost time.
    const QByteArray script = "PRAGMA journal_mode=OFF; PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-4096; begin; "
        + Database::emptyDatabaseScript();
    const bool ok = sqlite3_open_v2(name.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, ReadAheadVfs::gatheringName())
            == SQLITE_OK
        && sqlite3_exec(m_db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(m_db,
               "insert into main_qzpt_com (id,addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?,?)", -1,
               &m_insert, nullptr)
            == SQLITE_OK;
    m_failed = !ok;
    return ok;
}

bool SingleUserFile::add(const StoredRow &row)
{
    if (m_failed || !m_insert)
        return false;
    sqlite3_bind_int64(m_insert, 1, row.id);
    for (int f = 0; f < RecordFields::Count; ++f) {
        const QByteArrayView value = row.fields[size_t(f)];
        // The bytes are the caller's only during this call: SQLite copies them as the row is stepped.
        if (value.data())
            sqlite3_bind_text(m_insert, f + 2, value.data(), int(value.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(m_insert, f + 2);
    }
    m_failed = sqlite3_step(m_insert) != SQLITE_DONE;
    sqlite3_reset(m_insert);
    return !m_failed;
}

bool SingleUserFile::finish()
{
    if (m_failed || !m_db)
        return false;
    // The commit is on the disk before the file takes the name.
    bool ok = sqlite3_finalize(m_insert) == SQLITE_OK;
    m_insert = nullptr;
    ok = ok && sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    close();
    if (ok) {
        QFile::remove(m_path);
        ok = QFile::rename(m_part, m_path);
    }
    m_finished = ok;
    m_failed = !ok;
    return ok;
}
