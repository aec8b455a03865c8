// The watchers of a log on a server: the changes numbered after the highest number a watcher has
// seen are its to take (PgBatch::takeChangedRows).
#include "PgRecords.h"

#include <QMutexLocker>

int PgRecords::watchChanges()
{
    // The changes from now on: those numbered after the highest number given so far. The watchers
    // are locked only after the batch's session is let go: a batch that runs takes the two the
    // other way round (takeChangedRows).
    // The highest number is read under the import lock: every write that numbers its changes waits
    // for it, so no change with a lower number can commit after the look.
    qint64 seen = 0;
    {
        QMutexLocker locker(&m_batch.mutex);
        if (ready(m_batch, nullptr)) {
            PgConnection &connection = m_batch.connection;
            PgResult result = connection.execute("begin");
            if (result.ok())
                result = connection.execute("select main_qzpt_com_lock_for_import()");
            if (result.ok())
                result = connection.execute("select coalesce(max(change_no), 0) from main_qzpt_com");
            if (result.ok() && result.rowCount() == 1)
                seen = result.integer(0, 0);
            if (!connection.execute("commit").ok())
                connection.execute("rollback");
        }
    }
    QMutexLocker watch(&m_watchMutex);
    m_watchers[++m_lastWatcher] = seen;
    return m_lastWatcher;
}

void PgRecords::unwatchChanges(int watcher)
{
    QMutexLocker watch(&m_watchMutex);
    m_watchers.erase(watcher);
}
