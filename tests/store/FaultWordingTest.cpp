// The one table of what a command tells the user of a fault of the store.
#include "FaultWording.h"

#include <QDir>
#include <QtTest>

using FaultWording::Command;

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(StoreFault)
Q_DECLARE_METATYPE(Prompts::Icon)

class FaultWordingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wording_data();
    void wording();
    void everyCellSaysSomething();
    void noticesTakeTheirArguments();
};

void FaultWordingTest::wording_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<StoreFault>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Prompts::Icon>("icon");
    const QString hint = QStringLiteral("提示");
    const QString reminder = QStringLiteral("墨川提醒您：");
    const auto error = Prompts::Icon::Error;
    const auto none = Prompts::Icon::None;
    // A server's faults read the same in every command; the editor reminds of a colleague's change.
    QTest::newRow("lost server, deleting")
        << Command::Delete << StoreFault::Disconnected << QStringLiteral("与服务器的连接已断开！") << hint << error;
    QTest::newRow("lost server, backup") << Command::Backup << StoreFault::Disconnected
                                         << QStringLiteral("与服务器的连接已断开！") << hint << error;
    QTest::newRow("no right, importing") << Command::Import << StoreFault::Denied
                                         << QStringLiteral("没有权限执行此操作！") << hint << error;
    QTest::newRow("changed meanwhile, saving")
        << Command::Save << StoreFault::Conflict << QStringLiteral("该记录已被他人修改，请关闭后重新打开再修改！")
        << reminder << none;
    QTest::newRow("deleted meanwhile, saving")
        << Command::Save << StoreFault::Gone << QStringLiteral("该记录已被他人删除！") << reminder << none;
    QTest::newRow("deleted meanwhile, its history")
        << Command::LookUp << StoreFault::Gone << QStringLiteral("该记录已被他人删除！") << hint << error;
    // Busy reads the same everywhere (an import used to say that another program held the file).
    for (Command c : { Command::Save, Command::Delete, Command::Import, Command::SaveLookupList })
        QTest::addRow("busy, command %d", int(c))
            << c << StoreFault::Busy << QStringLiteral("数据库正忙，请稍后再试！") << hint << error;
    // A file's faults and the statement's own failure, in each command's words.
    QTest::newRow("full disk, saving") << Command::Save << StoreFault::DiskFull
                                       << QStringLiteral("磁盘空间已满，无法写入数据库！") << hint << error;
    QTest::newRow("read-only, saving") << Command::Save << StoreFault::ReadOnly
                                       << QStringLiteral("无法写入数据库文件！") << hint << error;
    QTest::newRow("refused value, saving") << Command::Save << StoreFault::Rejected
                                           << QStringLiteral("保存失败，请检查输入的内容再重试！") << reminder << none;
    QTest::newRow("read-only, importing")
        << Command::Import << StoreFault::ReadOnly << QStringLiteral("数据库文件或其所在的文件夹是只读的，无法写入！")
        << hint << error;
    QTest::newRow("damaged file, importing")
        << Command::Import << StoreFault::Io << QStringLiteral("无法读写数据库文件！") << hint << error;
    QTest::newRow("read-only, deleting") << Command::Delete << StoreFault::ReadOnly << QStringLiteral("操作失败！")
                                         << reminder << error;
    QTest::newRow("unreadable, the list")
        << Command::Read << StoreFault::Io << QStringLiteral("记录集没打开！") << hint << error;
    QTest::newRow("refused, a shared list")
        << Command::SaveLookupList << StoreFault::Rejected << QStringLiteral("保存失败！") << hint << error;
}

void FaultWordingTest::wording()
{
    QFETCH(Command, command);
    QFETCH(StoreFault, fault);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(Prompts::Icon, icon);
    const FaultWording::Told told = FaultWording::told(command, fault);
    QCOMPARE(told.text, text);
    QCOMPARE(told.title, title);
    QCOMPARE(told.icon, icon);
}

void FaultWordingTest::everyCellSaysSomething()
{
    // A backup's own faults name its file.
    QCOMPARE(FaultWording::told(Command::Backup, StoreFault::Io, QStringLiteral("备份.qzpt")).text,
        QStringLiteral("无法保存文件：备份.qzpt"));
    // So does a single-user file's lookup list that cannot be written; a shared log's list has none.
    QCOMPARE(FaultWording::told(Command::SaveLookupList, StoreFault::Io, QStringLiteral("主体.txt")).text,
        QStringLiteral("无法保存文件：主体.txt"));
    for (int c = int(Command::Save); c <= int(Command::Backup); ++c)
        for (int f = int(StoreFault::Rejected); f <= int(StoreFault::Cancelled); ++f) {
            const FaultWording::Told told = FaultWording::told(Command(c), StoreFault(f), QStringLiteral("x"));
            QVERIFY2(!told.text.isEmpty() && !told.title.isEmpty(), qPrintable(QStringLiteral("%1, %2").arg(c).arg(f)));
        }
}

// Every message of the table says something; its arguments go in as given, in one pass (a path
// that holds a % stays as it is), a file's path in the system's form.
void FaultWordingTest::noticesTakeTheirArguments()
{
    using FaultWording::Notice;
    for (int n = int(Notice::Saved); n <= int(Notice::LogNeedsUpgrade); ++n) {
        const FaultWording::Told told = FaultWording::told(Notice(n), { "1", "2", "3", "4" });
        QVERIFY2(!told.text.isEmpty() && !told.title.isEmpty() && !told.text.contains(QLatin1Char('%')),
            qPrintable(QString::number(n)));
    }
    for (int c = int(FaultWording::Connection::WrongPassword); c <= int(FaultWording::Connection::Unknown); ++c)
        QVERIFY(!FaultWording::told(FaultWording::Connection(c)).isEmpty());

    const QString path = QStringLiteral("/备份/100%2.csv");
    QCOMPARE(FaultWording::told(Notice::FailedLinesWritten, { QStringLiteral("3"), path }).text,
        QStringLiteral("有3行没有导入，这些行和未导入的原因已写入：\n") + QDir::toNativeSeparators(path)
            + QStringLiteral("\n改正后可再次导入这个文件。"));
    const FaultWording::Told asked = FaultWording::told(Notice::ConfirmDeletion, { QStringLiteral("12") });
    QCOMPARE(asked.text, QStringLiteral("您确定要删除选择好的这12个信息吗？"));
    QCOMPARE(asked.buttons, Prompts::Buttons::OkCancel);
    // Who may upgrade an old log: the owner by name, or, not known, the log's owner.
    QVERIFY(FaultWording::told(Notice::LogNeedsUpgrade, { "3", "5", "hr_admin", "" }).text.contains("登录名 hr_admin"));
    QVERIFY(FaultWording::told(Notice::LogNeedsUpgrade, { "3", "5", "", "" }).text.contains("记录库的所有者"));
}

QTEST_GUILESS_MAIN(FaultWordingTest)
#include "FaultWordingTest.moc"
