#include "LookupList.h"

#include "Database.h"
#include "EditorSession.h"
#include "LookupListFile.h"
#include "RecordStore.h"

#include <QComboBox>

namespace LookupList {

namespace {
const QString lineEnd = QStringLiteral("\r\n");
}

QString filePath(const QString &runDirectory, const QString &name)
{
    return LookupListFile::path(Database::dataFolder(runDirectory), name);
}

QString readText(const QString &path)
{
    return LookupListFile::readText(path);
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
    // A log shared on a server keeps the lists beside its records; a file leaves them to the files.
    if (const std::optional<QString> kept = session.db.lookupListText(name))
        return *kept;
    return readText(filePath(session.runDirectory, name));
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
