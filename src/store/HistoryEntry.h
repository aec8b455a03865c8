#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// One entry of a record's history on a server: who added, changed or deleted the record when, and
// for a change each field it changed; or who brought it with a single-user file's upload, from
// which file. The server writes the entries itself; the program only reads them.
struct HistoryEntry {
    enum Action { Added, Changed, Deleted, Uploaded };

    // One field of a change: its caption in the list (电话号码) with the value before and after, a
    // null string where the field held no value (NULL). A deletion lists the values the record had,
    // with null afters.
    struct FieldChange {
        QString caption;
        QString before;
        QString after;
    };

    QDateTime at;
    QString who; // the login
    Action action = Changed;
    std::vector<FieldChange> changes; // in the order of the record's fields
    QString file; // for an upload, the single-user file the records came from
};
