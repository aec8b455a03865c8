#pragma once

#include <QByteArray>
#include <QString>

// Why a connection to the server could not be made, as libpq and the server tell it: the server's
// SQLSTATE when the server itself refused the connection, what libpq knows of the password and of
// the time it waited, what kept it from reaching a server at all, whether the log it reached is one
// the program cannot open, and libpq's own words for the administrator.
struct PgConnectFailure {
    // What kept libpq from a server that says why, as PgConnectProbe finds it.
    enum class Reach {
        Reached, // a server answered, or nothing was looked at
        UnknownHost, // the host's name does not resolve
        Refused, // nobody takes connections at the address and port
        NetworkUnreachable,
        NoAnswer, // the address takes no connection and refuses none
        NoLocalServer, // no server's socket in the folder
        NoTls, // the settings ask for TLS, the server offers none
        CertificateFile, // the login's own certificate cannot be read
        RootCertificateFile, // the root certificate the settings name cannot be read
        CertificateName, // the server's certificate is sound but names another host
        CertificateUnverified, // the root certificate does not verify the server's
    };
    // A log of a schema version the program cannot open.
    enum class LogRefusal {
        None,
        TooNew, // a newer program's
        NeedsUpgrade, // an older one, which this login may not upgrade
    };

    QByteArray sqlState; // the server's five characters; empty when the server refused nothing
    bool passwordNeeded = false; // the server asks for a password and none was given
    bool timedOut = false; // no server answered within the connection's time limit
    QString message; // libpq's, without the server's source-code location; the program's for a log refused
    QString login; // the login libpq tried (the user's own name when the settings give none)
    QString server; // the host (or socket folder) and port it tried last
    Reach reach = Reach::Reached;
    LogRefusal logRefusal = LogRefusal::None;

    bool failed() const
    {
        return !message.isEmpty() || !sqlState.isEmpty() || passwordNeeded || timedOut || reach != Reach::Reached
            || logRefusal != LogRefusal::None;
    }
};
