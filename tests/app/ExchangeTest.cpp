#include "CsvFormat.h"
#include "Database.h"
#include "ExchangeCommands.h"
#include "FileSizeLimit.h"
#include "MainWindow.h"
#include "OtherProgram.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "WorkbookExport.h"
#include "WriteProtection.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A started main window over a run directory of its own.
struct Window {
    TestDatabase store { TestDatabase::FileOpening::Later };
    ScriptedPrompts prompts;
    MainWindow window { store.runDirectory(), store.records(), prompts };

    Window() { window.start(); }

    void add(const QString &date, const QString &yps, const QString &tel, const QString &bs = QString(),
        const QString &yngs = QStringLiteral("否"))
    {
        store.execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                     "values(?,'远帆','小李',?,?,'刘经理','是',?,?)"),
            { date, yps, tel, bs, yngs });
    }
    bool settle()
    {
        return QTest::qWaitFor(
            [this] { return !window.list().isLoading() && !window.exchange().isImporting(); }, 20000);
    }
    void reload() { window.list().reload({ true, QString() }); }
    void trigger(const char *entry)
    {
        auto *menu = window.findChild<QMenu *>(QStringLiteral("导出导入"));
        for (QAction *a : menu->actions()) {
            if (a->objectName() == QString::fromUtf8(entry))
                a->trigger();
        }
    }
    QString path(const QString &name) const { return QDir(store.runDirectory()).filePath(name); }
    // An export file of count new applicants (应聘者0, telephone 0 and so on) with the given remark.
    QString importFile(int count, const QString &remark = QStringLiteral("备注")) const
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines
                << QStringLiteral("3月份,2015-03-09,周一,远帆,小李,应聘者%1,%1,刘经理,是,%2,否\r\n").arg(i).arg(remark);
        const QString file = path(QStringLiteral("in.csv"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(CsvFormat::headerLine() + gbk(lines.join(QString())));
        return file;
    }
    QTableView *table() { return window.findChild<QTableView *>(QStringLiteral("超级列表框1")); }
    QLabel *part0() { return window.findChild<QLabel *>(QStringLiteral("part0")); }
};
}

class ExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportsTheCurrentViewByteForByte()
    {
        Window w;
        QVERIFY(w.settle());
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("张三"), QStringLiteral("13800000001"),
            QStringLiteral("a\r\nb"), QString());
        w.prompts.files.enqueue(w.path(QStringLiteral("view.csv")));
        w.trigger("导出当前的信息");

        const FileDialogRequest &request = w.prompts.dialogs.first();
        QCOMPARE(request.title, QStringLiteral("选择导出的文件名"));
        QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
        QCOMPARE(request.filter, QStringLiteral("*.csv;;*.xlsx"));
        QCOMPARE(request.selectedFilter, QStringLiteral("*.csv"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(request.folder, w.store.runDirectory());
        QCOMPARE(fileBytes(w.path(QStringLiteral("view.csv"))),
            CsvFormat::headerLine()
                + gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,13800000001,刘经理,是,a b,\r\n")));
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("导出文档成功！") });
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("恭喜："));
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::None);
        // The export also refilled the list.
        QCOMPARE(w.table()->model()->rowCount(), 1);
    }

    void emptyViewGivesTheHeaderAlone()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("empty.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
        old.close();
        w.prompts.files.enqueue(path);
        w.trigger("导出当前的信息");
        // The old content is replaced whole.
        QCOMPARE(fileBytes(path).size(), 88);
        QCOMPARE(fileBytes(path), CsvFormat::headerLine());
    }

    void exportFollowsTheSortOrder()
    {
        Window w;
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("乙"), QStringLiteral("2"));
        w.add(QStringLiteral("2015-03-08"), QStringLiteral("甲"), QStringLiteral("1"));
        w.add(QStringLiteral("2015-03-06"), QStringLiteral("丙"), QStringLiteral("3"));
        w.reload();
        const auto exportedPhones = [&w] {
            const QString path = w.path(QStringLiteral("sorted.csv"));
            w.prompts.files.enqueue(path);
            w.trigger("导出当前的信息");
            QStringList phones;
            for (const QByteArray &line : fileBytes(path).split('\n').mid(1)) {
                if (!line.isEmpty())
                    phones << QString::fromLatin1(line.split(',').value(6));
            }
            return phones;
        };
        QCOMPARE(exportedPhones(), (QStringList { "3", "1", "2" }));
        w.window.list().headerClicked(2); // date, newest first
        QCOMPARE(exportedPhones(), (QStringList { "1", "2", "3" }));
        w.window.list().headerClicked(2); // oldest first
        QCOMPARE(exportedPhones(), (QStringList { "3", "2", "1" }));
    }

    void exportsSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("none: nothing happens") << QList<int>() << QStringList();
        QTest::newRow("one row") << QList<int> { 1 } << QStringList { "2" };
        QTest::newRow("two rows, list order") << QList<int> { 2, 0 } << QStringList { "1", "3" };
    }

    void exportsSelectedRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, phones);
        Window w;
        for (int i = 3; i >= 1; --i)
            w.add(QStringLiteral("2015-03-0%1").arg(i), QStringLiteral("应聘者%1").arg(i), QString::number(i));
        w.reload();
        for (int row : selected)
            w.table()->selectionModel()->select(
                w.table()->model()->index(row, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString path = w.path(QStringLiteral("selected.csv"));
        w.prompts.files.enqueue(path);
        w.trigger("导出选中的信息");
        if (selected.isEmpty()) {
            QVERIFY(w.prompts.dialogs.isEmpty());
            QVERIFY(!QFile::exists(path));
            return;
        }
        QStringList written;
        for (const QByteArray &line : fileBytes(path).split('\n').mid(1)) {
            if (!line.isEmpty())
                written << QString::fromLatin1(line.split(',').value(6));
        }
        QCOMPARE(written, phones);
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("导出文档成功！") });
    }

    void failedWriteIsReportedNotCelebrated()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("missing folder/x.csv"));
        w.prompts.files.enqueue(path);
        w.trigger("导出当前的信息");
        QCOMPARE(w.prompts.shown.size(), 1);
        QCOMPARE(w.prompts.shown.first().text, QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path));
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));
    }

    // An export that fails halfway (a full disk) or cannot begin (a folder that takes no file):
    // an error and no success message, the file of the same name written before is still whole,
    // and no piece of the new one is left beside it.
    void failedExportLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("selected");
        QTest::newRow("full disk, current view") << QStringLiteral("full disk") << false;
        QTest::newRow("full disk, selected rows") << QStringLiteral("full disk") << true;
        QTest::newRow("read-only folder, current view") << QStringLiteral("read-only folder") << false;
        QTest::newRow("read-only folder, selected rows") << QStringLiteral("read-only folder") << true;
    }

    void failedExportLeavesTheOldFileWhole()
    {
        QFETCH(QString, fault);
        QFETCH(bool, selected);
        Window w;
        QVERIFY(w.store.fill(3000));
        w.reload();
        if (selected)
            w.table()->selectAll();
        const QDir folder(w.path(QStringLiteral("exports")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("records.csv"));
        const QByteArray old
            = CsvFormat::headerLine() + gbk(QStringLiteral("3月份,2015-03-07,周六,a,b,c,d,e,是,f,否\r\n"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        w.prompts.files.enqueue(path);
        {
            std::unique_ptr<FileSizeLimit> limit;
            std::unique_ptr<WriteProtection> protection;
            if (fault == QStringLiteral("full disk")) {
                // The export is some 200 kB: it stops a third of the way.
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
                if (!limit->isActive())
                    QSKIP("no file size limit on this system");
            } else {
                protection = std::make_unique<WriteProtection>(folder.path());
                if (!protection->isActive())
                    QSKIP("this file system lets the test's user write whatever its permissions say");
            }
            w.trigger(selected ? "导出选中的信息" : "导出当前的信息");
        }
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path) });
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { QStringLiteral("records.csv") });
        QCOMPARE(w.table()->model()->rowCount(), 3000);

        // With room again the same export replaces it whole.
        w.prompts.files.enqueue(path);
        w.trigger(selected ? "导出选中的信息" : "导出当前的信息");
        QCOMPARE(w.prompts.texts().last(), QStringLiteral("导出文档成功！"));
        QCOMPARE(fileBytes(path).count('\n'), 3001);
    }

    // Another program holds the database while an import runs: the import stops where its stored
    // lines end instead of waiting out the lock on every line, and says so.
    void importStopsWhileAnotherProgramHoldsTheDatabase()
    {
        SKIP_ON_SERVER("another program's lock is one on the file");
        Window w;
        QVERIFY(w.settle());
        w.store.db().setBusyTimeout(100);
        OtherProgram other(Database::databaseFile(w.store.runDirectory()));
        QVERIFY2(other.run(QStringLiteral("begin immediate; insert into main_qzpt_com (yps) values ('其他程序')")),
            qPrintable(other.errorMessage()));
        const QString path = w.importFile(2000);
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.prompts.texts(),
            QStringList { QStringLiteral("数据库正忙，请稍后再试！\n导入已在文件的第2行停止："
                                         "之前的各行已导入，这一行和之后的行没有导入。") });
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
        QVERIFY(other.run(QStringLiteral("rollback")));
        other.close();
        QCOMPARE(w.table()->model()->rowCount(), 0);

        // Once the other program lets go, the same file is taken whole.
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(
            w.part0()->text(), QStringLiteral("【导入CSV】添加成功：2000个，失败：0个。更新成功：0个，失败：0个。"));
        QCOMPARE(w.table()->model()->rowCount(), 2000);
    }

    // A disk that takes no more stops the import at the first line it cannot store: the user is
    // told why and where, the summary counts the lines stored, and no line is counted as failed
    // for the disk's sake.
    // A workbook stops where its sheet's row stopped, however many lines its remarks hold.
    void importStopsOnAFullDiskAndSaysWhere_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("CSV") << false;
        QTest::newRow("workbook, remarks of two lines") << true;
    }
    void importStopsOnAFullDiskAndSaysWhere()
    {
        QFETCH(bool, workbook);
        SKIP_ON_SERVER("a full disk under the file: a server's disk is the server's");
        Window w;
        QVERIFY(w.settle());
        QString path = w.importFile(20000, QStringLiteral("一段不短的备注文字"));
        if (workbook) {
            path = w.path(QStringLiteral("in.xlsx"));
            QVERIFY(WorkbookExport::write(path, 20000, [](int i, QString(&fields)[11]) {
                const QString line
                    = QStringLiteral("3月份,2015-03-09,周一,远帆,小李,应聘者%1,%1,刘经理,是,一段不短的\r\n备注文字,否")
                          .arg(i);
                const QStringList f = line.split(QLatin1Char(','));
                for (int c = 0; c < 11; ++c)
                    fields[c] = f[c];
            }));
        }
        w.prompts.files.enqueue(path);
        {
            // Close to the limit the lines are stored one by one: a small margin keeps that short.
            FileSizeLimit limit(QFileInfo(Database::databaseFile(w.store.runDirectory())).size() + 48 * 1024);
            if (!limit.isActive())
                QSKIP("no file size limit on this system");
            w.trigger("导入CSV表格");
            QVERIFY(w.settle());
        }
        QCOMPARE(w.prompts.shown.size(), 1);
        const ScriptedPrompts::Shown shown = w.prompts.shown.first();
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.icon, Prompts::Icon::Error);
        const QRegularExpression where(QStringLiteral("\n导入已在文件的第(\\d+)行停止"));
        const QRegularExpressionMatch match = where.match(shown.text);
        QVERIFY2(match.hasMatch(), qPrintable(shown.text));
        QVERIFY(!shown.text.startsWith(QStringLiteral("数据库正被其他程序使用")));
        const int stoppedAt = match.captured(1).toInt();
        QVERIFY(stoppedAt > 2);
        QVERIFY(stoppedAt < 20002);
        // Every line before the stop was stored, none after it.
        const int stored = stoppedAt - 2;
        QCOMPARE(w.part0()->text(),
            QStringLiteral("【导入CSV】添加成功：%1个，失败：0个。更新成功：0个，失败：0个。").arg(stored));
        QCOMPARE(w.table()->model()->rowCount(), stored);

        // With room again, the same file updates the lines stored and adds the rest.
        w.prompts.shown.clear();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.prompts.texts(), QStringList());
        QCOMPARE(w.part0()->text(),
            QStringLiteral("【导入CSV】添加成功：%1个，失败：0个。更新成功：%2个，失败：0个。")
                .arg(20000 - stored)
                .arg(stored));
    }

    // Closing the window while an import runs asks first; stopping it tells where it stopped, and
    // what it stored stays.
    void closingMidImportAsksAndSaysWhereItStopped()
    {
        auto w = std::make_unique<Window>();
        QVERIFY(w->settle());
        w->window.show();
        const QString path = w->importFile(200000);
        w->prompts.files.enqueue(path);
        w->trigger("导入CSV表格");
        QVERIFY(w->window.exchange().isImporting());

        // Cancel: the window stays and the import goes on.
        w->prompts.answers.enqueue(false);
        QVERIFY(!w->window.close());
        QVERIFY(w->window.isVisible());
        QVERIFY(w->window.exchange().isImporting());
        QCOMPARE(w->prompts.shown.size(), 1);
        QCOMPARE(w->prompts.shown.first().buttons, Prompts::Buttons::OkCancel);
        QCOMPARE(w->prompts.shown.first().icon, Prompts::Icon::Question);

        w->prompts.answers.enqueue(true);
        QVERIFY(w->window.close());
        QVERIFY(!w->window.exchange().isImporting());
        QCOMPARE(w->prompts.shown.size(), 3);
        const QString report = w->prompts.shown.last().text;
        const QRegularExpression where(
            QStringLiteral("添加成功：(\\d+)个，失败：0个。更新成功：0个，失败：0个。\n导入已在文件的第(\\d+)行停止"));
        const QRegularExpressionMatch match = where.match(report);
        QVERIFY2(match.hasMatch(), qPrintable(report));
        const int added = match.captured(1).toInt();
        QVERIFY(added < 200000);
        QCOMPARE(match.captured(2).toInt(), added + 2);
        QCOMPARE(w->store.count(), added);
    }

    void importsOnAWorkerAndReloads()
    {
        Window w;
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("张三"), QStringLiteral("1"));
        w.reload();
        const QString path = w.path(QStringLiteral("in.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CsvFormat::headerLine()
            + gbk(QStringLiteral("3月份,2015-03-09,周一,新,新,张三,1,新,是,新,是\r\n"
                                 "3月份,2015-03-10,周二,新,新,李四,2,新,是,新,是\r\n"
                                 "3月份,2015-03-10,周二,短行\r\n")));
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        auto *progress = w.window.findChild<QProgressBar *>(QStringLiteral("importProgress"));
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(), QStringLiteral("【导入CSV】添加成功：1个，失败：1个。更新成功：1个，失败：0个。"));
        QVERIFY(progress->isHidden());
        QCOMPARE(w.table()->model()->rowCount(), 2);
        const FileDialogRequest &request = w.prompts.dialogs.first();
        QCOMPARE(request.title, QStringLiteral("打开从本软件导出的数据表"));
        QCOMPARE(request.kind, FileDialogRequest::Kind::Open);
        QVERIFY(w.prompts.shown.isEmpty());

        // The dialog offers the file last chosen, by an import or an export.
        w.trigger("导出当前的信息");
        QCOMPARE(w.prompts.dialogs.last().fileName, path);
    }

    void refusesFilesThatAreNoExport()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("utf8.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CsvFormat::headerText().toUtf8() + "\r\n3月份,2015-03-09,周一,新,新,张三,1,新,是,新,是\r\n");
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("请打开从本软件导出的信息表！") });
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("墨川提醒您："));
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
    }

    // A name typed as .xlsx (whatever filter the dialog showed) is a workbook; the import reads it
    // by its content, under any name, and the dialogs offer the workbook first from then on.
    void workbookBothWaysThroughTheMenu_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("the current view") << false;
        QTest::newRow("the selected rows") << true;
    }
    void workbookBothWaysThroughTheMenu()
    {
        QFETCH(bool, selected);
        Window w;
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("张三"), QStringLiteral("02112345678"),
            QStringLiteral("a\r\nb"));
        w.add(QStringLiteral("2015-03-08"), QStringLiteral("李四"), QStringLiteral("0755"));
        w.reload();
        const QString path = w.path(QStringLiteral("名单.xlsx"));
        w.prompts.files.enqueue(path);
        if (selected) {
            w.table()->selectAll();
            w.trigger("导出选中的信息");
        } else {
            w.trigger("导出当前的信息");
        }
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("导出文档成功！") });
        QCOMPARE(fileBytes(path).left(2), QByteArray("PK"));

        // Read back under a name that says CSV: the records are found again and updated.
        const QString renamed = w.path(QStringLiteral("名单.csv"));
        QVERIFY(QFile::rename(path, renamed));
        w.prompts.files.enqueue(renamed);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(), QStringLiteral("【导入CSV】添加成功：0个，失败：0个。更新成功：2个，失败：0个。"));
        QCOMPARE(w.store.rows(QStringLiteral("select tel,bs from main_qzpt_com order by id")),
            (QStringList { QStringLiteral("02112345678|a\r\nb"), QStringLiteral("0755|") }));

        w.trigger("导出当前的信息");
        const FileDialogRequest &again = w.prompts.dialogs.last();
        QCOMPARE(again.filter, QStringLiteral("*.csv;;*.xlsx"));
        QCOMPARE(again.selectedFilter, QStringLiteral("*.csv"));
        w.prompts.dialogs.clear();
        w.prompts.files.enqueue(path);
        w.trigger("导出当前的信息");
        w.trigger("导出当前的信息");
        QCOMPARE(w.prompts.dialogs.last().selectedFilter, QStringLiteral("*.xlsx"));
        QCOMPARE(w.prompts.dialogs.last().defaultSuffix, QStringLiteral("xlsx"));
    }

    void damagedWorkbookIsSaidToBeSo()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("broken.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x03\x04") + QByteArray(100, 'x'));
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.prompts.texts(), QStringList { QStringLiteral("这个工作簿已损坏或不完整，无法导入。") });
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
    }

    void headerOnlyFileShowsNoSummary()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("header.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CsvFormat::headerLine());
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QVERIFY(w.prompts.shown.isEmpty());
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
    }
};

QTEST_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
