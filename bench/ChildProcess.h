#pragma once

#include <QString>
#include <QStringList>

// Runs a program to its end and reports its wall time and peak resident size, as the operating
// system accounts them for that one child. The comparison times both our executable and the sqlite3
// tool through it, so they pay the same start-up costs.
class ChildProcess {
public:
    struct Result {
        bool finished = false; // false: it could not start, or was killed after the time limit
        int exitCode = -1;
        qint64 nanoseconds = 0; // from just before the start to the moment it was reaped
        qint64 peakResidentBytes = 0;
    };

    // Standard input comes from inputFile, standard output and error go to the files named (the null
    // device for any left empty). environment lists extra NAME=value pairs on top of ours.
    static Result run(const QString &program, const QStringList &arguments, const QStringList &environment = {},
        const QString &outputFile = {}, const QString &errorFile = {}, int timeLimitSeconds = 600,
        const QString &inputFile = {});
};
