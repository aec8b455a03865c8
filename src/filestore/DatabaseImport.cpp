// The import into the single-user file: the pairs of every record, which the import's key table
// starts from, the batch that stores its lines (WriteBatch), and the watchers that keep the key table
// current with the records changed meanwhile.
#include "Database.h"
#include "FileStatements.h"
#include "WriteBatch.h"

#include <sqlite3.h>

using FileStatements::doneOf;

StoreResult<> Database::readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink)
{
    // What fails here is the file (another program's lock, a damaged page), which the import words
    // by its fault.
    RecordSet set = query(QString::fromLatin1("select id," + RecordFields::pairColumns() + " from main_qzpt_com"));
    set.step();
    while (!set.atEnd()) {
        // A NULL never equals a text, so such a record has no pair to match.
        if (!set.isNull(1) && !set.isNull(2))
            sink(set.integer(0), set.text(1), set.text(2));
        set.step();
    }
    if (set.failed())
        return StoreResult<>::failed(set.fault());
    return Done();
}

std::unique_ptr<ImportSession> Database::beginImport()
{
    return std::make_unique<WriteBatch>(*this);
}

void Database::changeHook(void *self, int operation, const char *, const char *, long long rowid)
{
    if (operation != SQLITE_INSERT && operation != SQLITE_UPDATE)
        return;
    for (Watcher &watcher : static_cast<Database *>(self)->m_watchers)
        watcher.rows.push_back(rowid);
}

int Database::watchChanges()
{
    QMutexLocker<FairLock> locker(&m_mutex);
    if (!m_db)
        return 0;
    const int watcher = ++m_lastWatcher;
    Watcher looked;
    looked.dataVersion = integerLocked("pragma data_version", {}).value_or(0);
    looked.maxRowid = integerLocked("select coalesce(max(rowid), 0) from main_qzpt_com", {}).value_or(0);
    m_watchers.insert(watcher, looked);
    sqlite3_update_hook(m_db, &Database::changeHook, this);
    return watcher;
}

void Database::unwatchChanges(int watcher)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    m_watchers.remove(watcher);
    if (m_db && m_watchers.isEmpty())
        sqlite3_update_hook(m_db, nullptr, nullptr);
}
