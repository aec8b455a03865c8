/*
 * Reads a connection string from the file named by the environment, opens a maintenance connection
 * with it, creates a uniquely named database and opens a second connection inside that. The
 * constructor stops at the first failure and leaves its reason in m_problem; the destructor undoes
 * only what was reached.
 */
#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

namespace {

const char serverVariable[] = "RECRUITMENT_TEST_SERVER";

} // namespace

bool TestServer::isConfigured()
{
    return qEnvironmentVariableIsSet(serverVariable);
}

TestServer::TestServer()
{
    const QString stateFile = qEnvironmentVariable(serverVariable);
    QFile file(stateFile);
    if (stateFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_problem = QStringLiteral("no test server: %1 names no readable file (%2)").arg(serverVariable, stateFile);
        return;
    }
    // The last line that is neither empty nor starts with # wins.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            m_serverConninfo = QString::fromUtf8(line);
    }
    if (!m_server.open(m_serverConninfo)) {
        m_problem = QStringLiteral("no connection to the test server: ") + m_server.errorMessage();
        return;
    }
    static int databases = 0;
    // Process ids alone are not enough: under Wine every test program may get the same one.
    m_database = QStringLiteral("test_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                     .arg(++databases);
    const PgResult created = m_server.execute("create database " + m_server.identifier(m_database));
    if (!created.ok()) {
        m_problem = created.message();
        // With the name cleared, the destructor has no database to drop.
        m_database.clear();
        return;
    }
    // A failure here keeps m_database set, so the new database is still dropped.
    if (!m_admin.open(conninfo()))
        m_problem = m_admin.errorMessage();
}

TestServer::~TestServer()
{
    m_admin.close();
    if (!m_server.isOpen())
        return;
    if (!m_database.isEmpty())
        m_server.execute("drop database if exists " + m_server.identifier(m_database) + " with (force)");
    // Logins go after the database, because PostgreSQL refuses to drop a role that still owns
    // objects or holds privileges there.
    for (const QString &login : m_logins)
        m_server.execute("drop role if exists " + m_server.identifier(login));
}

QString TestServer::conninfo(const QString &user) const
{
    // A keyword given twice counts as given last.
    QString info = m_serverConninfo + QStringLiteral(" dbname=") + m_database;
    if (!user.isEmpty())
        info += QStringLiteral(" user=") + user;
    return info;
}

QString TestServer::createLogin(const QString &suffix)
{
    // Roles belong to the whole server, not to one database, so the database's name serves as
    // prefix.
    const QString login = m_database + QLatin1Char('_') + suffix;
    if (!m_server.execute("create role " + m_server.identifier(login) + " login").ok())
        return QString();
    m_logins << login;
    return login;
}
