#pragma once

#include <QList>

#include <functional>

struct EditorSession;

// Toolbar button 6: deletes the records of the selected list rows after one confirmation.
namespace Deletion {

// Told on the window's thread how far a deletion is: done of total records, and once more with
// done equal to total when it has ended, whatever became of each record.
using Progress = std::function<void(int done, int total)>;

// The records are deleted on a worker while the window paints and shows the progress; afterwards
// the list shows the row that followed the deleted ones as current.
void deleteSelected(EditorSession &session, const QList<int> &selectedRows, const Progress &progress = {});

} // namespace Deletion
