#pragma once

#include <QDateTime>
#include <QString>

// Who added a record on a server and when, and who changed it last and when, as the server stamped
// them. A record never changed has a null changedBy and an invalid changedAt.
struct RecordStamp {
    bool found = false; // false when no such record exists (any more)
    QString createdBy;
    QDateTime createdAt;
    QString changedBy;
    QDateTime changedAt;
};
