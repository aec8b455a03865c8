/*
 * Turns what happened into the Chinese message a user sees: text, title, icon and buttons, packed
 * in a Told. Store faults go through two switches, the first for faults worded mostly alike for
 * every command, the second for those whose words depend on the command. Notices and connection
 * failures are looked up in constant tables, and a notice's placeholders are then filled from its
 * arguments. The told functions only build the words; the tell overloads pass them on to Prompts.
 * No changing state is kept, so calls can come in any order.
 */
#include "FaultWording.h"

#include <QDir>
#include <QStringList>

namespace FaultWording {

// The first switch returns for what a server reports, so the second sees only None, Rejected,
// DiskFull, ReadOnly and Io. None is not treated as success: Save with None still gives the
// message that the file could not be written, so call this only after a failure.
Told told(Command command, StoreFault fault, const QString &file)
{
    // A result written as { text, hint } leaves out icon and buttons, which then take Told's
    // defaults: the error icon and a single OK.
    const QString hint = QStringLiteral("提示");
    const QString reminder = QStringLiteral("墨川提醒您：");
    // What a server says, whatever the command.
    switch (fault) {
    case StoreFault::Disconnected:
        return { QStringLiteral("与服务器的连接已断开！"), hint };
    case StoreFault::Denied:
        return { QStringLiteral("没有权限执行此操作！"), hint };
    case StoreFault::Conflict:
    // Both cases share the choice of title and icon below; only the sentence differs.
    case StoreFault::Gone: {
        const QString text = fault == StoreFault::Conflict
            ? QStringLiteral("该记录已被他人修改，请关闭后重新打开再修改！")
            : QStringLiteral("该记录已被他人删除！");
        // The editor says it as a reminder: the input stays for the user to keep or drop.
        if (command == Command::Save)
            return { text, reminder, Prompts::Icon::None };
        return { text, hint };
    }
    case StoreFault::Busy:
        return { QStringLiteral("数据库正忙，请稍后再试！"), hint };
    case StoreFault::Cancelled:
        // A reading the server stopped: the rows shown are those of the last reading.
        if (command == Command::Read)
            return { QStringLiteral("服务器中止了本次读取（超出了服务器的时间限制），请稍后再试！"), hint };
        // For a command other than Read, a cancelled statement reads the same as a busy database.
        return { QStringLiteral("数据库正忙，请稍后再试！"), hint };
    // These are listed instead of a default, so a compiler that checks switches over enums can
    // point out a newly added fault that has no case here.
    case StoreFault::None:
    case StoreFault::Rejected:
    case StoreFault::DiskFull:
    case StoreFault::ReadOnly:
    case StoreFault::Io:
        break;
    }

    // The faults of a file and of the statement, in the words of each command.
    switch (command) {
    case Command::Save:
        if (fault == StoreFault::Rejected)
            return { QStringLiteral("保存失败，请检查输入的内容再重试！"), reminder, Prompts::Icon::None };
        // ReadOnly and Io share the general sentence here; only a full disk is told apart. Import
        // below also names the read-only case.
        return { fault == StoreFault::DiskFull ? QStringLiteral("磁盘空间已满，无法写入数据库！")
                                               : QStringLiteral("无法写入数据库文件！"),
            hint };
    case Command::Delete:
        // One sentence for whatever fault is left, so a full disk and a rejected statement read
        // alike after a deletion.
        return { QStringLiteral("操作失败！"), reminder };
    case Command::Import:
        if (fault == StoreFault::DiskFull)
            return { QStringLiteral("磁盘空间已满，无法写入数据库！"), hint };
        if (fault == StoreFault::ReadOnly)
            return { QStringLiteral("数据库文件或其所在的文件夹是只读的，无法写入！"), hint };
        // Reached with Rejected, Io or None.
        return { QStringLiteral("无法读写数据库文件！"), hint };
    case Command::Read:
    case Command::LookUp:
        return { QStringLiteral("记录集没打开！"), hint };
    case Command::SaveLookupList:
        // A single-user file's list is a file of its own, which the message names.
        if (fault != StoreFault::Rejected && !file.isEmpty())
            return { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(file), hint };
        // Used when the statement was rejected, even if a file was given, and when file is empty,
        // as there is then no path to name.
        return { QStringLiteral("保存失败！"), hint };
    case Command::Backup:
        // The path is appended whatever the fault, so a backup has to pass file: with the default
        // empty string the sentence would end at its colon.
        return { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(file), hint };
    }
    // Each command above returns, so only a value outside the enumerators gets here, and its
    // message has no text.
    return { QString(), hint };
}

void tell(Prompts &prompts, Command command, StoreFault fault, const QString &file)
{
    const Told t = told(command, fault, file);
    // The answer is dropped because a fault's message has only an OK button.
    prompts.message(t.text, t.title, t.icon);
}

namespace {

// One row of the notices table. Rows are filled by position, so the order of the fields must match
// them. Holding plain pointers and enum values keeps the table constant data; a QString is made
// only for the row that is told.
struct NoticeWords {
    Notice notice;
    const char *text;
    const char *title;
    Prompts::Icon icon;
    Prompts::Buttons buttons;
    int fileArgument; // the number of the argument that is a file's path; 0 for none
};

constexpr auto ok = Prompts::Buttons::Ok;
constexpr auto okCancel = Prompts::Buttons::OkCancel;
constexpr auto none = Prompts::Icon::None;
constexpr auto error = Prompts::Icon::Error;
constexpr auto information = Prompts::Icon::Information;
constexpr auto question = Prompts::Icon::Question;

const char reminder[] = "墨川提醒您：";
const char hint[] = "提示";
const char congratulation[] = "恭喜";
const char connecting[] = "连接服务器";

// Each Notice needs a row here: a missing one compiles and shows up only as an empty message. The
// %n in a text must follow the order in which callers pass the arguments. Where the text is just
// %1, the caller's words are the whole message.
const NoticeWords notices[] = {
    { Notice::Saved, "保存成功！", reminder, none, ok, 0 },
    { Notice::AlreadyExists, "该应聘者已存在！请勿重复添加！", reminder, none, ok, 0 },
    { Notice::RecordMissing, "该记录已不存在！", reminder, none, ok, 0 },
    { Notice::NothingSelected, "至少选择一个信息才能删除！", reminder, none, ok, 0 },
    { Notice::ConfirmDeletion, "您确定要删除选择好的这%1个信息吗？", reminder, question, okCancel, 0 },
    { Notice::LookupListSaved, "保存%1成功！", reminder, none, ok, 0 },
    { Notice::Exported, "导出文档成功！", "恭喜：", none, ok, 0 },
    { Notice::FileNotSaved, "无法保存文件：%1", hint, error, ok, 1 },
    { Notice::PdfSaved, "保存PDF成功！", "恭喜：", none, ok, 0 },
    { Notice::OutsideGbk,
        "导出的文件中有%1个字符不在GBK字符集中，在%2条记录里：%3。\n按GBK读取这个文件的表格程序会把它们显示成“??”，"
        "改过后再导入时，应聘者含有这些字符的记录会被当作新记录添加。\n仍然保存这个文件吗？",
        reminder, question, okCancel, 0 },
    { Notice::NotAnExportFile, "请打开从本软件导出的信息表！", reminder, none, ok, 0 },
    { Notice::ImportRefused, "%1", hint, error, ok, 0 },
    { Notice::ImportStoppedAt, "导入已在文件的第%1行停止：之前的各行已导入，这一行和之后的行没有导入。", hint, error,
        ok, 0 },
    { Notice::FailedLinesWritten, "有%1行没有导入，这些行和未导入的原因已写入：\n%2\n改正后可再次导入这个文件。",
        reminder, information, ok, 2 },
    { Notice::FailedLinesNotWritten, "有%1行没有导入，无法保存文件：%2", hint, error, ok, 2 },
    { Notice::DatabaseNotOpened, "数据库打开失败！", hint, error, ok, 0 },
    { Notice::StopImportAndClose, "正在导入CSV表格，关闭窗口将停止导入。确定要停止导入并退出吗？", reminder, question,
        okCancel, 0 },
    { Notice::ImportStoppedOnClose, "%1", reminder, information, ok, 0 },
    { Notice::BackupOntoOpenFile, "不能备份到正在使用的数据库文件，请另选文件名！", hint, error, ok, 0 },
    { Notice::BackupUnderWay, "另一个备份正在写入这个文件，请等它完成后再试！", hint, error, ok, 0 },
    { Notice::BackupFileInUse, "这个文件正被其他程序使用，无法覆盖，请关闭该程序或另选文件名：%1", hint, error, ok, 1 },
    { Notice::BackedUp, "数据库备份成功！！！", congratulation, none, ok, 0 },
    { Notice::BackedUpFromServer,
        "数据库备份成功！！！\n\n主体、邀约者、面试人三个名单已保存在备份文件旁边（主体.txt、邀约者.txt、面试人.txt）。"
        "\n修改记录（谁在何时添加、修改、删除了什么）不在备份里，仍保存在服务器上。",
        congratulation, none, ok, 0 },
    { Notice::NoRecordFile, "找不到记录文件：%1", hint, error, ok, 1 },
    { Notice::ReportWritten, "统计报表已写入：%1", hint, information, ok, 1 },
    { Notice::ArgumentsRefused, "%1", hint, error, ok, 0 },
    { Notice::PasswordNeeded, "服务器要求输入密码。\n\n登录名：%1\n服务器：%2\n\n请输入这个登录名的密码：", connecting,
        question, okCancel, 0 },
    { Notice::PasswordTurnedDown, "密码不对，请重新输入。\n\n登录名：%1\n服务器：%2\n\n请输入这个登录名的密码：",
        connecting, question, okCancel, 0 },
    { Notice::ServerNotReached, "无法连接到服务器！\n%1", hint, error, ok, 0 },
    { Notice::LogNotOpened, "无法打开服务器上的招聘记录！\n%1", hint, error, ok, 0 },
    { Notice::LogTooNew,
        "服务器上的招聘记录库是较新的版本（第%1版），本程序只能打开第%2版的记录库：请安装最新版的远帆招聘系统。", hint,
        error, ok, 0 },
    { Notice::LogNeedsUpgrade,
        "服务器上的招聘记录库是较早的版本（第%1版），须升级到第%2版才能使用。"
        "本登录名无权升级它：请由%3用本程序连接一次，程序会自动升级记录库。\n\n%4",
        hint, error, ok, 0 },
};

// The text with %1 … %9 replaced by the arguments, in one pass: an argument's own % stays as it is.
QString filled(const QString &text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // -1 when the next character is no digit or the text ends here, so a % at the very end is
        // copied as it is.
        const int number = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        // Only one digit is read: %12 is argument 1 followed by a 2. A number without an argument
        // stays visible, so with two arguments %3 is shown as %3.
        if (c == QLatin1Char('%') && number >= 1 && number <= arguments.size()) {
            result += arguments.at(number - 1);
            // Steps over the digit; the loop's own ++i steps over the %.
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

Told told(Notice notice, const QStringList &arguments)
{
    for (const NoticeWords &words : notices) {
        if (words.notice != notice)
            continue;
        // A copy, since the path and the owner's name are reworded for display before they are
        // filled in.
        QStringList shown = arguments;
        // fileArgument counts from 1 like the placeholders: for FailedLinesWritten it is 2, so
        // shown[1] is converted, on Windows from C:/a/b.csv to C:\a\b.csv. The size check keeps a
        // call with too few arguments from indexing past the list.
        if (words.fileArgument > 0 && words.fileArgument <= shown.size())
            shown[words.fileArgument - 1] = QDir::toNativeSeparators(shown[words.fileArgument - 1]);
        // Who may upgrade a log: its owner by name, when the server said who that is.
        if (notice == Notice::LogNeedsUpgrade && shown.size() >= 3)
            shown[2] = shown[2].isEmpty() ? QStringLiteral("记录库的所有者") : QStringLiteral("登录名 ") + shown[2];
        return { filled(QString::fromUtf8(words.text), shown), QString::fromUtf8(words.title), words.icon,
            words.buttons };
    }
    // No row matched: empty text and title, with the error icon and OK button of Told's defaults.
    return {};
}

bool tell(Prompts &prompts, Notice notice, const QStringList &arguments)
{
    const Told t = told(notice, arguments);
    return prompts.message(t.text, t.title, t.icon, t.buttons);
}

QString told(Connection connection)
{
    // Built once and searched from the top. As with the notices, a new Connection value needs a
    // row, or its explanation is empty.
    static const struct {
        Connection connection;
        const char *text;
    } words[] = {
        { Connection::WrongPassword, "登录名或密码不对：请检查登录名和密码。" },
        { Connection::LoginNotLetIn,
            "服务器不允许这个登录名从这台电脑连接这个数据库（服务器的 pg_hba.conf 里没有相应的规则），"
            "或者服务器上没有这个登录名：请检查连接设置里的 user，或者请管理员检查 pg_hba.conf 和登录名。" },
        { Connection::NoDatabase, "服务器上没有这个数据库：请检查连接设置里的dbname。" },
        { Connection::NoConnectRight, "这个登录名无权连接这个数据库：请管理员授予 CONNECT 权限。" },
        { Connection::TooManyConnections, "服务器的连接数已满：请稍后再试，或者请管理员调高连接上限。" },
        { Connection::ServerStarting, "服务器正在启动或关闭，暂时不接受连接：请稍后再试。" },
        { Connection::ProtocolRefused, "服务器不认识程序发送的连接请求：请管理员检查服务器的版本和设置。" },
        { Connection::PasswordNeeded, "服务器要求输入密码：请输入密码，或者把密码写进 pgpass 文件。" },
        { Connection::NoAnswer, "服务器没有回应：请检查网络和服务器地址，稍后再试。" },
        { Connection::CertificateName,
            "服务器证书上的名字与连接设置里的服务器地址（host）不符：请用证书上的名字连接，"
            "或者请管理员为服务器换一张写有这个地址的证书。" },
        { Connection::CertificateUnverified,
            "服务器的证书无法验证：它不是由连接设置里的根证书（sslrootcert）签发的，或者已经过期。"
            "请向管理员索取正确的根证书。" },
        { Connection::RootCertificateFile,
            "找不到或无法读取连接设置里的根证书文件（sslrootcert）：请检查文件的位置。" },
        { Connection::CertificateFile, "无法读取连接设置里的证书文件：请检查文件的位置。" },
        { Connection::NoTls, "服务器不支持加密连接，而连接设置要求加密（sslmode）：请管理员为服务器开启 SSL。" },
        { Connection::Refused, "服务器拒绝了连接：请检查服务器地址和端口，以及服务器是否在运行。" },
        { Connection::UnknownHost, "找不到这个服务器：请检查服务器地址（host）是否写对。" },
        { Connection::NoLocalServer, "本机没有在运行的数据库服务器：请在连接设置里写上服务器地址（host）。" },
        { Connection::NetworkUnreachable, "无法连接到服务器所在的网络：请检查网络连接。" },
        { Connection::Unknown, "无法连接到服务器，请检查连接设置或网络。" },
    };
    for (const auto &entry : words) {
        if (entry.connection == connection)
            return QString::fromUtf8(entry.text);
    }
    return QString();
}

} // namespace FaultWording
