#pragma once

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

// A stand-in for a PostgreSQL server that lets nobody in: it answers the start of every connection
// on a port of the loopback with the refusal a real server would send (an SQLSTATE and a message,
// in whatever words the test gives), or first asks for a password and then turns it down as wrong.
// What a real server would need a pg_hba.conf or passwords for, on the tests' shared cluster that
// trusts every login.
class RefusingServer : public QThread {
public:
    // sqlState and message of the refusal; askPassword: ask for a password first (and refuse it
    // with sqlState all the same).
    RefusingServer(const QByteArray &sqlState, const QByteArray &message, bool askPassword = false);
    ~RefusingServer() override;

    quint16 port() const { return m_port; }
    // "host=127.0.0.1 port=... dbname=log user=..." for libpq, without TLS.
    QString conninfo(const QString &user = QStringLiteral("alice")) const;
    // The passwords the clients sent, in order.
    QStringList passwords() const;

protected:
    void run() override;

private:
    QByteArray m_sqlState;
    QByteArray m_message;
    bool m_askPassword;
    std::atomic<quint16> m_port { 0 };
    std::atomic<bool> m_stop { false };
    mutable QMutex m_mutex;
    QStringList m_passwords;
};
