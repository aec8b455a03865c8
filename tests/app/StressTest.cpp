#include "AddedFields.h"
#include "CsvFormat.h"
#include "DateText.h"
#include "ExchangeCommands.h"
#include "InEditor.h"
#include "MainWindow.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {
// The last message the commands beside the import showed: the import's own notice of the lines it
// did not store may come between, whenever it ends.
QString lastPrompt(const ScriptedPrompts &prompts)
{
    QStringList texts = prompts.texts();
    while (!texts.isEmpty() && texts.last().contains(QStringLiteral("行没有导入")))
        texts.removeLast();
    return texts.isEmpty() ? QString() : texts.last();
}

// Lines of the stress import; STRESS_IMPORT_LINES sets another number (see docs/DEVELOPING.md).
int importLines()
{
    const int lines = qEnvironmentVariableIntValue("STRESS_IMPORT_LINES");
    return lines > 0 ? lines : 100000;
}

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The stored fields of a record, as one text: addtime|zt|yys|yps|tel|msr|yndg|bs|yngs.
using Records = std::map<QString, QString>; // by applicant|telephone

QString key(const QString &yps, const QString &tel)
{
    return yps + QLatin1Char('|') + tel;
}

Records storedRecords(TestFile &db)
{
    Records records;
    for (const QString &row :
        db.rows(QStringLiteral("select addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com"))) {
        const QStringList fields = row.split(QLatin1Char('|'));
        records[key(fields.value(3), fields.value(4))] = row;
    }
    return records;
}

QString integrity(TestFile &db)
{
    return db.rows(QStringLiteral("pragma integrity_check")).value(0);
}

// Every cell of the list, row by row.
QStringList listCells(const RecordListModel *model)
{
    QStringList cells;
    cells.reserve(model->rowCount() * RecordListModel::ColumnCount);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int c = 0; c < RecordListModel::ColumnCount; ++c)
            cells << model->cellText(row, c);
    }
    return cells;
}

// The four counts of an import summary in the status bar.
QList<int> summaryCounts(const QString &summary)
{
    QList<int> counts;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (auto it = number.globalMatch(summary); it.hasNext();)
        counts << it.next().captured().toInt();
    return counts;
}

// A started main window over a run directory of its own; the window can be closed and destroyed
// while the run directory and the connection stay.
struct Run {
    QTemporaryDir dir;
    TestFile db;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    void start()
    {
        window = std::make_unique<MainWindow>(dir.path(), db, prompts);
        QVERIFY(window->start());
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    RecordListController &list() { return window->list(); }
    QTableView *table() { return window->findChild<QTableView *>(QStringLiteral("超级列表框1")); }
    QString part0() { return window->findChild<QLabel *>(QStringLiteral("part0"))->text(); }
    bool settle()
    {
        return QTest::qWaitFor([this] { return !list().isLoading() && !window->exchange().isImporting(); }, 600000);
    }
    void triggerMenu(const char *menu, const QString &entry)
    {
        for (QAction *a : window->findChild<QMenu *>(QString::fromUtf8(menu))->actions()) {
            if (a->objectName() == entry)
                a->trigger();
        }
    }
    void import(const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("import.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        prompts.files.enqueue(file);
        triggerMenu("导出导入", QStringLiteral("导入CSV表格"));
        QVERIFY(window->exchange().isImporting());
    }
    // Shows all records and waits for them, so that a record's row can be found.
    int rowOfId(int id)
    {
        triggerMenu("查看状态", QStringLiteral("所有信息"));
        if (!QTest::qWaitFor([this] { return !list().isLoading(); }, 600000))
            return -1;
        const RecordListModel *model = list().model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->cellText(row, 0) == QString::number(id))
                return row;
        }
        return -1;
    }
    void inEditor(MainWindow::Command command, const std::function<void(QWidget *)> &act)
    {
        ::inEditor(*window, command, act);
    }
};

void clickSave(QWidget *editor)
{
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
}

// One line of the stress import. Every fifth line updates a record stored before the import,
// one line in a thousand carries a quote and fails, every other line adds an applicant.
struct ImportLine {
    enum Kind { Update, Failing, Add } kind;
    QString yps;
    QString tel;
    QString stored; // the record's fields as storedRecords() gives them
    QString line; // the line of the file, without CR LF
};

ImportLine importLine(int i)
{
    ImportLine l;
    const QDate date = QDate(2015, 1, 1).addDays(i % 700);
    if (i % 5 == 0) {
        l.kind = ImportLine::Update;
        l.yps = QStringLiteral("老%1").arg(i / 5);
        l.tel = QStringLiteral("139%1").arg(i / 5);
    } else if (i % 1000 == 1) {
        l.kind = ImportLine::Failing;
        l.yps = QStringLiteral("坏%1").arg(i);
        l.tel = QStringLiteral("160%1").arg(i);
    } else {
        l.kind = ImportLine::Add;
        l.yps = QStringLiteral("新%1").arg(i);
        l.tel = QStringLiteral("150%1").arg(i);
    }
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const QString zt = QStringLiteral("主体%1").arg(i % 7);
    const QString yys = QStringLiteral("邀约者%1").arg(i % 11);
    const QString msr = QStringLiteral("面试人%1").arg(i % 13);
    const QString yndg = i % 2 ? yes : no;
    const QString bs = l.kind == ImportLine::Failing ? QStringLiteral("他说'不来") : QStringLiteral("备注%1").arg(i);
    const QString yngs = i % 3 ? no : yes;
    l.line = AddedFields::values(QStringList { DateText::monthText(date), DateText::dateText(date),
                                     DateText::weekdayText(date), zt, yys, l.yps, l.tel, msr, yndg, bs, yngs })
                 .join(QLatin1Char(','));
    l.stored
        = QStringList { DateText::dateText(date), zt, yys, l.yps, l.tel, msr, yndg, bs, yngs }.join(QLatin1Char('|'));
    return l;
}

}

class StressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An import runs while the user changes views, sorts, searches, saves records from the editor,
    // deletes records and takes a backup. Afterwards every line is in as the file says, every
    // change made meanwhile holds, the file is sound and the list is what a fresh reload shows.
    // The number of lines is where the import starts: a machine on which that many lines end before
    // the other commands have run beside them takes four times as many, and so on.
    void importAmidEverythingElse()
    {
        for (int lines = importLines();; lines *= 4) {
            bool overlapped = false;
            importAmid(lines, overlapped);
            if (QTest::currentTestFailed() || overlapped)
                return;
            if (lines > 2000000)
                QFAIL("the import ended before the other commands ran beside it, even at two million lines");
            qInfo("%d lines ended before the other commands ran beside them; trying %d", lines, 4 * lines);
        }
    }

    // The user closes the main window while an import or a reload on a worker runs: the program
    // ends cleanly, and what the import stored is in the file, line after line with no gap.
    void closingTheWindowMidway_data()
    {
        QTest::addColumn<bool>("importing");
        QTest::newRow("import running") << true;
        QTest::newRow("reload running") << false;
    }

    void closingTheWindowMidway()
    {
        QFETCH(bool, importing);
        const int lines = 100000;
        QString shownSummary;
        Run r;
        if (importing) {
            r.start();
            QVERIFY(r.settle());
            QByteArray bytes = CsvFormat::headerLine();
            for (int i = 0; i < lines; ++i)
                bytes += gbk(AddedFields::lines(
                    QStringLiteral("1月份,2015-01-05,周一,远帆,小李,新%1,%1,刘经理,是,备注%1,否\r\n").arg(i)));
            r.import(bytes);
            QTRY_VERIFY_WITH_TIMEOUT(r.part0().startsWith(QStringLiteral("【导入CSV】")), 60000);
            shownSummary = r.part0();
            QVERIFY(r.window->exchange().isImporting());
        } else {
            QVERIFY(r.db.openInRunDirectory(r.dir.path()));
            QVERIFY(fillRecords(r.db, lines));
            r.start();
            r.list().headerClicked(6); // a sort by applicant keeps the worker busy longer
            r.triggerMenu("查看状态", QStringLiteral("未到岗"));
            QVERIFY(r.list().isLoading());
        }
        r.window->show();
        r.window->close();
        r.window.reset();
        QTest::qWait(50); // whatever the workers posted to the window is dropped, not delivered

        TestFile reopened;
        QVERIFY(reopened.openInRunDirectory(r.dir.path()));
        QCOMPARE(integrity(reopened), QStringLiteral("ok"));
        if (!importing) {
            QCOMPARE(int(storedRecords(reopened).size()), lines);
            return;
        }
        const QStringList counted
            = reopened
                  .rows(QStringLiteral("select count(*), max(cast(tel as integer)), sum(bs = '备注' || "
                                       "tel and yps = '新' || tel) from main_qzpt_com"))
                  .value(0)
                  .split(QLatin1Char('|'));
        const int stored = counted.value(0).toInt();
        QVERIFY(stored >= summaryCounts(shownSummary).value(0));
        QVERIFY(stored < lines);
        QCOMPARE(counted.value(1).toInt(), stored - 1);
        QCOMPARE(counted.value(2).toInt(), stored);
    }

private:
    void importAmid(int lines, bool &overlapped)
    {
        Run r;
        r.start();
        QVERIFY(r.settle());

        // Records that the import updates, and victims for the editor and the deletion.
        const int updates = (lines + 4) / 5;
        QVERIFY(r.db.execute(
            QStringLiteral("with recursive c(x) as (select 0 union all select x + 1 from c where x < ? - 1) "
                           "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                           "select '2014-01-01', '旧', '旧', '老' || x, '139' || x, '旧', '否', '旧', '否' from c"),
            { updates }));
        const int victims = 40;
        QList<int> victimIds;
        for (int v = 0; v < victims; ++v) {
            QVERIFY(r.db.execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                                "values('2014-02-02','甲','乙',?,?,'丙','否','原样','否')"),
                { QStringLiteral("受害者%1").arg(v), QStringLiteral("177%1").arg(v) }));
            victimIds << int(r.db.number(QStringLiteral("select max(id) from main_qzpt_com")));
        }

        QByteArray bytes = CsvFormat::headerLine();
        std::vector<ImportLine> expected;
        expected.reserve(size_t(lines));
        int failing = 0;
        for (int i = 0; i < lines; ++i) {
            expected.push_back(importLine(i));
            bytes += gbk(expected.back().line) + "\r\n";
            failing += expected.back().kind == ImportLine::Failing;
        }

        QDateEdit *firstDay = r.window->findChild<QDateEdit *>(QStringLiteral("日期框1"));
        QDateEdit *lastDay = r.window->findChild<QDateEdit *>(QStringLiteral("日期框2"));
        firstDay->setDate(QDate(2015, 2, 1));
        lastDay->setDate(QDate(2015, 6, 30));
        const QStringList views { QStringLiteral("已到岗"), QStringLiteral("未录用跟踪"), QStringLiteral("所有信息"),
            QStringLiteral("未到岗"), QStringLiteral("已录用跟踪") };
        const QString backupPath = r.path(QStringLiteral("backup.qzpt"));

        // A search's reload writes its own text into part 0 right after the import's summary.
        QString summary;
        QObject::connect(&r.window->exchange(), &ExchangeCommands::importSummaryChanged,
            [&summary](const QString &text) { summary = text; });
        r.import(bytes);
        int round = 0;
        int editsWhileImporting = 0;
        int deletionsWhileImporting = 0;
        int addsWhileImporting = 0;
        Records edited;
        QStringList deletedKeys;
        // The backup, as soon as the import has stored its first lines.
        QVERIFY(QTest::qWaitFor(
            [&r, updates, victims] {
                return r.db.number(QStringLiteral("select count(*) from main_qzpt_com")) > updates + victims;
            },
            60000));
        r.prompts.files.enqueue(backupPath);
        r.window->run(MainWindow::Command::Backup);
        QCOMPARE(lastPrompt(r.prompts), QStringLiteral("数据库备份成功！！！"));
        const bool backupWhileImporting = r.window->exchange().isImporting();

        while (r.window->exchange().isImporting()) {
            // A new record from the editor.
            const QString yps = QStringLiteral("编者%1").arg(round);
            const QString tel = QStringLiteral("188%1").arg(round);
            r.inEditor(MainWindow::Command::AddRecord, [&](QWidget *editor) {
                editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(yps);
                editor->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(tel);
                clickSave(editor);
            });
            QCOMPARE(lastPrompt(r.prompts), QStringLiteral("保存成功！"));
            edited[key(yps, tel)] = QString();
            addsWhileImporting += r.window->exchange().isImporting();

            if (2 * round + 1 < victims) {
                // A victim's remark changed in the editor, the next victim deleted.
                const int changedId = victimIds.at(2 * round);
                const int row = r.rowOfId(changedId);
                QVERIFY(row >= 0);
                r.table()->setCurrentIndex(r.list().model()->index(row, 1));
                const QString remark = QStringLiteral("改于第%1轮").arg(round);
                r.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
                    editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(remark);
                    clickSave(editor);
                });
                QCOMPARE(lastPrompt(r.prompts), QStringLiteral("保存成功！"));
                edited[key(QStringLiteral("受害者%1").arg(2 * round), QStringLiteral("177%1").arg(2 * round))] = remark;
                editsWhileImporting += r.window->exchange().isImporting();

                const int deletedRow = r.rowOfId(victimIds.at(2 * round + 1));
                QVERIFY(deletedRow >= 0);
                r.table()->clearSelection();
                r.table()->selectRow(deletedRow);
                r.window->run(MainWindow::Command::Delete);
                QCOMPARE(lastPrompt(r.prompts), QStringLiteral("您确定要删除选择好的这1个信息吗？"));
                deletedKeys << key(
                    QStringLiteral("受害者%1").arg(2 * round + 1), QStringLiteral("177%1").arg(2 * round + 1));
                deletionsWhileImporting += r.window->exchange().isImporting();
            }

            // Reloads on workers and on this thread, overlapping the import's batches.
            r.triggerMenu("查看状态", views.at(round % views.size()));
            r.list().headerClicked(1 + round % 11);
            r.list().fieldSearch(RecordFields::Applicant, QStringLiteral("新%1").arg(round));
            r.window->findChild<QPushButton *>(QStringLiteral("按钮2"))->click();
            ++round;
        }
        QVERIFY(r.settle());
        overlapped
            = backupWhileImporting && editsWhileImporting > 0 && deletionsWhileImporting > 0 && addsWhileImporting > 0;

        // The counts add up to the lines read, and say what became of each.
        const QList<int> counts = summaryCounts(summary);
        QCOMPARE(counts, (QList<int> { lines - updates - failing, failing, updates, 0 }));

        // Every line is in with its values, every change made meanwhile holds.
        const Records stored = storedRecords(r.db);
        for (const ImportLine &line : expected) {
            const auto found = stored.find(key(line.yps, line.tel));
            if (line.kind == ImportLine::Failing) {
                QVERIFY(found == stored.end());
                continue;
            }
            QVERIFY2(found != stored.end(), qPrintable(line.line));
            QCOMPARE(found->second, line.stored);
        }
        for (const auto &[pair, remark] : edited) {
            const auto found = stored.find(pair);
            QVERIFY2(found != stored.end(), qPrintable(pair));
            if (!remark.isEmpty())
                QCOMPARE(found->second.section(QLatin1Char('|'), 7, 7), remark);
        }
        for (const QString &pair : deletedKeys)
            QVERIFY2(stored.find(pair) == stored.end(), qPrintable(pair));
        QCOMPARE(int(stored.size()),
            updates + victims + (lines - updates - failing) + int(edited.size()) - int(deletedKeys.size())
                - int(std::count_if(edited.begin(), edited.end(), [](const auto &e) { return !e.second.isEmpty(); })));
        QCOMPARE(integrity(r.db), QStringLiteral("ok"));

        // The list shows what a fresh reload of the same view and order shows.
        const QStringList shown = listCells(r.list().model());
        r.list().reload({ true, QString() });
        QCOMPARE(listCells(r.list().model()), shown);

        // The backup taken halfway is a sound database with part of the import.
        TestFile backup;
        QVERIFY(backup.open(backupPath));
        QCOMPARE(integrity(backup), QStringLiteral("ok"));
        const int backedUp = int(storedRecords(backup).size());
        QVERIFY(backedUp >= updates + victims);
        // A backup that already holds the whole import was not taken halfway.
        overlapped = overlapped && backedUp < int(stored.size());
    }
};

QTEST_MAIN(StressTest)
#include "StressTest.moc"
