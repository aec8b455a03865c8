#pragma once

#include "AccessRights.h"
#include "HistoryEntry.h"
#include "RecordStamp.h"
#include "StoreResult.h"

#include <QString>

#include <vector>

// What a log shared by a team adds to the records: what the login may do, who added and changed a
// record, its history, and where colleagues' changes are heard. Only a log on a server has them; a
// caller asks the store for them (RecordStore::team()), and a single-user file has none to give.
class TeamExtras {
public:
    virtual ~TeamExtras() = default;

    // What the login may do, as its privileges on the log's tables allow, as found when the log was
    // opened.
    virtual AccessRights rights() const = 0;
    // Who added the record and when, who changed it last and when.
    virtual StoreResult<RecordStamp> stamp(qint64 id) = 0;
    // The record's history, newest first.
    virtual StoreResult<std::vector<HistoryEntry>> history(qint64 id) = 0;

    // Live changes: the log's connection string, for a connection of its own that listens to the
    // log's notifications, and the server processes of our own sessions, whose notifications tell
    // of our own writes. Never waits for a session that is in use.
    virtual const QString &conninfo() const = 0;
    virtual std::vector<int> sessionPids() const = 0;
};
