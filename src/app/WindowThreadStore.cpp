/*
 * Wraps another store and decides, call by call, on which thread that store does the work. Calls
 * through offWindow compare the current thread with the application's: on that thread the work
 * goes to a worker of m_pool through runAndWait, on others it runs in place. The remaining calls
 * are forwarded directly on the caller's thread. The store is held by reference, so it must
 * outlive this object; results and faults come back as the store gave them.
 */
#include "WindowThreadStore.h"

#include "WorkerWait.h"

#include <QCoreApplication>
#include <QThread>

WindowThreadStore::WindowThreadStore(RecordStore &store)
    : m_store(store)
{
    // A command waits for one answer at a time; a second thread serves a call that the waiting
    // window makes meanwhile (a timer's), which then waits for the store's own locks.
    m_pool.setMaxThreadCount(2);
}

WindowThreadStore::~WindowThreadStore()
{
    m_pool.waitForDone();
}

// The callers' lambdas capture their arguments by reference, which holds because the calling frame
// stays in place until the work has finished. The return type is the lambda's own, so one template
// serves bool, int and each StoreResult.
template <typename Work> auto WindowThreadStore::offWindow(Work work) -> decltype(work())
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no window thread to keep free. Work started from a
    // pool worker also takes this way, so it needs no second worker while it occupies one of the
    // two.
    if (!app || QThread::currentThread() != app->thread())
        return work();
    return runAndWait(m_pool, work);
}

bool WindowThreadStore::openInRunDirectory(const QString &runDirectory)
{
    return offWindow([&] { return m_store.openInRunDirectory(runDirectory); });
}

bool WindowThreadStore::isOpen() const
{
    return m_store.isOpen();
}

ViewReading WindowThreadStore::readView(const RecordView &view, const std::function<bool()> &cancelled,
    const std::function<void(const StoredRow &row)> &row, ReadingHook *hook)
{
    // The list reads on workers of its own; a reader on the window's thread hands its rows to code
    // of that thread, which has to run there.
    return m_store.readView(view, cancelled, row, hook);
}

StoreResult<std::array<int, 12>> WindowThreadStore::countMonthly(int year, MonthlyMeasure measure)
{
    return offWindow([&] { return m_store.countMonthly(year, measure); });
}

StoreResult<FlagCount> WindowThreadStore::countRange(const QDate &first, const QDate &last, RecordFields::Field flag)
{
    return offWindow([&] { return m_store.countRange(first, last, flag); });
}

StoreResult<QList<GroupCount>> WindowThreadStore::countGroups(const GroupCountQuery &query)
{
    return offWindow([&] { return m_store.countGroups(query); });
}

StoreResult<> WindowThreadStore::copyTo(const QString &path)
{
    return offWindow([&] { return m_store.copyTo(path); });
}

// On the window's thread, as ever: the target's leftovers are a file's, not the store's connection.
bool WindowThreadStore::clearCopyTarget(const QString &path)
{
    return m_store.clearCopyTarget(path);
}

bool WindowThreadStore::isDatabaseFile(const QString &path) const
{
    return m_store.isDatabaseFile(path);
}

StoreResult<> WindowThreadStore::insert(const Record &record)
{
    return offWindow([&] { return m_store.insert(record); });
}

StoreResult<> WindowThreadStore::update(const Record &record)
{
    return offWindow([&] { return m_store.update(record); });
}

StoreResult<> WindowThreadStore::remove(qint64 id)
{
    return offWindow([&] { return m_store.remove(id); });
}

void WindowThreadStore::removeEach(const RecordIds &ids, const RemovalOutcome &outcome)
{
    offWindow([&] {
        m_store.removeEach(ids, outcome);
        // The store's removeEach returns nothing; this value only gives offWindow something to
        // hand back and is dropped here.
        return true;
    });
}

StoreResult<RecordIds> WindowThreadStore::findPair(const QString &applicant, const QString &telephone)
{
    return offWindow([&] { return m_store.findPair(applicant, telephone); });
}

StoreResult<RecordIds> WindowThreadStore::findId(qint64 id)
{
    return offWindow([&] { return m_store.findId(id); });
}

StoreResult<> WindowThreadStore::readPairs(
    const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink)
{
    // An import reads them on its worker.
    return m_store.readPairs(sink);
}

// The session is the store's own and passes to the caller unwrapped, so calls on it do not go
// through offWindow.
std::unique_ptr<ImportSession> WindowThreadStore::beginImport()
{
    return m_store.beginImport();
}

int WindowThreadStore::watchChanges()
{
    return offWindow([&] { return m_store.watchChanges(); });
}

void WindowThreadStore::unwatchChanges(int watcher)
{
    m_store.unwatchChanges(watcher);
}

StoreResult<QString> WindowThreadStore::lookupListText(const QString &name)
{
    return offWindow([&] { return m_store.lookupListText(name); });
}

StoreResult<> WindowThreadStore::saveLookupList(const QString &name, const QString &text)
{
    return offWindow([&] { return m_store.saveLookupList(name, text); });
}

// TeamExtras is a private base, so this pointer is how callers reach the methods below. Those use
// m_store.team() without checking it, so after a null here they must not be called.
TeamExtras *WindowThreadStore::team()
{
    return m_store.team() ? this : nullptr;
}

AccessRights WindowThreadStore::rights() const
{
    return m_store.team()->rights();
}

StoreResult<RecordStamp> WindowThreadStore::stamp(qint64 id)
{
    return offWindow([&] { return m_store.team()->stamp(id); });
}

StoreResult<std::vector<HistoryEntry>> WindowThreadStore::history(qint64 id)
{
    return offWindow([&] { return m_store.team()->history(id); });
}

const QString &WindowThreadStore::conninfo() const
{
    return m_store.team()->conninfo();
}

std::vector<int> WindowThreadStore::sessionPids() const
{
    return m_store.team()->sessionPids();
}
