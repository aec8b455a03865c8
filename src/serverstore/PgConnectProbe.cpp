#include "PgConnectProbe.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <libpq-fe.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

using Reach = PgConnectFailure::Reach;

#ifdef _WIN32
using Socket = SOCKET;
const Socket noSocket = INVALID_SOCKET;
int socketError()
{
    return WSAGetLastError();
}
void closeSocket(Socket socket)
{
    closesocket(socket);
}
bool makeNonBlocking(Socket socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}
bool inProgress(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
bool isRefused(int error)
{
    return error == WSAECONNREFUSED;
}
bool isUnreachable(int error)
{
    return error == WSAENETUNREACH || error == WSAEHOSTUNREACH || error == WSAENETDOWN;
}
// Winsock is started once for each use, as libpq does for each connection.
struct Sockets {
    bool started = false;
    Sockets()
    {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Sockets()
    {
        if (started)
            WSACleanup();
    }
};
#else
using Socket = int;
const Socket noSocket = -1;
int socketError()
{
    return errno;
}
void closeSocket(Socket socket)
{
    ::close(socket);
}
bool makeNonBlocking(Socket socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}
bool inProgress(int error)
{
    return error == EINPROGRESS || error == EWOULDBLOCK;
}
bool isRefused(int error)
{
    return error == ECONNREFUSED;
}
bool isUnreachable(int error)
{
    return error == ENETUNREACH || error == EHOSTUNREACH || error == ENETDOWN;
}
struct Sockets {
    bool started = true;
};
#endif

// Waits for the socket to be written (a connection made, or failed) or read.
bool waitFor(Socket socket, bool forWriting, int milliseconds)
{
#ifdef _WIN32
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(socket, &wanted);
    FD_SET(socket, &failed);
    timeval limit { milliseconds / 1000, (milliseconds % 1000) * 1000 };
    return select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed, &limit) > 0;
#else
    pollfd polled { socket, short(forWriting ? POLLOUT : POLLIN), 0 };
    return poll(&polled, 1, milliseconds) > 0;
#endif
}

// How a connection to one address went.
enum class Tcp { Connected, Refused, Unreachable, NoAnswer, Failed };

struct Attempt {
    Tcp outcome = Tcp::Failed;
    Socket socket = noSocket; // when connected: the caller closes it
};

Attempt connectTo(const addrinfo *address, int milliseconds)
{
    Attempt attempt;
    const Socket socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (socket == noSocket || !makeNonBlocking(socket)) {
        if (socket != noSocket)
            closeSocket(socket);
        return attempt;
    }
    int error = 0;
    if (::connect(socket, address->ai_addr, int(address->ai_addrlen)) != 0) {
        error = socketError();
        if (inProgress(error)) {
            if (!waitFor(socket, true, milliseconds)) {
                closeSocket(socket);
                attempt.outcome = Tcp::NoAnswer;
                return attempt;
            }
            error = 0;
            socklen_t size = sizeof(error);
            if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
                error = socketError();
        }
    }
    if (error == 0) {
        attempt.outcome = Tcp::Connected;
        attempt.socket = socket;
        return attempt;
    }
    closeSocket(socket);
    attempt.outcome = isRefused(error) ? Tcp::Refused : isUnreachable(error) ? Tcp::Unreachable : Tcp::Failed;
    return attempt;
}

// Asks the server whether it speaks TLS, as libpq's first message does: 'S' or 'N'; 0 when it
// answered neither.
char tlsAnswer(Socket socket, int milliseconds)
{
    // Length 8, then the code 1234 5679 that asks for TLS.
    const unsigned char request[8] = { 0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f };
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL; // a server that closed the connection is an answer, not a signal
#else
    const int flags = 0;
#endif
    if (::send(socket, reinterpret_cast<const char *>(request), 8, flags) != 8)
        return 0;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < milliseconds) {
        if (!waitFor(socket, false, 100))
            continue;
        char answer = 0;
        const auto got = ::recv(socket, &answer, 1, 0);
        if (got == 1)
            return answer;
        if (got == 0 || !inProgress(socketError()))
            return 0;
    }
    return 0;
}

// A file libpq would read, by the bytes the settings give it in.
bool readable(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).isReadable();
}

// libpq's root certificate when the settings name none.
QByteArray defaultRootCertificate()
{
#ifdef _WIN32
    return QFile::encodeName(qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/root.crt"));
#else
    return QFile::encodeName(QDir::homePath() + QStringLiteral("/.postgresql/root.crt"));
#endif
}

// Whether a connection made as the failed one was, but with sslmode, gets as far as TLS: the
// handshake done, the server's certificate verified as sslmode says. It is given up right there,
// before the login or anything else is sent.
bool tlsComesUp(const char *const *keywords, const char *const *values, const char *sslmode, int milliseconds)
{
    std::vector<const char *> names;
    std::vector<const char *> settings;
    for (int i = 0; keywords[i]; ++i) {
        names.push_back(keywords[i]);
        settings.push_back(values[i]);
    }
    // A keyword after the connection string wins over what it says.
    names.push_back("sslmode");
    settings.push_back(sslmode);
    names.push_back(nullptr);
    settings.push_back(nullptr);
    PGconn *connection = PQconnectStartParams(names.data(), settings.data(), 1);
    if (!connection)
        return false;
    bool up = false;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    QElapsedTimer since;
    since.start();
    while (PQstatus(connection) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED
        && since.elapsed() < milliseconds) {
        // libpq counts TLS as in use from the start of the handshake; once it is done, the
        // connection moves on from its TLS step to send the login, which it is not let do.
        if (PQsslInUse(connection) && PQstatus(connection) != CONNECTION_SSL_STARTUP) {
            up = true;
            break;
        }
        const int fd = PQsocket(connection);
        if (fd >= 0 && !waitFor(Socket(fd), polling == PGRES_POLLING_WRITING, 100))
            continue;
        polling = PQconnectPoll(connection);
    }
    PQfinish(connection);
    return up;
}

} // namespace

namespace PgConnectProbe {

Reach reachOf(pg_conn *failed, const char *const *keywords, const char *const *values, int milliseconds)
{
    if (!failed)
        return Reach::Reached;
    const QByteArray host = PQhost(failed);
    QByteArray port = PQport(failed);
    if (port.isEmpty())
        port = "5432";
    // A folder: the server's socket is a file in it.
    if (host.startsWith('/') || host.isEmpty()) {
        const QString folder = host.isEmpty() ? QStringLiteral("/var/run/postgresql") : QFile::decodeName(host);
        return QFileInfo::exists(folder + QStringLiteral("/.s.PGSQL.") + QString::fromLatin1(port))
            ? Reach::Refused
            : Reach::NoLocalServer;
    }
    const Sockets sockets;
    if (!sockets.started)
        return Reach::Reached;
    // The address libpq tried last, or the host's own when it never got to one.
    QByteArray address = PQhostaddr(failed);
    if (address.isEmpty())
        address = host;
    addrinfo wanted {};
    wanted.ai_family = AF_UNSPEC;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.constData(), port.constData(), &wanted, &found) != 0 || !found)
        return Reach::UnknownHost;
    Attempt attempt;
    bool refused = false;
    bool unreachable = false;
    bool silent = false;
    for (const addrinfo *one = found; one && attempt.outcome != Tcp::Connected; one = one->ai_next) {
        attempt = connectTo(one, milliseconds);
        refused = refused || attempt.outcome == Tcp::Refused;
        unreachable = unreachable || attempt.outcome == Tcp::Unreachable;
        silent = silent || attempt.outcome == Tcp::NoAnswer;
    }
    freeaddrinfo(found);
    if (attempt.outcome != Tcp::Connected) {
        return refused    ? Reach::Refused
            : unreachable ? Reach::NetworkUnreachable
            : silent      ? Reach::NoAnswer
                          : Reach::Reached;
    }
    const QByteArray sslmode = settingOf(failed, "sslmode");
    const bool verified = sslmode == "verify-ca" || sslmode == "verify-full";
    const bool tlsRequired = verified || sslmode == "require";
    const char answer = tlsRequired ? tlsAnswer(attempt.socket, milliseconds) : 0;
    closeSocket(attempt.socket);
    if (!tlsRequired || answer == 0)
        return Reach::Reached;
    if (answer == 'N')
        return Reach::NoTls;
    // The server offers TLS: what the settings bring to it is what fails.
    const QByteArray certificate = settingOf(failed, "sslcert");
    if (!certificate.isEmpty() && QFileInfo::exists(QFile::decodeName(certificate)) && !readable(certificate))
        return Reach::CertificateFile;
    if (!verified)
        return Reach::Reached;
    QByteArray root = settingOf(failed, "sslrootcert");
    if (root.isEmpty())
        root = defaultRootCertificate();
    if (root != "system" && !readable(root))
        return Reach::RootCertificateFile;
    if (sslmode == "verify-full" && tlsComesUp(keywords, values, "verify-ca", milliseconds))
        return Reach::CertificateName;
    return Reach::CertificateUnverified;
}

QByteArray settingOf(pg_conn *connection, const char *keyword)
{
    QByteArray value;
    if (PQconninfoOption *options = PQconninfo(connection)) {
        for (PQconninfoOption *option = options; option->keyword; ++option) {
            if (qstrcmp(option->keyword, keyword) == 0 && option->val)
                value = option->val;
        }
        PQconninfoFree(options);
    }
    return value;
}

} // namespace PgConnectProbe
