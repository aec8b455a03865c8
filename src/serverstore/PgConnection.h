#pragma once

#include "PgConnectFailure.h"
#include "PgResult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_cancel;

// A notification that another session sent with NOTIFY or pg_notify on a channel we listen to.
struct PgNotification {
    QString channel;
    QString payload;
    int senderPid = 0; // the sending session's server process; our own when we sent it ourselves
};

// One connection to a PostgreSQL server, through libpq. Every value goes to the server apart from
// the statement's text (text format, UTF-8), so no value is ever read as SQL. The connection is used
// by one thread at a time. A reading is stopped by the stop function its caller hands it (a newer
// reload stops an outdated one), which the waiting thread asks now and then and answers with
// cancel() itself; no other thread reaches into the connection.
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects with a libpq connection string or URI ("host=... dbname=...", "postgresql://...",
    // "service=..."); what it leaves out comes from the usual PG* variables, passwords from
    // ~/.pgpass. The connection always talks UTF-8, whatever the string says.
    bool open(const QString &conninfo);
    void close();
    // Whether the connection stands, as far as libpq knows: a server that went away is noticed by
    // the next statement, which then fails with PgError::ConnectionLost.
    bool isOpen() const;
    // Connects again with the same string after the connection was lost. What was only of the old
    // session is gone: its LISTENs, its settings, its open transaction.
    bool reconnect();
    // Why the last open or reconnect failed, or why the connection broke.
    QString errorMessage() const;
    // Why the last open or reconnect failed, by the server's and libpq's codes; nothing failed when
    // it succeeded.
    const PgConnectFailure &connectFailure() const { return m_failure; }
    // The database and the host of the open connection, as libpq reports them: for a connection
    // over a unix socket the host is the socket's folder. Empty when no connection is open.
    QString databaseName() const;
    QString hostName() const;
    // The server process of our session (what pg_terminate_backend takes, and what our own
    // notifications carry as their sender).
    int serverPid() const;
    // A server that sends nothing for this long while a statement waits for its answer is taken for
    // gone (a server that stopped, a network that dropped the way to it: the operating system may
    // go on answering for the server's machine): the connection is dropped and the statement fails
    // with PgError::ConnectionLost. 0, the default, waits as long as the server takes.
    void setAnswerLimit(int milliseconds) { m_answerLimit = milliseconds; }

    // Runs one statement with its values as $1, $2 ...: a null QVariant is NULL, a QByteArray is
    // sent as those bytes, a QString as its UTF-8, any other value as its text.
    PgResult execute(const QByteArray &sql, const QVariantList &values = {});
    // Runs statements that take no values, several at once separated by semicolons: the schema.
    // They run in one transaction unless the text holds its own BEGIN and COMMIT.
    PgResult executeScript(const QByteArray &sql);

    // Runs a reading (a query that changes nothing) through a cursor in a read-only transaction of
    // its own, handing its rows to sink one by one, as rows of results of up to chunkRows rows each,
    // the first as soon as the server has it. While sink works on one chunk the server already
    // makes the next, so a million records arrive about as fast as the server writes them, with one
    // result per chunk instead of one per row; and memory holds two chunks, never the whole
    // reading. A sink that returns false stops the reading; the result then says
    // PgError::Cancelled, as it does when stop answers true while the server makes a chunk (a sort
    // of every record, say): stop is asked every few milliseconds meanwhile, and the server is told
    // to stop at once. Otherwise the result is that of the whole reading. Called outside a
    // transaction.
    using ChunkRowSink = std::function<bool(const PgResult &chunk, int row)>;
    PgResult readChunks(const QByteArray &sql, const QVariantList &values, int chunkRows, const ChunkRowSink &sink,
        const std::function<bool()> &stop = {});

    // Runs a query that takes no values as COPY (query) TO STDOUT and hands each row to sink as
    // its fields, split and unescaped (a null field is a null view): the server writes the rows as
    // fast as it reads them and libpq keeps no result of them, which for a reading of every record
    // is the cheapest way there is. The views live until sink returns. A sink that returns false,
    // or stop answering true while the server works, stops the reading as readChunks does; the
    // result then says PgError::Cancelled. Called outside a transaction.
    using FieldSink = std::function<bool(const QByteArrayView *fields, int count)>;
    PgResult readCopy(const QByteArray &query, const FieldSink &sink, const std::function<bool()> &stop = {});
    // Splits one row of COPY's text format (its line feed at the end or not) into at most capacity
    // fields, undoing the escapes in place; returns how many it found.
    static int splitCopyRow(char *row, int length, QByteArrayView *fields, int capacity);

    // Asks the server to stop the statement now running on this connection, which then fails with
    // PgError::Cancelled. The readings call it when their stop function says so; it is safe from
    // another thread too (its handle is guarded), though nothing calls it so. A request that
    // arrives when no statement runs does nothing; one sent just as a statement ends may stop the
    // next one, so a statement worth keeping is not run on a connection that may still be
    // cancelled.
    bool cancel();

    // Listens to a channel from now on; any name, written as it is given (it is quoted here).
    bool listen(const QString &channel);
    // The connection's socket. A new socket after reconnect.
    int socket() const;
    // Whether the server sent something (a notification, or word that the connection ended) that
    // takeNotifications would read now; waits up to timeout milliseconds for it, 0 not at all.
    bool hasInput(int timeout = 0) const;
    // Reads what the server sent without waiting and hands over the notifications that have
    // arrived, also those that came in while a statement ran. False when the connection is lost.
    bool takeNotifications(std::vector<PgNotification> &notifications);

    // Bulk loading: beginCopy runs a COPY ... FROM STDIN, putCopyData sends lines in COPY's text
    // format (appendCopyLine makes them), endCopy ends it and gives the result of the whole COPY:
    // all lines stored, or none. A non-empty abortReason ends it with none stored.
    PgResult beginCopy(const QByteArray &sql, const QVariantList &values = {});
    bool putCopyData(const QByteArray &data);
    PgResult endCopy(const QString &abortReason = QString());
    // Appends one line of COPY's text format: tab-separated values, each with backslash, tab,
    // line feed and carriage return escaped, a null QVariant as \N.
    static void appendCopyLine(QByteArray &buffer, const QVariantList &values);

    // A name quoted as an SQL identifier, for the few statements that take no value for a name
    // (LISTEN, CREATE DATABASE, CREATE ROLE).
    QByteArray identifier(const QString &name) const;

private:
    // Connects as PQconnectdbParams would, keeping what tells why it failed in m_failure: the
    // connection, or null.
    pg_conn *connectAndTell(const char *const *keywords, const char *const *values);
    void renewCancel();
    // The first result of the statement sent last, after every other one up to the null that ends
    // them. While the server works, stop is asked now and then; once it answers true the statement
    // is cancelled on the server and its outcome told as cancelled.
    PgResult takeResult(const std::function<bool()> &stop);
    PgResult failure() const;
    // A statement went to the server: its silence is counted from now.
    void sent() { m_lastAnswer.start(); }
    // Waits up to milliseconds for the server and takes in what came. False when the connection
    // broke, or when the server has said nothing for longer than the answer limit: the connection
    // is then abandoned, and the caller asks libpq for nothing more but gives it up (abandon()).
    bool awaitAnswer(int milliseconds);
    // Closes an abandoned connection; the statement's result, as a lost connection.
    PgResult abandon();
    // The next result of the statement once it is in; null after the last one, or when the
    // connection was abandoned meanwhile (the caller then ends with abandon()).
    pg_result *nextResult();
    // Waits until the next result of the statement can be read without waiting.
    void awaitResult();
    // The results of the statement sent last, up to the null that ends them or a COPY that begins:
    // the last of them, as PQexec gives it.
    PgResult lastResult();

    pg_conn *m_connection = nullptr;
    QString m_conninfo;
    QString m_errorMessage; // of the last failed open or reconnect
    PgConnectFailure m_failure; // of the last failed open or reconnect
    mutable QMutex m_cancelMutex; // guards m_cancel against cancel() from another thread
    pg_cancel *m_cancel = nullptr;
    int m_answerLimit = 0;
    bool m_abandoned = false; // the server stayed silent past the limit during this statement
    QElapsedTimer m_lastAnswer; // since the statement was sent or the server last said something
};
