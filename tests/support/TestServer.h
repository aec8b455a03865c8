#pragma once

#include "PgConnection.h"

#include <QString>
#include <QStringList>

// A database of its own on the tests' throw-away PostgreSQL server, dropped again, with the logins
// made for it, when the object goes. CTest starts the server (tools/pgcluster.sh, the fixture
// pg_ClusterStart) and names the file that holds its connection string in the environment
// variable RECRUITMENT_TEST_SERVER; each test makes its own database there, so that tests running
// at the same time never meet.
class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // False when the test runs outside CTest, without a server: the test is then skipped.
    static bool isConfigured();
    // Empty when the database is there; otherwise why not.
    QString problem() const { return m_problem; }

    // The connection string of the test's database, as the server's superuser or as login user.
    QString conninfo(const QString &user = QString()) const;
    // A new login without any privilege (the server lets every login in without a password): its
    // name, unique to this database.
    QString createLogin(const QString &suffix);
    // The superuser's connection to the test's database.
    PgConnection &admin() { return m_admin; }

private:
    QString m_serverConninfo; // the server's, to its database "postgres"
    QString m_database;
    QStringList m_logins;
    PgConnection m_server;
    PgConnection m_admin;
    QString m_problem;
};
