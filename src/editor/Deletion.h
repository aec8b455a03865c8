#pragma once

#include <QList>

struct EditorSession;

// Toolbar button 6: deletes the records of the selected list rows after one confirmation.
namespace Deletion {
void deleteSelected(EditorSession &session, const QList<int> &selectedRows);
}
