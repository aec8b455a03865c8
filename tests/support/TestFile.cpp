/*
 * Passes a test case's calls on to one Database that the object owns, and turns what its queries
 * read into plain texts and numbers that a case can compare.
 */
#include "TestFile.h"

#include "Database.h"
#include "WriteBatch.h"

TestFile::TestFile()
    : m_db(std::make_unique<Database>())
{
}

// Defaulted here because the unique_ptr's deleter needs the complete Database, which the header
// only declares.
TestFile::~TestFile() = default;

bool TestFile::open(const QString &path)
{
    return m_db->open(path);
}

bool TestFile::openInRunDirectory(const QString &runDirectory)
{
    return m_db->openInRunDirectory(runDirectory);
}

RecordStore &TestFile::store()
{
    return *m_db;
}

void TestFile::setBusyTimeout(int milliseconds)
{
    m_db->setBusyTimeout(milliseconds);
}

bool TestFile::execute(const QString &sql, const QVariantList &values)
{
    return m_db->execute(sql, values);
}

QStringList TestFile::rows(const QString &sql, const QVariantList &values)
{
    RecordSet set = m_db->query(sql, values);
    if (!set.isOpen())
        return { QStringLiteral("<not open>") };
    QStringList result;
    // The first step() reaches the first row, so a query without rows gives an empty list; cells 3
    // and x give "3|x".
    for (set.step(); !set.atEnd(); set.step()) {
        QStringList cells;
        for (int c = 0; c < set.columnCount(); ++c)
            cells << set.text(c);
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

qint64 TestFile::number(const QString &sql, const QVariantList &values)
{
    RecordSet set = m_db->query(sql, values);
    if (!set.isOpen())
        return -1;
    set.step();
    // A stored -1 reads the same as no row.
    return set.atEnd() ? -1 : set.integer(0);
}

bool TestFile::holdWhile(const std::function<void()> &work)
{
    // Lives until the function returns, so it spans work() and the isLocked() check.
    WriteBatch held(*m_db);
    work();
    return !held.isLocked();
}
