#include "CommandLine.h"

#include "Database.h"
#include "PgConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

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
// Connection=), as Windows users write them. QSettings reads a value with a comma as a list of the
// pieces between the commas (a libpq host list: host=db1,db2); they are joined again.
std::optional<QString> settingsConninfo(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        if (key.compare(QStringLiteral("server/connection"), Qt::CaseInsensitive) != 0)
            continue;
        const QVariant value = settings.value(key);
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(',')).trimmed();
        return value.toString().trimmed();
    }
    return QString();
}

QString displayedHost(const QString &host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return QStringLiteral("localhost");
    return host;
}

QString title(const QString &database, const QString &host)
{
    return QStringLiteral("远帆招聘系统 — %1@%2").arg(database, displayedHost(host));
}

} // namespace

QString CommandLine::settingsFile(const QString &runDirectory)
{
    return QDir(Database::dataFolder(runDirectory)).filePath(QStringLiteral("server.ini"));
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
        "  --help               显示本说明。\n");
}

QString CommandLine::windowTitle(const PgConnection &connection)
{
    return title(connection.databaseName(), connection.hostName());
}

QString CommandLine::windowTitle(const QString &conninfo)
{
    const ParsedConninfo parsed = parseConninfo(conninfo);
    QString database = parsed.values.value(QStringLiteral("dbname"));
    if (database.isEmpty())
        database = parsed.values.value(QStringLiteral("user"));
    QString host = parsed.values.value(QStringLiteral("host"));
    if (host.isEmpty())
        host = parsed.values.value(QStringLiteral("hostaddr"));
    return title(database, host);
}
