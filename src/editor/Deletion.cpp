#include "Deletion.h"

#include "EditorSession.h"
#include "FaultWording.h"
#include "Prompts.h"
#include "RecordListController.h"
#include "RecordStore.h"

namespace Deletion {

void deleteSelected(EditorSession &session, const QList<int> &selectedRows)
{
    const QString title = QStringLiteral("墨川提醒您：");
    if (selectedRows.isEmpty()) {
        session.prompts.message(QStringLiteral("至少选择一个信息才能删除！"), title, Prompts::Icon::None);
        return;
    }
    const QString question = QStringLiteral("您确定要删除选择好的这") + QString::number(selectedRows.size())
        + QStringLiteral("个信息吗？");
    if (!session.prompts.message(question, title, Prompts::Icon::Question, Prompts::Buttons::OkCancel))
        return;

    // One statement per record, each taking effect at once: a failure leaves the others deleted.
    // The list is read again afterwards whatever became of each.
    session.list.write([&] {
        const RecordListModel *model = session.list.model();
        for (int row : selectedRows) {
            const StoreResult<> removed = session.db.remove(model->recordAt(row).id);
            if (!removed.ok()) {
                FaultWording::tell(session.prompts, FaultWording::Command::Delete, removed.fault());
                // Every further row would wait out the same lock, or meet the same lost connection
                // or missing right: the rest stay, and the user is told once.
                if (removed.fault() == StoreFault::Busy || removed.fault() == StoreFault::Disconnected
                    || removed.refused())
                    break;
            }
        }
        return true;
    });
}

} // namespace Deletion
