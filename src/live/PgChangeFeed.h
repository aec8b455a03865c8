#pragma once

#include "ChangeFeed.h"
#include "PgConnection.h"

#include <QMutex>
#include <QString>

// Tells a list on a server's log what changed in its view since a mark, on a connection of its own:
// the records numbered after the mark, with whether each is in the view now as the server judges
// it, and the view's count and sums of ids and versions, which catch what no change number tells
// (a deletion, a number committed after a higher one). Where the sums differ, the ranges of ids
// that differ are narrowed down and only their records fetched. Too many changes, a table made
// anew (an upload, a restore) or change numbers that went back bring a whole reading instead. It
// also brings a reading's first screen, sorted by the server in the order the list sorts in, on a
// second connection: a reading's mark never waits behind a first screen.
class PgChangeFeed : public ChangeFeed {
public:
    explicit PgChangeFeed(QString conninfo);

    std::optional<ChangeMark> mark() override;
    RecordChanges changesSince(const ListReading &reading, const ChangeMark &mark, const RecordRows &held) override;
    std::optional<FirstScreen> firstScreen(const ListReading &reading, int rows) override;

    // The most changed records applied one by one; more bring a whole reading. 2,000 unless set.
    void setLimit(int records) { m_limit = records; }

private:
    struct Link {
        QMutex mutex;
        PgConnection connection;
        bool opened = false;
    };
    // Runs a statement on the link, whose lock the caller holds, connecting again once when the
    // connection was lost.
    PgResult run(Link &link, const QByteArray &sql, const QVariantList &values);
    // Finds the records in which the rows held after the changes differ from the view: removed
    // gains the ids to take out, rows the records to put in. False when the server could not tell.
    bool repair(
        const RecordView &view, const std::vector<std::pair<qint64, qint32>> &held, int bits, RecordChanges &changes);

    QString m_conninfo;
    Link m_changes; // the marks and the changes
    Link m_screens; // the first screens, which a reading's mark never waits behind
    int m_limit = 2000;
};
