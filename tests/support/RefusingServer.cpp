/*
 * Speaks just enough of PostgreSQL's protocol to turn a client away. The constructor starts the
 * thread and waits for run() to publish its port; run() then serves one connection at a time, from
 * the start-up message through an optional password to the error and the hang-up. The listener and
 * its sockets live on that thread and use blocking waits, so no event loop is needed. The port and
 * the stop flag are atomic and the password list is under a mutex, because the test's thread uses
 * them meanwhile.
 */
#include "RefusingServer.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

bool readExactly(QTcpSocket &socket, QByteArray &into, int size)
{
    into.clear();
    while (into.size() < size) {
        // Bytes already buffered are taken first: waitForReadyRead() waits for new ones and could
        // time out with the whole message at hand.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000))
            return false;
        into += socket.read(size - into.size());
    }
    return true;
}

QByteArray message(char type, const QByteArray &body)
{
    QByteArray out(1, type);
    char length[4];
    // The length counts its own four bytes but not the type: a body of 4 gives 8.
    qToBigEndian<qint32>(qint32(body.size() + 4), length);
    out += QByteArray(length, 4) + body;
    return out;
}

} // namespace

RefusingServer::RefusingServer(const QByteArray &sqlState, const QByteArray &message, bool askPassword)
    : m_sqlState(sqlState)
    , m_message(message)
    , m_askPassword(askPassword)
{
    start();
    // The port stays 0 when listening fails; the finished thread then ends the wait.
    while (m_port == 0 && !isFinished())
        QThread::msleep(5);
}

RefusingServer::~RefusingServer()
{
    // run() sees the flag between its waits, and must end before the members it uses go.
    m_stop = true;
    wait();
}

QString RefusingServer::conninfo(const QString &user) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=log user=%2 sslmode=disable gssencmode=disable")
        .arg(m_port)
        .arg(user);
}

QStringList RefusingServer::passwords() const
{
    QMutexLocker locker(&m_mutex);
    return m_passwords;
}

void RefusingServer::run()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return;
    m_port = listener.serverPort();
    while (!m_stop) {
        if (!listener.waitForNewConnection(50))
            continue;
        QTcpSocket *socket = listener.nextPendingConnection();
        QByteArray head;
        // Requests for TLS or GSS encryption are declined; then comes the start-up message.
        while (readExactly(*socket, head, 8)) {
            const qint32 length = qFromBigEndian<qint32>(head.constData());
            const qint32 code = qFromBigEndian<qint32>(head.constData() + 4);
            if (code == 80877103 || code == 80877104) {
                socket->write("N");
                socket->waitForBytesWritten(1000);
                continue;
            }
            QByteArray rest;
            // The length includes the 8 bytes already read.
            if (!readExactly(*socket, rest, length - 8))
                break;
            if (m_askPassword) {
                socket->write(message('R', QByteArray("\0\0\0\3", 4))); // a password in the clear
                socket->waitForBytesWritten(1000);
                QByteArray type;
                QByteArray body;
                if (!readExactly(*socket, type, 5)
                    || !readExactly(*socket, body, qFromBigEndian<qint32>(type.constData() + 1) - 4))
                    break;
                // Kept before the refusal is sent, so a client that was refused finds its password
                // in the list.
                QMutexLocker locker(&m_mutex);
                m_passwords << QString::fromUtf8(body.constData());
            }
            QByteArray fields;
            fields += 'S' + QByteArray("FATAL") + '\0';
            fields += 'V' + QByteArray("FATAL") + '\0';
            fields += 'C' + m_sqlState + '\0';
            fields += 'M' + m_message + '\0';
            // An empty field type ends the list.
            fields += '\0';
            socket->write(message('E', fields));
            socket->waitForBytesWritten(1000);
            break;
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
        delete socket;
    }
}
