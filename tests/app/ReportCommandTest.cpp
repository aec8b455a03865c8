/*
 * Runs ReportCommand in-process against a small set of records and checks its exit code, its two
 * output streams and the file it leaves. The records go into one shared store before the first
 * test, and the tests only read them. Most tests hand their options to the private run(), which
 * builds the whole command line and returns the code with both texts. Three outcomes are told
 * apart: 0 for a written report, 1 for a report that could not be made or saved, 2 for a command
 * line that is refused.
 */
#include "ReportCommand.h"
#include "FileSizeLimit.h"
#include "RunDirectory.h"
#include "TestDatabase.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

struct Ran {
    // Stays -1 when the command does not recognise its arguments as a report request, so no
    // expected code of 0, 1 or 2 can match by accident.
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// The report written by the command line for a scheduled job, from the file or the server the rest
// of the command line names.
class ReportCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Three records fall in March and one on the last day of February, which supplies the
        // comparison period. The third has no inviter, so it is counted under （未填写）. The expected
        // figures in writesCsv() depend on these rows: 张三 has two in March, one 是 and one 否 for
        // arrival, hence 2,1,50%. An empty or null last field counts as not followed up, like 否.
        const TestRecord records[] = {
            { "2024-03-01", "远帆科技", "张三", "甲", "1", "刘经理", "是", "", "是" },
            { "2024-03-31", "远帆物流", "张三", "乙", "2", "周经理", "否", "", "" },
            { "2024-03-20", "远帆物流", "", "丙", "3", "周经理", "是", "", QString() },
            { "2024-02-29", "远帆科技", "张三", "丁", "4", "刘经理", "是", "", "否" },
        };
        for (const TestRecord &record : records)
            m_store.insert(record);
    }

    void writesCsv()
    {
        const QString path = QDir(m_store.runDirectory()).filePath(QStringLiteral("三月.csv"));
        // The last day is given as --to=value and the first as two separate arguments, so both
        // spellings are exercised in one run.
        const Ran ran = run({ "--report", "邀约者", "--from", "2024-03-01", "--to=2024-03-31", "--out", path });
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        QVERIFY(ran.out.contains(QDir::toNativeSeparators(path)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The days of March beside the whole February before, not the 31 days before.
        QCOMPARE(TextCodec::fromGbk(file.readAll()),
            QStringLiteral(
                "邀约者,邀约人数,到岗人数,到岗率,录用跟踪人数,录用跟踪率,上期邀约人数,上期到岗人数,上期到岗率,"
                "上期录用跟踪人数,上期录用跟踪率,邀约人数变化,到岗人数变化,到岗率变化,录用跟踪人数变化,"
                "录用跟踪率变化\r\n"
                "张三,2,1,50%,1,50%,1,1,100%,0,0%,+1,0,-50,+1,+50\r\n"
                "（未填写）,1,1,100%,0,0%,0,0,0%,0,0%,+1,+1,+100,0,0\r\n"
                "合计,3,2,67%,1,33%,1,1,100%,0,0%,+2,+1,-33,+1,+33\r\n"));
    }

    void writesPdf()
    {
        const QString path = QDir(m_store.runDirectory()).filePath(QStringLiteral("report.pdf"));
        const Ran ran = run({ "--report", "主体", "--from", "2024-03-01", "--to", "2024-03-31", "--out", path });
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The exit code is checked before this, so without the tool only the reading back of the
        // text is skipped.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the PDF is not read back");
        QProcess read;
        // The dash makes pdftotext write the text to standard output instead of a file beside the
        // PDF.
        read.start(pdftotext, { path, QStringLiteral("-") });
        QVERIFY(read.waitForFinished(60000) && read.exitCode() == 0);
        const QString text = QString::fromUtf8(read.readAllStandardOutput());
        QVERIFY2(
            text.contains(QStringLiteral("远帆物流")) && text.contains(QStringLiteral("远帆科技")), qPrintable(text));
    }

    // A report that does not fit the disk says so and leaves the file of that name as it was: a
    // small file fails only in the write of its last buffer, as it closes.
    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << QStringLiteral("三月.csv");
        QTest::newRow("pdf") << QStringLiteral("三月.pdf");
    }

    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = QDir(folder.path()).filePath(name);
        {
            // The block closes the file, so its three bytes are on disk before the limit applies
            // and the report runs.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        // Declared outside the next block so that the result outlives the limit, which is held
        // only while the command runs.
        Ran ran;
        {
            const FileSizeLimit limit(64);
            if (!limit.isActive())
                QSKIP("no file size limit on this system");
            ran = run({ "--report", "邀约者", "--from", "2024-03-01", "--to", "2024-03-31", "--out", path });
        }
        QCOMPARE(ran.code, 1);
        QVERIFY2(ran.err.contains(QStringLiteral("无法保存文件")), qPrintable(ran.err));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        // The folder must hold nothing but the old file, so a partly written file left under
        // another name fails here too.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { name });
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("told");
        QTest::newRow("no such grouping")
            << QStringList { "--report", "应聘者", "--from", "2024-03-01", "--to", "2024-03-31", "--out", "r.csv" }
            << "邀约者、面试人 或 主体";
        QTest::newRow("no last day") << QStringList { "--report", "邀约者", "--from", "2024-03-01", "--out", "r.csv" }
                                     << "--from 和 --to";
        // 2024 is a leap year, so February ends on the 29th and the 30th is well formed but no
        // date.
        QTest::newRow("a day that is none") << QStringList { "--report", "邀约者", "--from", "2024-02-30", "--to",
            "2024-03-31", "--out", "r.csv" } << "2024-02-30";
        QTest::newRow("neither CSV nor PDF") << QStringList { "--report", "邀约者", "--from", "2024-03-01", "--to",
            "2024-03-31", "--out", "r.xls" } << ".csv 或 .pdf";
        QTest::newRow("a value missing at the end") << QStringList { "--report", "邀约者", "--from", "2024-03-01",
            "--to", "2024-03-31", "--out" } << "--out 后面缺少值";
        QTest::newRow("an option of no report") << QStringList { "--report", "邀约者", "--from", "2024-03-01", "--to",
            "2024-03-31", "--out", "r.csv", "--colour" }
                                                << "--colour";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, told);
        QStringList inFolder;
        // Bare report names become full paths in the run directory, so a report written despite
        // the refusal would land where the last check looks. Every other argument passes
        // unchanged.
        for (const QString &argument : arguments)
            inFolder << (argument == QStringLiteral("r.csv") || argument == QStringLiteral("r.xls")
                    ? QDir(m_store.runDirectory()).filePath(argument)
                    : argument);
        const Ran ran = run(inFolder);
        QCOMPARE(ran.code, 2);
        QVERIFY2(ran.err.contains(told), qPrintable(ran.err));
        QVERIFY(!QFile::exists(QDir(m_store.runDirectory()).filePath(QStringLiteral("r.csv"))));
    }

    void aMissingFileIsToldAndNotMade()
    {
        SKIP_ON_SERVER("about the single-user file");
        QTemporaryDir empty;
        const QString path = QDir(empty.path()).filePath(QStringLiteral("r.csv"));
        const QStringList arguments { QStringLiteral("recruitment"), QStringLiteral("--report"),
            QStringLiteral("邀约者"), QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
            QStringLiteral("2024-03-31"), QStringLiteral("--out"), path };
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Called directly because run() always uses the shared store's directory, which already
        // has its records; here the directory must be empty.
        QCOMPARE(ReportCommand(arguments).run(empty.path(), outStream, errStream), 1);
        QVERIFY2(err.contains(QStringLiteral("找不到记录文件")), qPrintable(err));
        // Looking for the records must not create an empty database as a side effect.
        QVERIFY(!QFile::exists(RunDirectory::databaseFile(empty.path())));
        QVERIFY(!QFile::exists(path));
    }

private:
    // The program's arguments with --server of the test's log when it is on the server.
    Ran run(const QStringList &options)
    {
        QStringList arguments { QStringLiteral("recruitment") };
        // The server goes in front of the options, so a row that ends in a bare --out still ends
        // that way and its value is really missing.
        if (TestDatabase::onServer())
            arguments << QStringLiteral("--server") << m_store.serverConninfo();
        arguments << options;
        Ran ran;
        QTextStream out(&ran.out);
        QTextStream err(&ran.err);
        if (!ReportCommand::isAsked(arguments))
            return ran;
        ran.code = ReportCommand(arguments).run(m_store.runDirectory(), out, err);
        return ran;
    }

    TestDatabase m_store;
};

QTEST_MAIN(ReportCommandTest)
#include "ReportCommandTest.moc"
