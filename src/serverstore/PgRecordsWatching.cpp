// The watchers of a log on a server: the changes of the transactions that the server's snapshot of
// a watcher's last look did not see are its to take (PgBatch::takeChangedRows).
#include "PgRecords.h"

#include <QMutexLocker>

int PgRecords::watchChanges()
{
    // The changes from now on: those of the transactions that the server's snapshot of now does
    // not see (PgBatch::takeChangedRows). The watchers are locked only after the batch's session
    // is let go: a batch that runs takes the two the other way round.
    QByteArray seen;
    {
        QMutexLocker locker(&m_batch.mutex);
        if (ready(m_batch, nullptr)) {
            const PgResult result = m_batch.connection.execute("select pg_current_snapshot()::text");
            if (result.ok() && result.rowCount() == 1)
                seen = result.bytes(0, 0);
        }
    }
    QMutexLocker watch(&m_watchMutex);
    m_watchers[++m_lastWatcher] = 0;
    // No snapshot (the server could not be asked): every change since the oldest one counts.
    m_watchSnapshots[m_lastWatcher] = { seen.isEmpty() ? QByteArray("1:1:") : seen, {}, {} };
    return m_lastWatcher;
}

void PgRecords::unwatchChanges(int watcher)
{
    QMutexLocker watch(&m_watchMutex);
    m_watchers.erase(watcher);
    m_watchSnapshots.erase(watcher);
}
