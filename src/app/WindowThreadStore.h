#pragma once

#include "RecordStore.h"

#include <QThreadPool>

// A store as the windows use it: what a window asks of the store on its own thread (a save, a
// deletion, a backup, a record's history) runs on a worker meanwhile, so that the window keeps
// painting and its timers keep running while the store waits: for a server (a colleague's lock, a
// slow network, a server that stopped answering until the connection gives it up), or for another
// program that holds the single-user file until the file's busy timeout gives up. Clicks and keys
// wait until the answer is in, so a command goes on with its result just as if it had waited
// itself. Calls from other threads (the list's readings, an import) go to the store directly, as
// do the questions that never wait (what the login may do, our sessions). It has a team's extras
// when the store has them, and forwards them the same way.
class WindowThreadStore : public RecordStore, private TeamExtras {
public:
    explicit WindowThreadStore(RecordStore &store);
    ~WindowThreadStore() override;

    bool openInRunDirectory(const QString &runDirectory) override;
    bool isOpen() const override;
    ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook = nullptr) override;
    StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) override;
    StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) override;
    StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) override;
    StoreResult<> copyTo(const QString &path) override;
    bool clearCopyTarget(const QString &path) override;
    bool isDatabaseFile(const QString &path) const override;
    StoreResult<> insert(const Record &record) override;
    StoreResult<> update(const Record &record) override;
    StoreResult<> remove(qint64 id) override;
    // The outcomes are told on the worker that deletes.
    void removeEach(const RecordIds &ids, const RemovalOutcome &outcome) override;
    StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) override;
    StoreResult<RecordIds> findId(qint64 id) override;
    StoreResult<> readPairs(
        const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink) override;
    std::unique_ptr<ImportSession> beginImport() override;
    int watchChanges() override;
    void unwatchChanges(int watcher) override;
    StoreResult<QString> lookupListText(const QString &name) override;
    StoreResult<> saveLookupList(const QString &name, const QString &text) override;
    TeamExtras *team() override;

private:
    // The store's team extras, which exist whenever this one's are asked for.
    AccessRights rights() const override;
    StoreResult<RecordStamp> stamp(qint64 id) override;
    StoreResult<std::vector<HistoryEntry>> history(qint64 id) override;
    const QString &conninfo() const override;
    std::vector<int> sessionPids() const override;

    // Runs work on a worker while the window's thread waits with its windows painting; on any other
    // thread at once.
    template <typename Work> auto offWindow(Work work) -> decltype(work());

    RecordStore &m_store;
    QThreadPool m_pool;
};
