// The lookup lists of a log on a server, kept in its table lookup_list.
#include "PgRecords.h"

#include "LookupListFile.h"
#include "PgStatements.h"

#include <QMutexLocker>

using PgStatements::listTextSql;

namespace {
QString listColumn(const QString &name)
{
    for (const LookupListFile::List &list : LookupListFile::lists()) {
        if (list.name == name)
            return QString::fromLatin1(list.column);
    }
    return QString();
}
}

StoreResult<QString> PgRecords::lookupListText(const QString &name)
{
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer, [&name](PgConnection &connection) { return connection.execute(listTextSql, { listColumn(name) }); },
        &fault);
    if (!result.ok())
        return StoreResult<QString>::failed(fault);
    return result.rowCount() == 1 ? result.text(0, 0) : QString();
}

StoreResult<> PgRecords::saveLookupList(const QString &name, const QString &text)
{
    const QString column = listColumn(name);
    if (column.isEmpty())
        return StoreResult<>::failed(StoreFault::None);
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_writer, &fault))
        return StoreResult<>::failed(fault);
    PgConnection &connection = m_writer.connection;
    // The whole list at once: a colleague reads the old list or the new one, never half of each.
    PgResult result = connection.execute("begin");
    if (result.ok())
        result = connection.execute("delete from lookup_list where list=$1", { column });
    // Every line in one statement, split by the server as the text splits into lines here, an empty
    // text into one empty line: a list of millions of names is one round trip, not millions.
    if (result.ok()) {
        result = connection.execute("insert into lookup_list (list, position, name) select $1, position, name "
                                    "from unnest(case when $2 = '' then array[''] else string_to_array($2, E'\\r\\n') "
                                    "end) with ordinality as lines(name, position)",
            { column, text });
    }
    if (result.ok())
        result = connection.execute("commit");
    if (!result.ok())
        connection.execute("rollback");
    if (!result.ok())
        return StoreResult<>::failed(faultOf(result));
    return Done();
}
