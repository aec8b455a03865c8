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

QString CommandLine::connectionFailure(const PgConnectFailure &failure)
{
    const QString &said = failure.message;
    // The program's own explanation (a log of another schema version) needs no other.
    if (said.startsWith(QStringLiteral("服务器上的招聘记录库")))
        return said;

    // The server's refusal, by its SQLSTATE: its words are in the server's language and name the
    // database and the login in any order.
    struct Code {
        const char *sqlState;
        const char *told;
    };
    static const Code codes[] = {
        { "28P01", "登录名或密码不对：请检查登录名和密码。" },
        // The server says the same for a login it does not know and for one that pg_hba.conf
        // does not let in from here (with password checks, an unknown login is a wrong password).
        { "28000",
            "服务器不允许这个登录名从这台电脑连接这个数据库（服务器的 pg_hba.conf 里没有相应的规则），"
            "或者服务器上没有这个登录名：请检查连接设置里的 user，或者请管理员检查 pg_hba.conf 和登录名。" },
        { "3D000", "服务器上没有这个数据库：请检查连接设置里的dbname。" },
        { "42501", "这个登录名无权连接这个数据库：请管理员授予 CONNECT 权限。" },
        { "53300", "服务器的连接数已满：请稍后再试，或者请管理员调高连接上限。" },
        { "57P03", "服务器正在启动或关闭，暂时不接受连接：请稍后再试。" },
        { "08P01", "服务器不认识程序发送的连接请求：请管理员检查服务器的版本和设置。" },
    };
    QString told;
    for (const Code &code : codes) {
        if (failure.sqlState == code.sqlState)
            told = QString::fromUtf8(code.told);
    }
    if (told.isEmpty() && failure.passwordNeeded)
        told = QStringLiteral("服务器要求输入密码：请输入密码，或者把密码写进 pgpass 文件。");
    if (told.isEmpty() && failure.timedOut)
        told = QStringLiteral("服务器没有回应：请检查网络和服务器地址，稍后再试。");
    if (told.isEmpty() && failure.sqlState.isEmpty()) {
        // What went wrong before a server said anything (the network, the name, TLS) libpq tells
        // in words alone: no code, no errno, and a failed connection keeps no TLS state to ask
        // (PQsslAttribute answers nothing). These are libpq's own English texts: the Windows
        // edition's libpq has no translations; a Linux libpq that speaks the user's language
        // falls through to the general explanation, its own words shown after it.
        struct Words {
            const char *words;
            const char *told;
        };
        static const Words words[] = {
            { "does not match host name",
                "服务器证书上的名字与连接设置里的服务器地址（host）不符：请用证书上的名字连接，"
                "或者请管理员为服务器换一张写有这个地址的证书。" },
            { "certificate verify failed",
                "服务器的证书无法验证：它不是由连接设置里的根证书（sslrootcert）签发的，或者已经过期。"
                "请向管理员索取正确的根证书。" },
            { "root certificate file", "找不到或无法读取连接设置里的根证书文件（sslrootcert）：请检查文件的位置。" },
            { "certificate file", "无法读取连接设置里的证书文件：请检查文件的位置。" },
            { "does not support SSL",
                "服务器不支持加密连接，而连接设置要求加密（sslmode）：请管理员为服务器开启 SSL。" },
            { "Connection refused", "服务器拒绝了连接：请检查服务器地址和端口，以及服务器是否在运行。" },
            { "could not translate host name", "找不到这个服务器：请检查服务器地址（host）是否写对。" },
            { "timeout expired", "服务器没有回应：请检查网络和服务器地址，稍后再试。" },
            { "No such file or directory", "本机没有在运行的数据库服务器：请在连接设置里写上服务器地址（host）。" },
            { "Network is unreachable", "无法连接到服务器所在的网络：请检查网络连接。" },
            { "No route to host", "无法连接到服务器所在的网络：请检查网络连接。" },
        };
        for (const Words &cause : words) {
            if (said.contains(QLatin1String(cause.words))) {
                told = QString::fromUtf8(cause.told);
                break;
            }
        }
    }
    if (told.isEmpty())
        told = QStringLiteral("无法连接到服务器，请检查连接设置或网络。");
    // libpq tries again without TLS where TLS may be had, and says the same twice then.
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
