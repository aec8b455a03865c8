#pragma once

#include "FaultWording.h"
#include "PgConnectFailure.h"

#include <QString>
#include <QStringList>

// What the program is asked to do as it starts: open the single-user file, open a team's log on a
// PostgreSQL server, or move a single-user log onto a server. The server comes from the command
// line (--server) or, when the command line names none, from server.ini in the data folder
// ([server] connection=...), so that an office sets it once for every user of a shared copy.
struct CommandLine {
    enum class Action {
        Run, // open the log: the single-user file, or the server's when conninfo is set
        Upload, // copy uploadFile onto the server, then end
        Help, // print message on standard output, end with 0
        Refuse // print message on standard error, end with 2: the arguments cannot be followed
    };

    Action action = Action::Run;
    // The server's libpq connection string or URI; empty for the single-user file.
    QString conninfo;
    QString uploadFile;
    QString message;

    // Reads arguments (the program's name first, as QCoreApplication::arguments gives them) and
    // the server.ini of the run directory's data folder.
    static CommandLine parse(const QStringList &arguments, const QString &runDirectory);
    static QString helpText();
    // The data folder's server.ini.
    static QString settingsFile(const QString &runDirectory);

    // Why the server could not be reached, decided by the server's SQLSTATE, by what libpq knows of
    // the password and the time it waited, and by what the place it tried turned out to be: never
    // by libpq's words, which speak the user's language.
    static FaultWording::Connection connectionCause(const PgConnectFailure &failure);
    // What a recruiter is told when the server cannot be reached: what went wrong and what to do,
    // in Chinese, with libpq's own words after it for the administrator.
    static QString connectionFailure(const PgConnectFailure &failure);
    // Whether the failure is the log's rather than the connection's: a log of a schema version this
    // program cannot open.
    static bool logRefused(const PgConnectFailure &failure)
    {
        return failure.logRefusal != PgConnectFailure::LogRefusal::None;
    }
    // Whether the server asks for a password that nothing gave (no ~/.pgpass entry, no PGPASSWORD).
    static bool needsPassword(const PgConnectFailure &failure);
};
