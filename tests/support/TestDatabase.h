#pragma once

#include "Database.h"

#include <QStringList>
#include <QTemporaryDir>

// A run directory of its own with an opened database, and quick ways to fill and read it.
struct TestRecord {
    QString addtime;
    QString zt;
    QString yys;
    QString yps;
    QString tel;
    QString msr;
    QString yndg;
    QString bs;
    QString yngs;
};

// Adds count records (applicant 应聘者1, telephone 1381 and so on) in one statement.
bool fillRecords(Database &db, int count);
// Overwrites a leaf page of the table halfway through a closed database file with bytes that are
// no page: the file keeps its size and its header.
bool damageTablePage(const QString &path);

class TestDatabase {
public:
    TestDatabase();

    QString runDirectory() const { return m_dir.path(); }
    Database &db() { return m_db; }

    // Inserts a record as the program writes it; a null text stays NULL in the table.
    int insert(const TestRecord &record);
    // Rows of a query as texts joined by '|', for compact comparisons.
    QStringList rows(const QString &sql);
    int count(const QString &where = QString());

private:
    QTemporaryDir m_dir;
    Database m_db;
};
