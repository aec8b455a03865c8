#pragma once

#include "PgConnectFailure.h"

#include <QByteArray>

struct pg_conn;

// What kept a connection from reaching a server that could say why, found by looking at the place
// libpq tried last rather than by reading libpq's words, which speak the user's language (or, in
// the Windows edition's libpq, none but English) and change between its versions: whether the name
// of the host resolves, whether anybody takes a connection at its address and port or a server's
// socket is in the folder named, whether the server offers TLS when the settings ask for it, and
// whether the certificates the settings name can be read and verify the server.
namespace PgConnectProbe {

// failed: the connection libpq gave up on, still to be finished; keywords and values: what it was
// started with (null-terminated), for a second look at the server's certificate. Waits up to
// milliseconds for an answer at each step.
PgConnectFailure::Reach reachOf(
    pg_conn *failed, const char *const *keywords, const char *const *values, int milliseconds);

// The connection's setting of keyword, as libpq resolved it (the string, a service file, PG*).
QByteArray settingOf(pg_conn *connection, const char *keyword);

} // namespace PgConnectProbe
