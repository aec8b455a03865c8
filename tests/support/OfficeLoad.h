#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// An office on one shared log: recruiters, each with a store of their own (the program's store
// code, no windows) and a live list that fetches what changed (or reads its view again) when a
// colleague's change is announced, at a recruiter's pace for a while. They add records, change a few popular records
// that all of them edit (so that some saves meet a colleague's newer version and are refused),
// delete records they added, search and export; the first also imports a file meanwhile, the
// second backs the log up twice. Afterwards the log is checked against what every recruiter was
// told: each save told it succeeded is in the log or was replaced by a later save that had read
// it, each history entry matches the saves, the import added and updated what its file holds, and
// no session is left waiting or inside a transaction.
struct OfficeLoadSettings {
    QString ownerConninfo; // the log's owner, who creates and fills it
    // A login of its own for recruiter n: its name and its connection string. The run grants it a
    // recruiter's privileges.
    std::function<std::pair<QString, QString>(int recruiter)> makeLogin;
    QString workFolder; // the import's file, the exports and the backups
    int recruiters = 20;
    int seconds = 600;
    int seedRecords = 100000; // records in the log before the office starts
    int popularRecords = 10; // the records every recruiter changes
    int importLines = 100000;
    double meanPause = 2.0; // seconds a recruiter takes between two actions, on average
    // The lists fetch what changed since the rows they hold (PgChangeFeed), as the program's do;
    // false: each change is a whole reading of the view, as the lists did before.
    bool fetchChanges = true;
    std::function<void(const QString &line)> log; // progress, once in a while
};

struct OfficeLoadReport {
    int recruiters = 0;
    double seconds = 0;
    int adds = 0;
    int changes = 0; // saves of a popular record that went through
    int refused = 0; // saves refused because a colleague saved the record first
    int deletes = 0;
    int failed = 0; // saves and deletions that failed for another reason (busy, lost connection)
    int searches = 0;
    int exports = 0;
    int listReloads = 0; // whole readings of a list's view
    qint64 rowsReceived = 0; // rows the lists' readings and changes brought
    double savesPerSecond = 0;
    double saveMs50 = 0, saveMs99 = 0, saveMsMax = 0;
    double reachMs50 = 0, reachMs99 = 0, reachMsMax = 0; // a save to a colleague's list showing it
    int reachSamples = 0;
    int importAdded = 0, importUpdated = 0, importFailed = 0;
    double importSeconds = 0;
    int backups = 0;
    double backupSeconds = 0; // the longer of the two
    QStringList problems; // empty: nothing lost, nothing stuck

    // The figures as a Markdown table.
    QString table() const;
};

OfficeLoadReport runOfficeLoad(const OfficeLoadSettings &settings);
