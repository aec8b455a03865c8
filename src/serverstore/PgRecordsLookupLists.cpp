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
        return StoreResult<>::failed(StoreFault::Rejected);
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_writer, &fault))
        return StoreResult<>::failed(fault);
    // The whole list at once, by the log's function: a colleague reads the old list or the new one,
    // never half of each, and a list of millions of names is one round trip.
    const PgResult result = m_writer.connection.execute("select lookup_list_save($1, $2)", { column, text });
    if (!result.ok())
        return StoreResult<>::failed(faultOf(result));
    return Done();
}
