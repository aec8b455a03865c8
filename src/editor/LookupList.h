#pragma once

#include "EditorSession.h"

#include <QString>
#include <QStringList>

class QComboBox;
struct Record;

// The three name lists that the store keeps ("主体", "邀约者", "面试人"), one name per CR LF line, as
// they feed the record editor's combo boxes.
namespace LookupList {

// The names of a list text: the pieces between CR LF, empty ones left out, in order, duplicates
// kept. A lone CR or LF belongs to its name.
QStringList names(const QString &text);

// The row snapshot's member that a list offers as its preferred value.
QString preferredValue(const Record &snapshot, const QString &name);

// Refills a record editor combo box from a list's text. In modify mode the record's own value is put
// at the top when the list text lacks it followed by CR LF; in both modes the preferred value
// becomes the box's text. The list itself is never changed.
void fillComboFromText(QComboBox *combo, const QString &text, EditorMode mode, const QString &preferred);

// A list's text as the session's store keeps it.
QString listText(EditorSession &session, const QString &name);

} // namespace LookupList
