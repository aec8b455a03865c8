#pragma once

#include <QByteArray>
#include <QString>

// Why a connection to the server could not be made, as libpq and the server tell it: the server's
// SQLSTATE when the server itself refused the connection, what libpq knows of the password and of
// the time it waited, and libpq's own words for the administrator.
struct PgConnectFailure {
    QByteArray sqlState; // the server's five characters; empty when the server refused nothing
    bool passwordNeeded = false; // the server asks for a password and none was given
    bool timedOut = false; // no server answered within the connection's time limit
    QString message; // libpq's, without the server's source-code location
    QString login; // the login libpq tried (the user's own name when the settings give none)
    QString server; // the host (or socket folder) and port it tried last

    bool failed() const { return !message.isEmpty() || !sqlState.isEmpty() || passwordNeeded || timedOut; }
};
