#include "PgConnection.h"

#include "LibpqPath.h"
#include "PgConnectProbe.h"

#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <cctype>

#include <libpq-fe.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

// Whether the socket libpq gives (an int also on Windows, where a socket is unsigned) can be read,
// or written, within milliseconds. On Windows a connection that fails to be made is told by select
// among the sockets in error (WSAPoll, as libpq knows, never tells it), which counts as ready: the
// next step of the connection finds the failure.
bool ready(int fd, bool forWriting, int milliseconds)
{
#ifdef _WIN32
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(SOCKET(fd), &wanted);
    FD_SET(SOCKET(fd), &failed);
    timeval limit { milliseconds / 1000, (milliseconds % 1000) * 1000 };
    return select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed, &limit) > 0;
#else
    pollfd socket { fd, short(forWriting ? POLLOUT : POLLIN), 0 };
    return poll(&socket, 1, milliseconds) > 0;
#endif
}

bool readable(int fd, int milliseconds)
{
    return ready(fd, false, milliseconds);
}

// The values of a statement in libpq's text format: one NUL-terminated text per value, or a null
// pointer for NULL. The texts live as long as the object.
class ParameterTexts {
public:
    explicit ParameterTexts(const QVariantList &values)
    {
        m_texts.reserve(size_t(values.size()));
        m_pointers.reserve(size_t(values.size()));
        for (const QVariant &v : values) {
            QByteArray text;
            if (v.typeId() == QMetaType::QByteArray)
                text = v.toByteArray();
            else if (v.typeId() == QMetaType::QString)
                text = v.toString().toUtf8();
            else if (!v.isNull())
                text = v.toString().toUtf8();
            // As the file's store binds them: a null QByteArray is NULL too, a null QString is an
            // empty text like an empty one (a record's empty field is stored as empty text, never
            // NULL). toUtf8 of an empty string may give a null array: keep it empty.
            const bool null = v.isNull()
                || (v.typeId() == QMetaType::QByteArray && static_cast<const QByteArray *>(v.constData())->isNull());
            if (!null && text.isNull())
                text = QByteArray("", 0);
            m_texts.push_back(text);
            m_pointers.push_back(null ? nullptr : m_texts.back().constData());
        }
    }

    int count() const { return int(m_pointers.size()); }
    const char *const *values() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<const char *> m_pointers;
};

} // namespace

PgConnection::PgConnection() = default;

PgConnection::~PgConnection()
{
    close();
}

bool PgConnection::open(const QString &conninfo)
{
    close();
    m_conninfo = conninfo;
    return reconnect();
}

void PgConnection::close()
{
    {
        QMutexLocker locker(&m_cancelMutex);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

bool PgConnection::reconnect()
{
    close();
    m_failure = PgConnectFailure();
    // The string goes in as dbname, which libpq expands when it is a connection string or URI; the
    // keywords after it win over what it says, so the connection always talks UTF-8, and those
    // before it are defaults that it may change. No wait on the network is without end: a server
    // that takes the connection and never answers is given up after a few seconds, and one that
    // stops answering later is noticed by TCP keepalives and the time limit on unanswered sends.
    const QByteArray info = m_conninfo.toUtf8();
    std::vector<const char *> keywords = { "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "dbname", "client_encoding", "fallback_application_name" };
    std::vector<const char *> values = { "5", "1", "5", "2", "3", "10000", info.constData(), "UTF8", "recruitment" };
    // The files the string names go again after it, in the bytes libpq can open them by.
    std::vector<QByteArray> paths;
    if (PQconninfoOption *options = PQconninfoParse(info.constData(), nullptr)) {
        static const char *const files[] = { "sslrootcert", "sslcert", "sslkey", "sslcrl", "sslcrldir", "passfile" };
        for (const char *file : files) {
            for (PQconninfoOption *option = options; option->keyword; ++option) {
                if (!option->val || qstrcmp(option->keyword, file) != 0)
                    continue;
                const QByteArray bytes = LibpqPath::bytes(QString::fromUtf8(option->val));
                if (bytes != option->val) {
                    paths.push_back(bytes);
                    keywords.push_back(file);
                }
            }
        }
        PQconninfoFree(options);
    }
    for (const QByteArray &path : paths)
        values.push_back(path.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = connectAndTell(keywords.data(), values.data());
    if (!m_connection)
        return false;
    m_errorMessage.clear();
    renewCancel();
    return true;
}

PGconn *PgConnection::connectAndTell(const char *const *keywords, const char *const *values)
{
    // libpq keeps the fields of the server's refusal to itself (a failed connection has no result
    // to ask), and prints its SQLSTATE only in the verbose form of the message, which can be asked
    // for once the connection object exists: so the connection is made step by step here, as
    // PQconnectdbParams would make it.
    PGconn *connection = PQconnectStartParams(keywords, values, 1);
    if (!connection)
        return nullptr;
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    // libpq's connect_timeout: for each host in turn, at least 2 seconds, none when 0.
    int limit = PgConnectProbe::settingOf(connection, "connect_timeout").trimmed().toInt();
    if (limit > 0)
        limit = std::max(limit, 2) * 1000;
    const bool severalHosts = PgConnectProbe::settingOf(connection, "host").contains(',')
        || PgConnectProbe::settingOf(connection, "hostaddr").contains(',');
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    QByteArray trying;
    QElapsedTimer since;
    bool timedOut = false;
    while (PQstatus(connection) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const QByteArray now = QByteArray(PQhost(connection)) + ':' + PQport(connection);
        if (now != trying || !since.isValid()) {
            trying = now;
            since.start();
        }
        if (limit > 0 && since.elapsed() > limit) {
            timedOut = true;
            break;
        }
        const int fd = PQsocket(connection);
        if (fd >= 0 && !ready(fd, polling == PGRES_POLLING_WRITING, 100))
            continue;
        polling = PQconnectPoll(connection);
    }
    if (timedOut && severalHosts) {
        // Only libpq itself passes on from a host that never answers to the next one: it is left
        // to do so, its refusal then told without the server's code.
        PQfinish(connection);
        connection = PQconnectdbParams(keywords, values, 1);
        timedOut = false;
        if (connection && PQstatus(connection) == CONNECTION_OK)
            return connection;
    }
    if (connection && !timedOut && PQstatus(connection) == CONNECTION_OK) {
        // The statements' errors read as they always do.
        PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
        return connection;
    }

    m_failure.timedOut = timedOut;
    if (connection) {
        m_failure.passwordNeeded = PQconnectionNeedsPassword(connection) == 1;
        m_failure.login = QString::fromUtf8(PQuser(connection));
        m_failure.server
            = QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(connection)), QString::fromUtf8(PQport(connection)));
        const QString said = QString::fromUtf8(PQerrorMessage(connection));
        // The server's refusal reads "FATAL:  28P01: password authentication ...": its severity
        // (in the server's language), then the code. With several hosts the last refusal counts.
        for (qsizetype at = said.indexOf(QStringLiteral(":  ")); at >= 0;
             at = said.indexOf(QStringLiteral(":  "), at + 1)) {
            const QString code = said.mid(at + 3, 5);
            if (code.size() == 5 && said.mid(at + 8, 2) == QStringLiteral(": ")
                && std::all_of(
                    code.begin(), code.end(), [](QChar c) { return c.isDigit() || (c >= u'A' && c <= u'Z'); }))
                m_failure.sqlState = code.toLatin1();
        }
        // The verbose form adds where in the server's source the refusal was made
        // ("LOCATION:  auth_failed, auth.c:335"), which helps nobody here.
        QStringList lines;
        for (const QString &line : said.split(QLatin1Char('\n'))) {
            const QString place = line.trimmed().section(QLatin1Char(' '), -1);
            const qsizetype colon = place.lastIndexOf(QStringLiteral(".c:"));
            bool number = colon > 0 && colon + 3 < place.size();
            for (qsizetype i = colon + 3; number && i < place.size(); ++i)
                number = place.at(i).isDigit();
            if (!number || !line.contains(QStringLiteral(", ")))
                lines << line;
        }
        m_failure.message = lines.join(QLatin1Char('\n')).trimmed();
        // What went wrong before a server said anything (the network, the name, TLS) libpq tells in
        // words alone, in the user's language: the place it tried is looked at instead.
        if (m_failure.sqlState.isEmpty() && !m_failure.passwordNeeded && !timedOut)
            m_failure.reach = PgConnectProbe::reachOf(connection, keywords, values, limit > 0 ? limit : 5000);
        PQfinish(connection);
    }
    if (timedOut)
        m_failure.message = QStringLiteral("%1\ntimeout expired").arg(m_failure.message).trimmed();
    if (m_failure.message.isEmpty())
        m_failure.message = QStringLiteral("could not connect to the server");
    m_errorMessage = m_failure.message;
    return nullptr;
}

void PgConnection::renewCancel()
{
    QMutexLocker locker(&m_cancelMutex);
    if (m_cancel)
        PQfreeCancel(m_cancel);
    m_cancel = m_connection ? PQgetCancel(m_connection) : nullptr;
}

bool PgConnection::isOpen() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

QString PgConnection::errorMessage() const
{
    if (m_connection && PQstatus(m_connection) == CONNECTION_BAD)
        return QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    return m_errorMessage;
}

QString PgConnection::databaseName() const
{
    return m_connection ? QString::fromUtf8(PQdb(m_connection)) : QString();
}

QString PgConnection::hostName() const
{
    return m_connection ? QString::fromUtf8(PQhost(m_connection)) : QString();
}

int PgConnection::serverPid() const
{
    return m_connection ? PQbackendPID(m_connection) : 0;
}

PgResult PgConnection::failure() const
{
    return PgResult(PgError::ConnectionLost,
        m_errorMessage.isEmpty() ? QStringLiteral("no connection to the server") : m_errorMessage);
}

bool PgConnection::awaitAnswer(int milliseconds)
{
    const int fd = PQsocket(m_connection);
    if (fd < 0)
        return false;
    if (readable(fd, milliseconds)) {
        m_lastAnswer.start();
        return PQconsumeInput(m_connection) == 1;
    }
    if (m_answerLimit > 0 && m_lastAnswer.isValid() && m_lastAnswer.elapsed() > m_answerLimit) {
        // libpq would wait on for the rest of the answer: the connection is given up by the
        // caller (abandoned()) before it asks libpq for anything more.
        m_errorMessage = QStringLiteral("the server did not answer for %1 seconds").arg(m_answerLimit / 1000);
        m_abandoned = true;
        return false;
    }
    return PQconsumeInput(m_connection) == 1;
}

void PgConnection::awaitResult()
{
    while (PQisBusy(m_connection)) {
        if (!awaitAnswer(100))
            break;
    }
}

PGresult *PgConnection::nextResult()
{
    awaitResult();
    return m_abandoned ? nullptr : PQgetResult(m_connection);
}

PgResult PgConnection::abandon()
{
    const QString why = m_errorMessage;
    close();
    m_errorMessage = why;
    m_abandoned = false;
    return failure();
}

PgResult PgConnection::lastResult()
{
    PgResult last(m_connection, nullptr);
    while (PGresult *raw = nextResult()) {
        const ExecStatusType status = PQresultStatus(raw);
        last = PgResult(m_connection, raw);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
            break;
    }
    if (m_abandoned)
        return abandon();
    return last;
}

PgResult PgConnection::execute(const QByteArray &sql, const QVariantList &values)
{
    if (!m_connection)
        return failure();
    const ParameterTexts texts(values);
    // Text format both ways; the server infers each value's type from where it stands.
    if (!PQsendQueryParams(m_connection, sql.constData(), texts.count(), nullptr, texts.values(), nullptr, nullptr, 0))
        return PgResult(m_connection, nullptr);
    sent();
    return lastResult();
}

PgResult PgConnection::executeScript(const QByteArray &sql)
{
    if (!m_connection)
        return failure();
    if (!PQsendQuery(m_connection, sql.constData()))
        return PgResult(m_connection, nullptr);
    sent();
    return lastResult();
}

PgResult PgConnection::takeResult(const std::function<bool()> &stop)
{
    bool cancelled = false;
    // The server may work for a while before it answers (a sort of every record): wait for it in
    // short steps, so that a reading nobody wants any more lets the connection go at once.
    while (PQisBusy(m_connection)) {
        if (stop && !cancelled && stop()) {
            cancel();
            cancelled = true;
        }
        if (!awaitAnswer(stop ? 5 : 100))
            break;
    }
    PgResult outcome(m_connection, nullptr);
    bool first = true;
    while (PGresult *raw = nextResult()) {
        PgResult result(m_connection, raw);
        if (first)
            outcome = result;
        first = false;
    }
    if (m_abandoned)
        return abandon();
    if (cancelled && outcome.error() != PgError::ConnectionLost)
        return PgResult(PgError::Cancelled, QStringLiteral("reading stopped"));
    return outcome;
}

PgResult PgConnection::readChunks(const QByteArray &sql, const QVariantList &values, int chunkRows,
    const ChunkRowSink &sink, const std::function<bool()> &stop)
{
    if (!m_connection)
        return failure();
    // A transaction that a reading broke off in is ended first: the cursor lives in one of its own.
    if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        execute("rollback");
    // The server plans a cursor for its first rows unless told that every row will be read: a
    // plan that then reads the whole table in the order of an index and filters it (a date range)
    // instead of the index of the condition and a sort.
    PgResult outcome = executeScript("begin read only; set local cursor_tuple_fraction = 1");
    if (outcome.ok())
        outcome = execute("declare reading no scroll cursor for " + sql, values);
    const QByteArray fetch = "fetch " + QByteArray::number(chunkRows) + " from reading";
    bool pending = outcome.ok() && PQsendQuery(m_connection, fetch.constData()) == 1;
    if (pending)
        sent();
    if (outcome.ok() && !pending)
        outcome = PgResult(m_connection, nullptr);
    bool stopped = false;
    while (pending) {
        const PgResult chunk = takeResult(stop);
        pending = false;
        if (!chunk.ok()) {
            outcome = chunk;
            break;
        }
        // The server makes the next chunk while this one is handed over.
        const bool last = chunk.rowCount() < chunkRows;
        if (!last) {
            pending = PQsendQuery(m_connection, fetch.constData()) == 1;
            if (pending)
                sent();
            if (!pending) {
                outcome = PgResult(m_connection, nullptr);
                break;
            }
        }
        for (int row = 0; !stopped && row < chunk.rowCount(); ++row) {
            stopped = !sink(chunk, row);
            // What the server sent meanwhile is taken in now and then: a socket left full would
            // make the server wait with the rest of the next chunk until this one is through.
            if (pending && row % 1024 == 1023) {
                PQconsumeInput(m_connection);
                // The time spent here is the sink's, not the server's silence.
                m_lastAnswer.start();
            }
        }
        if (stopped)
            break;
    }
    // A chunk already asked for is read and thrown away: the connection takes no other statement
    // before it.
    if (pending)
        takeResult({});
    // The transaction only read: ending it either way keeps nothing and loses nothing.
    if (PQstatus(m_connection) == CONNECTION_OK)
        execute("rollback");
    if (stopped)
        return PgResult(PgError::Cancelled, QStringLiteral("reading stopped"));
    return outcome;
}

PgResult PgConnection::readCopy(const QByteArray &query, const FieldSink &sink, const std::function<bool()> &stop)
{
    if (!m_connection)
        return failure();
    if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        execute("rollback");
    const QByteArray sql = "copy (" + query + ") to stdout";
    if (!PQsendQuery(m_connection, sql.constData()))
        return PgResult(m_connection, nullptr);
    sent();

    bool cancelled = false;
    bool stopped = false;
    const auto askStop = [&] {
        if (!cancelled && stop && stop()) {
            cancel();
            cancelled = true;
        }
    };
    // Waits a few milliseconds for more from the server; false when the connection broke.
    const auto awaitInput = [&] { return awaitAnswer(5); };

    // The server may sort every record before its first row: stop is asked meanwhile.
    bool broken = false;
    while (!broken && PQisBusy(m_connection)) {
        askStop();
        broken = !awaitInput();
    }
    if (m_abandoned)
        return abandon();
    PGresult *first = broken ? nullptr : PQgetResult(m_connection);
    if (first && PQresultStatus(first) == PGRES_COPY_OUT) {
        PQclear(first);
        std::vector<QByteArrayView> fields(64);
        for (;;) {
            char *buffer = nullptr;
            const int length = PQgetCopyData(m_connection, &buffer, 1);
            if (length > 0) {
                if (!stopped) {
                    const int count = splitCopyRow(buffer, length, fields.data(), int(fields.size()));
                    if (!sink(fields.data(), count)) {
                        stopped = true;
                        cancel();
                    }
                }
                PQfreemem(buffer);
            } else if (length == 0) {
                askStop();
                if (!awaitInput())
                    break;
            } else {
                break; // -1: the rows are through; -2: the connection failed
            }
        }
        first = nullptr;
    }
    if (m_abandoned)
        return abandon();
    PgResult outcome(m_connection, first);
    bool taken = first != nullptr;
    while (PGresult *raw = nextResult()) {
        PgResult result(m_connection, raw);
        if (!taken)
            outcome = result;
        taken = true;
    }
    if (m_abandoned)
        return abandon();
    if (stopped || (cancelled && outcome.error() != PgError::ConnectionLost))
        return PgResult(PgError::Cancelled, QStringLiteral("reading stopped"));
    return outcome;
}

int PgConnection::splitCopyRow(char *row, int length, QByteArrayView *fields, int capacity)
{
    if (length > 0 && row[length - 1] == '\n')
        --length;
    char *p = row;
    char *const end = row + length;
    int count = 0;
    while (count < capacity) {
        char *const start = p;
        while (p < end && *p != '\t' && *p != '\\')
            ++p;
        if (p < end && *p == '\\') {
            if (p == start && end - p >= 2 && p[1] == 'N' && (p + 2 == end || p[2] == '\t')) {
                fields[count++] = QByteArrayView();
                p += 2;
            } else {
                // Escapes shorten the text: it is written back over itself.
                char *out = p;
                while (p < end && *p != '\t') {
                    const char c = *p++;
                    if (c != '\\' || p == end) {
                        *out++ = c;
                        continue;
                    }
                    const char e = *p++;
                    switch (e) {
                    case 'b':
                        *out++ = '\b';
                        break;
                    case 'f':
                        *out++ = '\f';
                        break;
                    case 'n':
                        *out++ = '\n';
                        break;
                    case 'r':
                        *out++ = '\r';
                        break;
                    case 't':
                        *out++ = '\t';
                        break;
                    case 'v':
                        *out++ = '\v';
                        break;
                    case 'x': {
                        int value = 0;
                        int digits = 0;
                        while (digits < 2 && p < end && std::isxdigit(static_cast<unsigned char>(*p))) {
                            const char h = *p++;
                            value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                            ++digits;
                        }
                        *out++ = digits ? char(value) : 'x';
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            int value = e - '0';
                            for (int digits = 1; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits)
                                value = value * 8 + (*p++ - '0');
                            *out++ = char(value);
                        } else {
                            *out++ = e;
                        }
                    }
                }
                fields[count++] = QByteArrayView(start, out - start);
            }
        } else {
            fields[count++] = QByteArrayView(start, p - start);
        }
        if (p >= end)
            break;
        ++p; // the tab
    }
    return count;
}

bool PgConnection::cancel()
{
    QMutexLocker locker(&m_cancelMutex);
    if (!m_cancel)
        return false;
    char message[256];
    return PQcancel(m_cancel, message, int(sizeof message)) == 1;
}

QByteArray PgConnection::identifier(const QString &name) const
{
    if (!m_connection)
        return QByteArray();
    const QByteArray utf8 = name.toUtf8();
    char *quoted = PQescapeIdentifier(m_connection, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        return QByteArray();
    const QByteArray result(quoted);
    PQfreemem(quoted);
    return result;
}

bool PgConnection::listen(const QString &channel)
{
    const QByteArray name = identifier(channel);
    return !name.isEmpty() && execute("LISTEN " + name).ok();
}

int PgConnection::socket() const
{
    return m_connection ? PQsocket(m_connection) : -1;
}

bool PgConnection::hasInput(int timeout) const
{
    if (!m_connection)
        return false;
    const int fd = PQsocket(m_connection);
    return fd >= 0 && readable(fd, timeout);
}

bool PgConnection::takeNotifications(std::vector<PgNotification> &notifications)
{
    if (!m_connection || !PQconsumeInput(m_connection))
        return false;
    while (PGnotify *notify = PQnotifies(m_connection)) {
        notifications.push_back(
            { QString::fromUtf8(notify->relname), QString::fromUtf8(notify->extra), notify->be_pid });
        PQfreemem(notify);
    }
    return PQstatus(m_connection) == CONNECTION_OK;
}

PgResult PgConnection::beginCopy(const QByteArray &sql, const QVariantList &values)
{
    // A COPY FROM STDIN answers with PGRES_COPY_IN, which counts as ok: the lines may come.
    return execute(sql, values);
}

bool PgConnection::putCopyData(const QByteArray &data)
{
    return m_connection && PQputCopyData(m_connection, data.constData(), int(data.size())) == 1;
}

PgResult PgConnection::endCopy(const QString &abortReason)
{
    if (!m_connection)
        return failure();
    const QByteArray reason = abortReason.toUtf8();
    if (PQputCopyEnd(m_connection, abortReason.isEmpty() ? nullptr : reason.constData()) != 1)
        return PgResult(m_connection, nullptr);
    sent();
    return takeResult({});
}

void PgConnection::appendCopyLine(QByteArray &buffer, const QVariantList &values)
{
    bool firstValue = true;
    for (const QVariant &v : values) {
        if (!firstValue)
            buffer += '\t';
        firstValue = false;
        const bool isString = v.typeId() == QMetaType::QString;
        const bool isBytes = v.typeId() == QMetaType::QByteArray;
        if (v.isNull() || (isString && static_cast<const QString *>(v.constData())->isNull())
            || (isBytes && static_cast<const QByteArray *>(v.constData())->isNull())) {
            buffer += "\\N";
            continue;
        }
        const QByteArray text = isBytes ? v.toByteArray() : v.toString().toUtf8();
        for (char c : text) {
            switch (c) {
            case '\\':
                buffer += "\\\\";
                break;
            case '\t':
                buffer += "\\t";
                break;
            case '\n':
                buffer += "\\n";
                break;
            case '\r':
                buffer += "\\r";
                break;
            default:
                buffer += c;
            }
        }
    }
    buffer += '\n';
}
