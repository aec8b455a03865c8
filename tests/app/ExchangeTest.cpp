#include "AddedFields.h"
#include "CsvFormat.h"
#include "ExchangeCommands.h"
#include "FileSizeLimit.h"
#include "MainWindow.h"
#include "OtherProgram.h"
#include "RecordListController.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "WorkbookExport.h"
#include "WriteProtection.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TestDatabase::Keep)

namespace {
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// A file that cannot be opened gives the same empty array as an empty file, so a missing export
// fails the comparison with its expected content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A started main window over a run directory of its own.
struct Window {
    // The members are built from top to bottom and destroyed in reverse. The window takes its
    // folder, records and prompts from the two above it and must stay last.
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
                << AddedFields::lines(
                       QStringLiteral("3月份,2015-03-09,周一,远帆,小李,应聘者%1,%1,刘经理,是,%2,否\r\n").arg(i).arg(remark));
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
                + gbk(AddedFields::lines(
                    QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,13800000001,刘经理,是,a b,\r\n"))));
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
        // The designed eleven names take 86 bytes, CR LF two; a field added to the record adds its
        // caption.
        qsizetype headerSize = 88;
        for (int f = AddedFields::First; f < RecordFields::Count; ++f)
            headerSize += 1 + gbk(RecordFields::caption(RecordFields::Field(f))).size();
        QCOMPARE(fileBytes(path).size(), headerSize);
        QCOMPARE(fileBytes(path), CsvFormat::headerLine());
    }

    void exportFollowsTheSortOrder()
    {
        Window w;
        // Order of entry, dates and telephones disagree, so each sort has a result of its own: 3,
        // 1, 2 with the latest entry first, 1, 2, 3 with the newest date first and 3, 2, 1 with
        // the oldest date first.
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("乙"), QStringLiteral("2"));
        w.add(QStringLiteral("2015-03-08"), QStringLiteral("甲"), QStringLiteral("1"));
        w.add(QStringLiteral("2015-03-06"), QStringLiteral("丙"), QStringLiteral("3"));
        w.reload();
        const auto exportedPhones = [&w] {
            const QString path = w.path(QStringLiteral("sorted.csv"));
            w.prompts.files.enqueue(path);
            w.trigger("导出当前的信息");
            QStringList phones;
            // mid(1) drops the header, and the empty piece after the last line feed is skipped.
            // The raw bytes can be split because GB18030 does not use the byte of a line feed or a
            // comma inside a longer character. Field 6, counted from 0, is the telephone.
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
        // Entered from 3 down to 1: the list shows the latest entry first, so row 0 holds
        // telephone 1 and rows 2 and 0 give 3 and 1.
        for (int i = 3; i >= 1; --i)
            w.add(QStringLiteral("2015-03-0%1").arg(i), QStringLiteral("应聘者%1").arg(i), QString::number(i));
        w.reload();
        for (int row : selected)
            w.table()->selectionModel()->select(
                w.table()->model()->index(row, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString path = w.path(QStringLiteral("selected.csv"));
        w.prompts.files.enqueue(path);
        w.trigger("导出选中的信息");
        // With nothing selected the entry must not even open a dialog, and the queued name stays
        // unused.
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
        // The folder does not exist, so no file can be created in it. Exactly one message may
        // follow, the error without the success text.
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
        QTest::addColumn<int>("records");
        QTest::newRow("full disk, current view") << QStringLiteral("full disk") << false << 3000;
        QTest::newRow("full disk, selected rows") << QStringLiteral("full disk") << true << 3000;
        // A small file fails only in the write of its buffer as the file is finished.
        QTest::newRow("full disk, small, current view") << QStringLiteral("full disk") << false << 60;
        QTest::newRow("full disk, small, selected rows") << QStringLiteral("full disk") << true << 60;
        QTest::newRow("read-only folder, current view") << QStringLiteral("read-only folder") << false << 3000;
        QTest::newRow("read-only folder, selected rows") << QStringLiteral("read-only folder") << true << 3000;
    }

    void failedExportLeavesTheOldFileWhole()
    {
        QFETCH(QString, fault);
        QFETCH(bool, selected);
        QFETCH(int, records);
        Window w;
        QVERIFY(w.store.fill(records));
        w.reload();
        if (selected)
            w.table()->selectAll();
        const QDir folder(w.path(QStringLiteral("exports")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("records.csv"));
        const QByteArray old
            = CsvFormat::headerLine() + gbk(AddedFields::lines(QStringLiteral("3月份,2015-03-07,周六,a,b,c,d,e,是,f,否\r\n")));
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
                // The export is some 200 kB (or 4 kB): it stops a third of the way (or at the end).
                limit = std::make_unique<FileSizeLimit>(records > 100 ? 64 * 1024 : 2048);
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
        QCOMPARE(w.table()->model()->rowCount(), records);

        // With room again the same export replaces it whole.
        w.prompts.files.enqueue(path);
        w.trigger(selected ? "导出选中的信息" : "导出当前的信息");
        QCOMPARE(w.prompts.texts().last(), QStringLiteral("导出文档成功！"));
        QCOMPARE(fileBytes(path).count('\n'), records + 1);
    }

    // Another program holds the database while an import runs: the import stops where its stored
    // lines end instead of waiting out the lock on every line, and says so. A lock that keeps
    // readers out too refuses even the reading of the records' pairs that the import starts from:
    // that is told as the same lock, not as a file that cannot be read. A colleague's lock of a
    // shared log is told alike.
    void importStopsWhileAnotherProgramHoldsTheDatabase_data()
    {
        QTest::addColumn<TestDatabase::Keep>("keep");
        QTest::newRow("writers kept out") << TestDatabase::Keep::Writers;
        QTest::newRow("everyone kept out") << TestDatabase::Keep::Everyone;
    }

    void importStopsWhileAnotherProgramHoldsTheDatabase()
    {
        QFETCH(TestDatabase::Keep, keep);
        Window w;
        QVERIFY(w.settle());
        if (!TestDatabase::onServer())
            w.store.db().setBusyTimeout(100);
        QVERIFY(w.store.keepOut(keep));
        const QString path = w.importFile(2000);
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QStringList told { QStringLiteral("数据库正忙，请稍后再试！\n导入已在文件的第2行停止："
                                          "之前的各行已导入，这一行和之后的行没有导入。") };
        // The list's reading after the import meets the lock too.
        if (keep == TestDatabase::Keep::Everyone)
            told << QStringLiteral("数据库正忙，请稍后再试！");
        QCOMPARE(w.prompts.texts(), told);
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
        w.store.release();
        QCOMPARE(w.table()->model()->rowCount(), 0);
        QCOMPARE(w.store.count(), 0);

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
            QVERIFY(WorkbookExport::write(path, 20000, [](int i, QString(&fields)[RecordFields::ExportCount]) {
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
            FileSizeLimit limit(QFileInfo(RunDirectory::databaseFile(w.store.runDirectory())).size() + 48 * 1024);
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

        // After this answer close() returns only when the import has ended. By then three messages
        // have been shown: the two questions and the report.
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
            + gbk(AddedFields::lines(QStringLiteral("3月份,2015-03-09,周一,新,新,张三,1,新,是,新,是\r\n"
                                                    "3月份,2015-03-10,周二,新,新,李四,2,新,是,新,是\r\n"))
                + QStringLiteral("3月份,2015-03-10,周二,短行\r\n")));
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        auto *progress = w.window.findChild<QProgressBar *>(QStringLiteral("importProgress"));
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(),
            QStringLiteral(
                "【导入CSV】添加成功：1个，失败：1个。更新成功：1个，失败：0个。未导入的行见：in_未导入.csv"));
        QVERIFY(progress->isHidden());
        QCOMPARE(w.table()->model()->rowCount(), 2);
        const FileDialogRequest &request = w.prompts.dialogs.first();
        QCOMPARE(request.title, QStringLiteral("打开从本软件导出的数据表"));
        QCOMPARE(request.kind, FileDialogRequest::Kind::Open);
        QCOMPARE(w.prompts.shown.size(), 1);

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
        // UTF-16, as a text editor may save: neither GBK nor UTF-8.
        const QString text
            = CsvFormat::headerText() + QStringLiteral("\r\n")
            + AddedFields::lines(QStringLiteral("3月份,2015-03-09,周一,新,新,张三,1,新,是,新,是\r\n"));
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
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
        // A character outside GBK: a workbook holds it, so nothing is asked.
        w.add(QStringLiteral("2015-03-07"), QStringLiteral("张三"), QStringLiteral("02112345678"),
            QStringLiteral("a\r\nb😀"));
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
            (QStringList { QStringLiteral("02112345678|a\r\nb😀"), QStringLiteral("0755|") }));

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

    // A search on screen: the import's last word is its summary, naming the file of the lines it did
    // not store, which holds each with its reason and imports again once corrected.
    void importTellsWhatBecameOfEveryLine()
    {
        Window w;
        w.add(QStringLiteral("2027-01-02"), QStringLiteral("老王"), QStringLiteral("100"));
        QVERIFY(w.settle());
        w.window.findChild<QComboBox *>(QStringLiteral("组合框1"))->setCurrentText(QStringLiteral("主体"));
        w.window.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("物流"));
        QTest::mouseClick(w.window.findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(), QStringLiteral("根据主体，搜索：物流 的结果"));

        const QStringList failing = {
            AddedFields::line(QStringLiteral("1月份,1月8日,周五,物流,小李,张一,101,刘,是,,否")),
            QStringLiteral("1月份,2027-01-04,周一,物流,小李,张二"),
            AddedFields::line(QStringLiteral("1月份,2027-01-04,周一,物流,小李,O'Neil,103,刘,是,,否")),
            AddedFields::line(QStringLiteral("1月份,2027-01-04,周一,物流,小李,张四,104,刘,是,说'好',否")),
            AddedFields::line(QStringLiteral("1月份,,周一,物流,小李,张五,105,刘,是,\"一,二\",否")),
            AddedFields::line(QStringLiteral("1月份,待定,周一,物流,小李,张六,106,刘,是,,否")),
            AddedFields::line(QStringLiteral("1月份,2027-02-30,周一,物流,小李,老王,100,刘,是,,否")),
        };
        const QString path = w.path(QStringLiteral("面试名单.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(CsvFormat::headerLine()
                + gbk(AddedFields::lines(QStringLiteral("1月份,27年1月4日,周一,物流,小李,张零,100,刘,是,,否\r\n"))
                    + failing.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(),
            QStringLiteral(
                "【导入CSV】添加成功：1个，失败：6个。更新成功：0个，失败：1个。未导入的行见：面试名单_未导入.csv"));
        const QString failedPath = w.path(QStringLiteral("面试名单_未导入.csv"));
        QCOMPARE(w.prompts.texts(),
            QStringList { QStringLiteral("有7行没有导入，这些行和未导入的原因已写入：\n")
                + QDir::toNativeSeparators(failedPath) + QStringLiteral("\n改正后可再次导入这个文件。") });
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("墨川提醒您："));
        // The search's rows were read again behind the summary.
        QCOMPARE(w.table()->model()->rowCount(), 1);

        const QStringList reasons = { QStringLiteral("日期无法识别"), QStringLiteral("缺少字段"),
            QStringLiteral("含有单引号"), QStringLiteral("含有单引号"), QStringLiteral("日期无法识别"),
            QStringLiteral("日期无法识别"), QStringLiteral("日期无法识别") };
        QString expected = CsvFormat::headerText() + QStringLiteral(",未导入原因\r\n");
        for (int i = 0; i < failing.size(); ++i) {
            const int fields
                = int(failing.at(i).count(QRegularExpression(QStringLiteral(",(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)")))) + 1;
            expected += failing.at(i) + QString(RecordFields::ExportCount - fields, QLatin1Char(',')) + QLatin1Char(',') + reasons.at(i)
                + QStringLiteral("\r\n");
        }
        QCOMPARE(fileBytes(failedPath), gbk(expected));

        // Corrected in a spreadsheet and imported again: the lines that still fail stay in the same
        // file, the others are stored. The short line came back with its missing fields as empty
        // columns to fill in: as it stands it is taken with them empty.
        QByteArray corrected = fileBytes(failedPath);
        corrected.replace(gbk(QStringLiteral("1月8日")), "2027/1/8");
        corrected.replace(gbk(QStringLiteral(",待定,")), ",27.1.6,");
        w.prompts.shown.clear();
        {
            QFile f(failedPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(corrected);
        }
        w.prompts.files.enqueue(failedPath);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(),
            QStringLiteral(
                "【导入CSV】添加成功：3个，失败：3个。更新成功：0个，失败：1个。未导入的行见：面试名单_未导入.csv"));
        QCOMPARE(fileBytes(failedPath).count('\n'), 5);
        QCOMPARE(
            w.store.rows(QStringLiteral("select addtime from main_qzpt_com where yps in ('张一','张六') order by yps")),
            (QStringList { QStringLiteral("2027-01-08"), QStringLiteral("2027-01-06") }));
    }

    // A folder that takes no file: the lines not imported are still counted, and the notice says that
    // their file could not be saved; the summary names no file.
    void failedLinesThatCannotBeSavedAreSaidSo()
    {
        Window w;
        QVERIFY(w.settle());
        const QDir folder(w.path(QStringLiteral("read-only")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("in.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                CsvFormat::headerLine() + gbk(AddedFields::lines(QStringLiteral("1月份,1月8日,周五,远帆,小李,张一,101,刘,是,,否\r\n"))));
        }
        WriteProtection protection(folder.path());
        if (!protection.isActive())
            QSKIP("this file system lets the test's user write whatever its permissions say");
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QCOMPARE(w.part0()->text(), QStringLiteral("【导入CSV】添加成功：0个，失败：1个。更新成功：0个，失败：0个。"));
        QCOMPARE(w.prompts.texts(),
            QStringList { QStringLiteral("有1行没有导入，无法保存文件：")
                + QDir::toNativeSeparators(folder.filePath(QStringLiteral("in_未导入.csv"))) });
        QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(folder.entryList(QDir::Files), QStringList { QStringLiteral("in.csv") });
    }

    // Characters that a GBK reader cannot read are counted and named before the export takes the
    // file's name; the user may keep the old file.
    void exportWarnsOfCharactersOutsideGbk_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("keep");
        QTest::newRow("current view, kept") << false << true;
        QTest::newRow("current view, given up") << false << false;
        QTest::newRow("selected rows, kept") << true << true;
        QTest::newRow("selected rows, given up") << true << false;
    }

    void exportWarnsOfCharactersOutsideGbk()
    {
        QFETCH(bool, selected);
        QFETCH(bool, keep);
        Window w;
        w.add(QStringLiteral("2027-01-04"), QStringLiteral("小明😀"), QStringLiteral("1"));
        // GBK characters beside digits are no four-byte codes.
        w.add(QStringLiteral("2027-01-03"), QStringLiteral("普通"), QStringLiteral("2"), QStringLiteral("等3天4次"));
        w.add(QStringLiteral("2027-01-02"), QStringLiteral("김민"), QStringLiteral("3"), QStringLiteral("𠀀"));
        w.reload();
        QVERIFY(w.settle());
        if (selected)
            w.table()->selectAll();
        const QString path = w.path(QStringLiteral("out.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        w.prompts.files.enqueue(path);
        w.prompts.answers.enqueue(keep);
        w.trigger(selected ? "导出选中的信息" : "导出当前的信息");
        QVERIFY(!w.prompts.shown.isEmpty());
        const ScriptedPrompts::Shown asked = w.prompts.shown.first();
        // The records are named in the file's order, which is the list's.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^导出的文件中有4个字符不在GBK字符集中，在2条记录里："
                                              "第\\d行 (小明😀|김민)、第\\d行 (小明😀|김민)。\n"
                                              "按GBK读取这个文件的表格程序会把它们显示成“\\?\\?”，改过后再导入时，"
                                              "应聘者含有这些字符的记录会被当作新记录添加。\n仍然保存这个文件吗？$"))
                .match(asked.text)
                .hasMatch(),
            qPrintable(asked.text));
        QCOMPARE(asked.buttons, Prompts::Buttons::OkCancel);
        QCOMPARE(asked.icon, Prompts::Icon::Question);
        if (keep) {
            QCOMPARE(w.prompts.texts().mid(1), QStringList { QStringLiteral("导出文档成功！") });
            QCOMPARE(fileBytes(path).count('\n'), 4);
        } else {
            QCOMPARE(w.prompts.shown.size(), 1);
            QCOMPARE(fileBytes(path), QByteArray("old"));
        }
        QCOMPARE(QDir(w.store.runDirectory()).entryList({ QStringLiteral("out.csv*") }),
            QStringList { QStringLiteral("out.csv") });
    }

    void headerOnlyFileShowsNoSummary()
    {
        Window w;
        QVERIFY(w.settle());
        const QString path = w.path(QStringLiteral("header.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This is what the export of an empty view writes. The import accepts it without a
        // message, and with no records there is nothing to sum up.
        f.write(CsvFormat::headerLine());
        f.close();
        w.prompts.files.enqueue(path);
        w.trigger("导入CSV表格");
        QVERIFY(w.settle());
        QVERIFY(w.prompts.shown.isEmpty());
        QCOMPARE(w.part0()->text(), QStringLiteral("所有信息"));
    }
};

// Supplies main() with the application object that widgets need. The moc file has to be included
// here because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
