#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct pg_conn;
struct pg_result;

// Why a statement on the server failed, in the kinds the program answers differently: a lost
// connection is said as such and reconnected by the next command; a refused privilege is said
// as such; a conflict with another session (a serialization failure, a deadlock, a lock not had in
// time) may be tried again; a cancelled statement was stopped on purpose, by a newer reload, or by
// the server at its time limit; the server's disk is full; it lacks memory or another resource for
// the statement, which may succeed later.
enum class PgError { None, ConnectionLost, PermissionDenied, Conflict, Cancelled, Other, DiskFull, OutOfResources };

// The outcome of one statement: its rows as text, NULLs told apart from empty texts, or why it
// failed. Copies share the rows, so a result is cheap to hand on.
class PgResult {
public:
    // A failure without a result from the server: the connection was not open or broke before the
    // server answered.
    PgResult();
    explicit PgResult(PgError error, const QString &message);
    // Takes over result (which may be null) of a statement run on connection.
    PgResult(pg_conn *connection, pg_result *result);

    bool ok() const { return m_error == PgError::None; }
    PgError error() const { return m_error; }
    // The server's message, or libpq's when the server never answered.
    QString message() const { return m_message; }
    // The five characters of the server's SQLSTATE; empty when the server sent none.
    QByteArray sqlState() const;

    int rowCount() const;
    int columnCount() const;
    bool isNull(int row, int column) const;
    // The value's bytes (UTF-8, as the connection asks the server for): a null array for NULL, an
    // empty but not null one for an empty text.
    QByteArray bytes(int row, int column) const;
    // The same bytes without a copy, valid while the result lives; data() is null for NULL.
    QByteArrayView view(int row, int column) const;
    // The value as text: a null string for NULL, an empty but not null one for an empty text.
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    // The rows that an INSERT, UPDATE, DELETE or COPY changed.
    qint64 affectedRows() const;

    // The kind of failure behind an SQLSTATE, when the connection still stands.
    static PgError errorOf(const QByteArray &sqlState);

private:
    std::shared_ptr<pg_result> m_result;
    PgError m_error = PgError::None;
    QString m_message;
};
