#include "UserFolderPrompts.h"
#include "ExchangeCommands.h"
#include "MainWindow.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "TestFile.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The main window of an installed copy: its run directory is a data folder of its own, its dialogs
// start in a documents folder apart from it.
struct InstalledCopy {
    QTemporaryDir dataFolder;
    QTemporaryDir documents;
    QTemporaryDir elsewhere;
    TestFile db;
    ScriptedPrompts shown;
    UserFolderPrompts prompts { shown, documents.path() };
    MainWindow window { dataFolder.path(), db, prompts };

    bool settle()
    {
        return QTest::qWaitFor(
            [this] { return !window.list().isLoading() && !window.exchange().isImporting(); }, 20000);
    }
    void trigger(const char *entry)
    {
        for (QAction *action : window.findChild<QMenu *>(QStringLiteral("导出导入"))->actions()) {
            if (action->objectName() == QString::fromUtf8(entry))
                action->trigger();
        }
    }
    // Runs a dialog's command, answering answer (empty: cancel); returns the folder it opened in.
    QString folderOf(const std::function<void()> &command, const QString &answer = QString())
    {
        const qsizetype before = shown.dialogs.size();
        if (!answer.isEmpty())
            shown.files.enqueue(answer);
        command();
        settle();
        return shown.dialogs.size() == before + 1 ? shown.dialogs.last().folder : QStringLiteral("<no dialog>");
    }
};

} // namespace

class UserFolderPromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Export, import and backup open in the documents folder, then where the user last chose a file
    // of their kind; a cancelled dialog changes nothing, and messages pass through.
    void installedCopyOpensWhereTheUserKeepsFiles()
    {
        InstalledCopy copy;
        QVERIFY(copy.window.start());
        QVERIFY(copy.settle());
        const auto exportView = [&] { copy.trigger("导出当前的信息"); };
        const auto import = [&] { copy.trigger("导入CSV表格"); };
        const auto backup = [&] { copy.window.run(MainWindow::Command::Backup); };
        const QString documents = copy.documents.path();
        const QString elsewhere = copy.elsewhere.path();

        QCOMPARE(copy.folderOf(import), documents);
        QCOMPARE(copy.folderOf(exportView, QDir(elsewhere).filePath(QStringLiteral("表.csv"))), documents);
        QVERIFY(QFile::exists(QDir(elsewhere).filePath(QStringLiteral("表.csv"))));
        QCOMPARE(copy.shown.texts().last(), QStringLiteral("导出文档成功！"));
        QCOMPARE(copy.folderOf(import), elsewhere);
        QCOMPARE(copy.folderOf(exportView), elsewhere);

        // Backups are a kind of their own: they keep to the documents folder until one is made elsewhere.
        QCOMPARE(copy.folderOf(backup), documents);
        const QString backups = QDir(elsewhere).filePath(QStringLiteral("备份"));
        QVERIFY(QDir().mkpath(backups));
        QCOMPARE(copy.folderOf(backup, QDir(backups).filePath(QStringLiteral("招聘"))), documents);
        QVERIFY(QFile::exists(QDir(backups).filePath(QStringLiteral("招聘.qzpt"))));
        QCOMPARE(copy.folderOf(backup), backups);
        QCOMPARE(copy.folderOf(exportView), elsewhere);
    }

    // Where the documents folder is missing, the home folder stands in.
    void documentsFolderExists() { QVERIFY(QFileInfo(UserFolderPrompts::documentsFolder()).isDir()); }
};

QTEST_MAIN(UserFolderPromptsTest)
#include "UserFolderPromptsTest.moc"
