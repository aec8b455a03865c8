#include "Deletion.h"

#include "EditorSession.h"

namespace Deletion {
void deleteSelected(EditorSession &, const QList<int> &) { }
}
