// The watchers of a log on a server: the changes of the transactions that were running when a
// watcher last looked, and of later ones, are its to take (PgBatch::takeChangedRows).
#include "PgRecords.h"

#include <QMutexLocker>

int PgRecords::watchChanges()
{
    // The changes from now on: those of the transactions running now and of every later one (the
    // oldest running transaction's id, PgBatch::takeChangedRows). The watchers are locked only
    // after the batch's session is let go: a batch that runs takes the two the other way round.
    qint64 seen = 0;
    {
        QMutexLocker locker(&m_batch.mutex);
        if (ready(m_batch, nullptr)) {
            const PgResult result
                = m_batch.connection.execute("select pg_snapshot_xmin(pg_current_snapshot())::text::bigint");
            if (result.ok() && result.rowCount() == 1)
                seen = result.integer(0, 0);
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
