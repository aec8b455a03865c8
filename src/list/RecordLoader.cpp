#include "RecordLoader.h"

#include "Database.h"
#include "DateText.h"

namespace RecordLoader {

LoadResult load(Database &db, const ListQuery &query, const std::function<bool()> &cancelled)
{
    LoadResult result;
    RecordSet set = db.query(query.sql, query.values, cancelled);
    if (!set.isOpen())
        return result;
    result.ok = true;
    static const char *const names[RecordRows::FieldCount] = { "zt", "yys", "yps", "tel", "msr", "yndg", "bs", "yngs" };
    const int idColumn = set.columnIndex(QStringLiteral("id"));
    const int dateColumn = set.columnIndex(QStringLiteral("addtime"));
    int columns[RecordRows::FieldCount];
    for (int f = 0; f < RecordRows::FieldCount; ++f)
        columns[f] = set.columnIndex(QLatin1String(names[f]));

    QByteArray fields[RecordRows::FieldCount];
    set.step();
    while (!set.atEnd()) {
        const QByteArray date = set.rawText(dateColumn);
        for (int f = 0; f < RecordRows::FieldCount; ++f)
            fields[f] = set.rawText(columns[f]);
        const int row = result.rows.size();
        result.rows.appendStored(set.integer(idColumn), DateText::parse(date.constData(), date.size()), fields);
        if (result.rows.isYes(row, RecordRows::Yndg))
            ++result.arrived;
        if (result.rows.isYes(row, RecordRows::Yngs))
            ++result.followedUp;
        set.step();
    }
    result.cancelled = set.wasInterrupted();
    // Rows up to a damaged page or a lock are not the view: the list shows none of them.
    if (set.failed()) {
        result.ok = false;
        result.rows = RecordRows();
    }
    set.close();
    return result;
}

}
