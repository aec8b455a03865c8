#include "FaultWording.h"

#include <QDir>

namespace FaultWording {

Told told(Command command, StoreFault fault, const QString &file)
{
    const QString hint = QStringLiteral("提示");
    const QString reminder = QStringLiteral("墨川提醒您：");
    // What a server says, whatever the command.
    switch (fault) {
    case StoreFault::Disconnected:
        return { QStringLiteral("与服务器的连接已断开！"), hint };
    case StoreFault::Denied:
        return { QStringLiteral("没有权限执行此操作！"), hint };
    case StoreFault::Conflict:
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
        return { QStringLiteral("数据库正忙，请稍后再试！"), hint };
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
        return { fault == StoreFault::DiskFull ? QStringLiteral("磁盘空间已满，无法写入数据库！")
                                               : QStringLiteral("无法写入数据库文件！"),
            hint };
    case Command::Delete:
        return { QStringLiteral("操作失败！"), reminder };
    case Command::Import:
        if (fault == StoreFault::DiskFull)
            return { QStringLiteral("磁盘空间已满，无法写入数据库！"), hint };
        if (fault == StoreFault::ReadOnly)
            return { QStringLiteral("数据库文件或其所在的文件夹是只读的，无法写入！"), hint };
        return { QStringLiteral("无法读写数据库文件！"), hint };
    case Command::Read:
    case Command::LookUp:
        return { QStringLiteral("记录集没打开！"), hint };
    case Command::SaveLookupList:
        // A single-user file's list is a file of its own, which the message names.
        if (fault != StoreFault::Rejected && !file.isEmpty())
            return { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(file), hint };
        return { QStringLiteral("保存失败！"), hint };
    case Command::Backup:
        return { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(file), hint };
    }
    return { QString(), hint };
}

void tell(Prompts &prompts, Command command, StoreFault fault, const QString &file)
{
    const Told t = told(command, fault, file);
    prompts.message(t.text, t.title, t.icon);
}

} // namespace FaultWording
