#include "Deletion.h"

#include "EditorSession.h"
#include "FaultWording.h"
#include "ListPlace.h"
#include "Prompts.h"
#include "RecordListController.h"
#include "RecordStore.h"
#include "WorkerWait.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <utility>
#include <vector>

namespace Deletion {

void deleteSelected(EditorSession &session, const QList<int> &selectedRows, const Progress &progress)
{
    if (selectedRows.isEmpty()) {
        FaultWording::tell(session.prompts, FaultWording::Notice::NothingSelected);
        return;
    }
    if (!FaultWording::tell(
            session.prompts, FaultWording::Notice::ConfirmDeletion, { QString::number(selectedRows.size()) }))
        return;

    // The rows stay as they are until the list is read again at the end: their records are taken now.
    const RecordListModel *model = session.list.model();
    RecordIds ids;
    ids.reserve(size_t(selectedRows.size()));
    for (int row : selectedRows)
        ids.push_back(model->recordAt(row).id);
    const qint64 following = ListPlace::followingRecord(model->rows(), selectedRows);
    const int total = int(ids.size());

    // Each record is deleted on its own terms: a failure leaves the others deleted. The list is read
    // again afterwards, once, whatever became of each.
    session.list.writeShowing([&](qint64 &shown) {
        shown = following;
        std::atomic<int> done { 0 };
        std::vector<std::pair<size_t, StoreFault>> failures;
        QTimer ticker;
        if (progress) {
            progress(0, total);
            ticker.setInterval(100);
            QObject::connect(&ticker, &QTimer::timeout, [&] { progress(done.load(), total); });
            ticker.start();
        }
        // On a worker: a deletion of tens of thousands takes seconds, and another program holding the
        // file makes it wait; the window paints meanwhile.
        QThreadPool worker;
        runAndWait(worker, [&] {
            session.db.removeEach(ids, [&](size_t index, const StoreResult<> &removed) {
                done.store(int(index) + 1);
                if (removed.ok())
                    return true;
                failures.emplace_back(index, removed.fault());
                // Every further record would wait out the same lock, or meet the same lost
                // connection, missing right or file that cannot be written: the rest stay, and the
                // user is told once, not once for each of thousands of rows. A record refused on
                // its own (a rule of the store, one changed or gone meanwhile) is told and the
                // others go on.
                switch (removed.fault()) {
                case StoreFault::Busy:
                case StoreFault::Disconnected:
                case StoreFault::Denied:
                case StoreFault::DiskFull:
                case StoreFault::ReadOnly:
                case StoreFault::Io:
                    return false;
                default:
                    return true;
                }
            });
            return true;
        });
        ticker.stop();
        if (progress)
            progress(total, total);
        for (const auto &failure : failures)
            FaultWording::tell(session.prompts, FaultWording::Command::Delete, failure.second);
        return true;
    });
}

} // namespace Deletion
