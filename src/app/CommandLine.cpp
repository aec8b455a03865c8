#include "CommandLine.h"

#include "PgConnection.h"
#include "RunDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <libpq-fe.h>

namespace {

const QString serverOption = QStringLiteral("--server");
const QString uploadOption = QStringLiteral("--upload");

CommandLine refused(const QString &why)
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.message = why;
    return line;
}

// A plain word is a database's name, which libpq takes as it is; anything else is a connection
// string or a URI.
bool isDatabaseName(const QString &conninfo)
{
    return !conninfo.contains(QLatin1Char('=')) && !conninfo.startsWith(QStringLiteral("postgresql://"))
        && !conninfo.startsWith(QStringLiteral("postgres://"));
}

// The values of a connection string by keyword, or why libpq cannot read it.
struct ParsedConninfo {
    bool ok = false;
    QString error;
    QHash<QString, QString> values; // only the keywords the string sets
};

ParsedConninfo parseConninfo(const QString &conninfo)
{
    ParsedConninfo parsed;
    if (isDatabaseName(conninfo)) {
        parsed.ok = true;
        parsed.values.insert(QStringLiteral("dbname"), conninfo);
        return parsed;
    }
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        parsed.error = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return parsed;
    }
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val)
            parsed.values.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
    }
    PQconninfoFree(options);
    parsed.ok = true;
    return parsed;
}

// Why a connection string cannot be used, or nothing. A password written into it would stand in
// the clear in the process list, the shell's history or a shared file.
QString problemOf(const QString &conninfo, const QString &source)
{
    const ParsedConninfo parsed = parseConninfo(conninfo);
    if (!parsed.ok)
        return QStringLiteral("%1的连接字符串无法识别：%2").arg(source, parsed.error);
    if (!parsed.values.value(QStringLiteral("password")).isEmpty()) {
        return QStringLiteral("%1的连接字符串里含有密码，为了不让密码被别人看到，程序拒绝使用它。"
                              "请把密码写进 ~/.pgpass（Windows：%APPDATA%\\postgresql\\pgpass.conf），"
                              "或者用环境变量 PGPASSWORD、服务文件 pg_service.conf 提供密码，"
                              "连接字符串里只写主机、数据库和用户名。")
            .arg(source);
    }
    return QString();
}

// The data folder's setting: nothing when there is no server.ini, an empty text when there is one
// that names no connection. The group and the key are read whatever their capitals ([Server],
// Connection=), as Windows users write them. The value goes to libpq as it stands in the file, its
// backslashes included: libpq reads a backslash in a connection string as an escape, so a Windows
// path is written with each backslash twice (sslrootcert=C:\\certs\\root.crt), and an ini reader
// that took one of each pair away first (QSettings does) would leave libpq "C:certsroot.crt". A
// value in double quotes (one with a comma, as the help says) loses only the quotes.
std::optional<QString> settingsConninfo(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) // Notepad's byte order mark
        text.remove(0, 1);
    bool inServer = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inServer = line.compare(QStringLiteral("[server]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inServer || equals < 0
            || line.left(equals).trimmed().compare(QStringLiteral("connection"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return QString();
}

} // namespace

QString CommandLine::settingsFile(const QString &runDirectory)
{
    return QDir(RunDirectory::dataFolder(runDirectory)).filePath(QStringLiteral("server.ini"));
}

CommandLine CommandLine::parse(const QStringList &arguments, const QString &runDirectory)
{
    CommandLine line;
    bool serverGiven = false;
    bool uploadGiven = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            line.action = Action::Help;
            line.message = helpText();
            return line;
        }
        QString option;
        for (const QString &name : { serverOption, uploadOption }) {
            if (argument == name || argument.startsWith(name + QLatin1Char('=')))
                option = name;
        }
        if (option.isEmpty())
            return refused(QStringLiteral("无法识别的参数：%1\n用 --help 查看用法。").arg(argument));
        QString *target = option == serverOption ? &line.conninfo : &line.uploadFile;
        (option == serverOption ? serverGiven : uploadGiven) = true;
        if (argument == option) {
            if (++i == arguments.size())
                return refused(
                    QStringLiteral("参数 %1 后面缺少%2。")
                        .arg(option, option == serverOption ? QStringLiteral("连接字符串") : QStringLiteral("文件名")));
            *target = arguments.at(i);
        } else {
            *target = argument.mid(option.size() + 1);
        }
        if (target->trimmed().isEmpty())
            return refused(QStringLiteral("参数 %1 的值是空的。").arg(option));
    }

    QString source = QStringLiteral("命令行参数 --server ");
    if (!serverGiven) {
        source = QStringLiteral("%1 ").arg(QDir::toNativeSeparators(settingsFile(runDirectory)));
        const std::optional<QString> setting = settingsConninfo(settingsFile(runDirectory));
        // A server.ini means the team's log: one that names none is never passed over for the
        // local file, where the recruiter would work alone without knowing it.
        if (setting && setting->isEmpty())
            return refused(QStringLiteral("%1 里没有可用的服务器连接：请在 [server] 段写一行 connection=连接字符串，"
                                          "或者删除这个文件以使用本机的数据文件。")
                               .arg(QDir::toNativeSeparators(settingsFile(runDirectory))));
        line.conninfo = setting.value_or(QString());
    }
    if (!line.conninfo.isEmpty()) {
        const QString problem = problemOf(line.conninfo, source);
        if (!problem.isEmpty())
            return refused(problem);
    }
    if (uploadGiven) {
        if (line.conninfo.isEmpty())
            return refused(QStringLiteral("上传需要服务器：请用 --server 给出连接字符串，或者写在 %1 的 [server] "
                                          "connection 里。")
                               .arg(QDir::toNativeSeparators(settingsFile(runDirectory))));
        line.action = Action::Upload;
    }
    return line;
}

QString CommandLine::helpText()
{
    return QStringLiteral(
        "用法：recruitment [--server 连接字符串] [--upload 文件]\n"
        "      recruitment [--server 连接字符串] --report 分组 --from 日期 --to 日期 --out 文件\n"
        "\n"
        "不带参数时使用单机版记录文件（数据文件夹里的 hrdate.qzpt）。\n"
        "\n"
        "  --server 连接字符串  打开 PostgreSQL 服务器上的团队记录库。连接字符串例如：\n"
        "                       \"host=db.example.org dbname=recruitment user=hr\"\n"
        "                       postgresql://hr@db.example.org/recruitment\n"
        "                       service=recruitment\n"
        "                       不给 --server 时，使用数据文件夹里 server.ini 的设置：\n"
        "                         [server]\n"
        "                         connection=host=db.example.org dbname=recruitment user=hr\n"
        "                       （含逗号的值请加双引号，反斜杠请写两遍。）\n"
        "                       连接字符串里不能写密码：请用 ~/.pgpass、PGPASSWORD 或 pg_service.conf。\n"
        "  --upload 文件        把单机版记录文件和它旁边的三个名单（主体、邀约者、面试人）上传到服务器上\n"
        "                       空的记录库，然后结束。要么全部上传，要么什么也不上传。\n"
        "  --report 分组        不打开窗口，把统计报表写进 --out 的文件，然后结束。分组是 邀约者、面试人\n"
        "                       或 主体；--from、--to 是期间的第一天和最后一天（YYYY-MM-DD），上期是它之前\n"
        "                       同样长的一段（整月的期间：之前同样多的整月）。--out 以 .csv 结尾写 CSV 表格\n"
        "                       （GBK），以 .pdf 结尾写 PDF（表格和趋势图）。用 --server 或 server.ini\n"
        "                       的服务器，否则用单机版记录文件。\n"
        "  --help               显示本说明。\n");
}

FaultWording::Connection CommandLine::connectionCause(const PgConnectFailure &failure)
{
    using C = FaultWording::Connection;
    // The server's refusal, by its SQLSTATE: its words are in the server's language and name the
    // database and the login in any order.
    const QByteArray &code = failure.sqlState;
    if (code == "28P01")
        return C::WrongPassword;
    // The server says the same for a login it does not know and for one that pg_hba.conf does not
    // let in from here (with password checks, an unknown login is a wrong password).
    if (code.startsWith("28"))
        return C::LoginNotLetIn;
    if (code.startsWith("3D"))
        return C::NoDatabase;
    if (code == "42501")
        return C::NoConnectRight;
    if (code == "53300")
        return C::TooManyConnections;
    if (code == "57P03")
        return C::ServerStarting;
    if (code == "08P01")
        return C::ProtocolRefused;
    if (!code.isEmpty())
        return C::Unknown;
    if (failure.passwordNeeded)
        return C::PasswordNeeded;
    if (failure.timedOut)
        return C::NoAnswer;
    // What went wrong before a server said anything, as the place libpq tried was found.
    using R = PgConnectFailure::Reach;
    switch (failure.reach) {
    case R::Reached:
        break;
    case R::UnknownHost:
        return C::UnknownHost;
    case R::Refused:
        return C::Refused;
    case R::NetworkUnreachable:
        return C::NetworkUnreachable;
    case R::NoAnswer:
        return C::NoAnswer;
    case R::NoLocalServer:
        return C::NoLocalServer;
    case R::NoTls:
        return C::NoTls;
    case R::CertificateFile:
        return C::CertificateFile;
    case R::RootCertificateFile:
        return C::RootCertificateFile;
    case R::CertificateName:
        return C::CertificateName;
    case R::CertificateUnverified:
        return C::CertificateUnverified;
    }
    return C::Unknown;
}

QString CommandLine::connectionFailure(const PgConnectFailure &failure)
{
    const QString &said = failure.message;
    // The program's own explanation (a log of another schema version) needs no other.
    if (failure.logRefusal != PgConnectFailure::LogRefusal::None)
        return said;
    const QString told = FaultWording::told(connectionCause(failure));
    // libpq's words follow for the administrator, in whatever language it speaks. libpq tries again
    // without TLS where TLS may be had, and says the same twice then.
    QStringList details;
    for (const QString &line : said.trimmed().split(QLatin1Char('\n'))) {
        if (!details.contains(line))
            details << line;
    }
    const QString detail = details.join(QLatin1Char('\n')).trimmed();
    return detail.isEmpty() ? told : told + QStringLiteral("\n\n") + detail;
}

bool CommandLine::needsPassword(const PgConnectFailure &failure)
{
    return failure.passwordNeeded;
}
