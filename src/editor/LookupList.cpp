#include "LookupList.h"

#include "EditorSession.h"
#include "LookupListFile.h"
#include "RecordStore.h"

#include <QComboBox>

namespace LookupList {

namespace {
const QString lineEnd = QStringLiteral("\r\n");
}

QStringList names(const QString &text)
{
    return LookupListFile::names(text);
}

QString preferredValue(const Record &snapshot, const QString &name)
{
    if (name == QStringLiteral("主体"))
        return snapshot.entity;
    if (name == QStringLiteral("邀约者"))
        return snapshot.inviter;
    if (name == QStringLiteral("面试人"))
        return snapshot.interviewer;
    return QString();
}

QString listText(EditorSession &session, const QString &name)
{
    // A list the store cannot read offers no names.
    return session.db.lookupListText(name).valueOr(QString());
}

void fillComboFromText(QComboBox *combo, const QString &text, EditorMode mode, const QString &preferred)
{
    QString listText = text + lineEnd;
    // A plain substring search, as the list has always done: a name that only appears inside a
    // longer one ("张三" in "小张三") counts as present.
    if (mode == EditorMode::Modify && !listText.contains(preferred + lineEnd))
        listText.prepend(preferred + lineEnd);

    combo->clear();
    combo->addItems(names(listText));

    // Adding items to an empty editable box selects the first one; the box is to show the
    // preferred value instead, on its item when there is one.
    combo->setCurrentIndex(combo->findText(preferred, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(preferred);
}

} // namespace LookupList
