#include "ReportWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TextCodec.h"

#include <QAbstractItemModel>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// The office's March of 2024 and the February before it.
void fillLog(TestDatabase &store)
{
    const TestRecord records[] = {
        { "2024-03-01", "远帆科技", "张三", "甲", "1", "刘经理", "是", "", "是" },
        { "2024-03-15", "远帆科技", "张三", "乙", "2", "刘经理", "是", "", "否" },
        { "2024-03-31", "远帆物流", "张三", "丙", "3", "周经理", "否", "", "" },
        { "2024-03-20", "远帆物流", "李四", "丁", "4", "周经理", "是 ", "", "是" },
        { "2024-03-21", "远帆物流", "", "戊", "5", "", "是", "", QString() },
        { "2024-03-22", "远帆物流", QString(), "己", "6", "周经理", QString(), "", "否" },
        { "2024-02-29", "远帆科技", "张三", "庚", "7", "刘经理", "否", "", "否" },
        { "2024-04-01", "远帆科技", "李四", "辛", "8", "刘经理", "是", "", "是" },
    };
    for (const TestRecord &record : records)
        store.insert(record);
}

// A row of a view's model as its cells' texts, by the name in its first column.
QStringList rowOf(const QAbstractItemModel *model, const QString &name)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() != name)
            continue;
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        return cells;
    }
    return {};
}

QString program(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// The PDF's text as pdftotext reads it. CJK fonts share one glyph between an ideograph and its
// Kangxi radical (人 and ⼈), and the PDF's text map may name either: the compatibility forms are
// folded, here and in the texts looked for (which folds full-width brackets too).
QString pdfText(const QString &path)
{
    QProcess run;
    run.start(program(QStringLiteral("pdftotext")), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return QString();
    return QString::fromUtf8(run.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

// The report window driven through its controls, on the file and on the server: the period and its
// 上期, the grouping, sorting, the ledger, the trend, and what leaves the window (CSV, PDF, print).
class ReportWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ReportWindow::setToday([] { return QDate(2024, 3, 15); });
        fillLog(m_store);
    }
    void cleanupTestCase()
    {
        ReportWindow::setToday({});
        ReportWindow::setPrinterSource({});
    }

    void periodGroupingAndSorting()
    {
        ScriptedPrompts prompts;
        ReportWindow window(m_store.records(), prompts, m_store.runDirectory());
        auto *table = window.findChild<QTableView *>(QStringLiteral("报表"));
        const QAbstractItemModel *model = table->model();
        // It opens on this month, beside February.
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("期间"))->currentText(), QStringLiteral("本月"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("期间说明"))->text(),
            QStringLiteral("本期：2024-03-01 至 2024-03-31　　上期：2024-02-01 至 2024-02-29"));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("邀约者"));
        QCOMPARE(rowOf(model, QStringLiteral("张三")),
            (QStringList {
                "张三", "3", "2", "67%", "1", "33%", "1", "0", "0%", "0", "0%", "+2", "+2", "+67", "+1", "+33" }));
        // "是 " is no 是; an empty name and none are one row.
        QCOMPARE(rowOf(model, QStringLiteral("李四")).mid(1, 5), (QStringList { "1", "0", "0%", "1", "100%" }));
        QCOMPARE(rowOf(model, QStringLiteral("（未填写）")).mid(1, 5), (QStringList { "2", "1", "50%", "0", "0%" }));
        QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(), QStringLiteral("合计"));
        QCOMPARE(
            rowOf(model, QStringLiteral("合计")).mid(1, 7), (QStringList { "6", "3", "50%", "2", "33%", "1", "0" }));

        // Sorted by a column either way, the total stays last.
        table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("李四"));
        QCOMPARE(model->index(model->rowCount() - 2, 0).data().toString(), QStringLiteral("张三"));
        QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(), QStringLiteral("合计"));
        table->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("张三"));

        // By interviewer: the heading and the rows follow.
        auto *grouping = window.findChild<QComboBox *>(QStringLiteral("分组"));
        grouping->setCurrentIndex(grouping->findText(QStringLiteral("面试人")));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("面试人"));
        QCOMPARE(rowOf(model, QStringLiteral("周经理")).mid(1, 2), (QStringList { "3", "0" }));
        QCOMPARE(
            rowOf(model, QStringLiteral("刘经理")).mid(1, 7), (QStringList { "2", "2", "100%", "1", "50%", "1", "0" }));

        // Last month: February beside January.
        auto *period = window.findChild<QComboBox *>(QStringLiteral("期间"));
        period->setCurrentIndex(period->findText(QStringLiteral("上月")));
        QCOMPARE(window.findChild<QDateEdit *>(QStringLiteral("从"))->date(), QDate(2024, 2, 1));
        QCOMPARE(window.findChild<QDateEdit *>(QStringLiteral("到"))->date(), QDate(2024, 2, 29));
        QCOMPARE(rowOf(model, QStringLiteral("合计")).mid(1, 1), QStringList { "1" });

        // Days typed make a free range, counted by 统计: the leap day alone, beside the day before.
        window.findChild<QDateEdit *>(QStringLiteral("从"))->setDate(QDate(2024, 2, 29));
        window.findChild<QDateEdit *>(QStringLiteral("到"))->setDate(QDate(2024, 2, 29));
        QCOMPARE(period->currentText(), QStringLiteral("自定义"));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("统计")), Qt::LeftButton);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("期间说明"))->text(),
            QStringLiteral("本期：2024-02-29 至 2024-02-29　　上期：2024-02-28 至 2024-02-28"));
        QCOMPARE(rowOf(model, QStringLiteral("刘经理")).mid(1, 1), QStringList { "1" });
        QVERIFY(prompts.shown.isEmpty());
    }

    void ledgerAndTrend()
    {
        ScriptedPrompts prompts;
        ReportWindow window(m_store.records(), prompts, m_store.runDirectory());
        auto *ledger = window.findChild<QTableWidget *>(QStringLiteral("台账"));
        QCOMPARE(window.findChild<QSpinBox *>(QStringLiteral("年份"))->value(), 2024);
        const auto cells = [ledger](const QString &name) {
            QStringList out;
            for (int r = 0; r < ledger->rowCount(); ++r) {
                if (ledger->item(r, 0)->text() != name)
                    continue;
                for (int c = 1; c < ledger->columnCount(); ++c)
                    out << ledger->item(r, c)->text();
            }
            return out;
        };
        QCOMPARE(ledger->horizontalHeaderItem(3)->text(), QStringLiteral("3月份"));
        QCOMPARE(cells(QStringLiteral("张三")),
            (QStringList { "0", "1", "3", "0", "0", "0", "0", "0", "0", "0", "0", "0", "4" }));
        QCOMPARE(cells(QStringLiteral("合计")),
            (QStringList { "0", "1", "6", "1", "0", "0", "0", "0", "0", "0", "0", "0", "8" }));
        auto *figure = window.findChild<QComboBox *>(QStringLiteral("台账数字"));
        figure->setCurrentIndex(figure->findText(QStringLiteral("到岗人数")));
        QCOMPARE(cells(QStringLiteral("合计")),
            (QStringList { "0", "0", "3", "1", "0", "0", "0", "0", "0", "0", "0", "0", "4" }));
        // 导出CSV on the ledger's page writes the ledger of the figure shown.
        window.findChild<QTabWidget *>(QStringLiteral("页"))->setCurrentIndex(1);
        const QString csvPath = QDir(m_store.runDirectory()).filePath(QStringLiteral("ledger.csv"));
        prompts.files.enqueue(csvPath);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("导出CSV")), Qt::LeftButton);
        QCOMPARE(prompts.dialogs.last().fileName, QStringLiteral("台账_邀约者_2024年_到岗人数.csv"));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = TextCodec::fromGbk(csv.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(),
            QStringLiteral("邀约者,1月份,2月份,3月份,4月份,5月份,6月份,7月份,8月份,9月份,10月份,11月份,12月份,全年"));
        QVERIFY(lines.contains(QStringLiteral("张三,0,0,2,0,0,0,0,0,0,0,0,0,2")));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("合计,0,0,3,1,0,0,0,0,0,0,0,0,4"));

        // Another year: none of these records.
        window.findChild<QSpinBox *>(QStringLiteral("年份"))->setValue(2023);
        QCOMPARE(cells(QStringLiteral("合计")).last(), QStringLiteral("0"));

        // The trend of March: bars of each week's records and arrivals, a line of the rate.
        QChart *chart = window.trendChart();
        QBarSeries *bars = nullptr;
        QLineSeries *line = nullptr;
        for (QAbstractSeries *series : chart->series()) {
            if (!bars)
                bars = qobject_cast<QBarSeries *>(series);
            if (!line)
                line = qobject_cast<QLineSeries *>(series);
        }
        QVERIFY(bars && line);
        QCOMPARE(bars->barSets().size(), 2);
        QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("邀约人数"));
        // Weeks from Monday: 1–3, 4–10, 11–17, 18–24, 25–31 March.
        QCOMPARE(bars->barSets().at(0)->count(), 5);
        const QList<qreal> records { 1, 0, 1, 3, 1 };
        const QList<qreal> arrived { 1, 0, 1, 1, 0 };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(bars->barSets().at(0)->at(i), records.at(i));
            QCOMPARE(bars->barSets().at(1)->at(i), arrived.at(i));
        }
        // The rate of each week with records; the week without any has none.
        QCOMPARE(line->points(), (QList<QPointF> { { 0, 100 }, { 2, 100 }, { 3, 33 }, { 4, 0 } }));
    }

    void csvPdfAndPrint()
    {
        ScriptedPrompts prompts;
        ReportWindow window(m_store.records(), prompts, m_store.runDirectory());
        const QDir folder(m_store.runDirectory());

        // The table as a CSV file of the program's kind.
        const QString csvPath = folder.filePath(QStringLiteral("report.csv"));
        prompts.files.enqueue(csvPath);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("导出CSV")), Qt::LeftButton);
        QCOMPARE(prompts.texts(), QStringList { "导出文档成功！" });
        QCOMPARE(prompts.dialogs.last().fileName, QStringLiteral("统计报表_邀约者_2024-03-01至2024-03-31.csv"));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = TextCodec::fromGbk(csv.readAll()).split(QStringLiteral("\r\n"));
        QVERIFY(lines.first().startsWith(
            QStringLiteral("邀约者,邀约人数,到岗人数,到岗率,录用跟踪人数,录用跟踪率,上期邀约人数,")));
        QCOMPARE(lines.at(1), QStringLiteral("张三,3,2,67%,1,33%,1,0,0%,0,0%,+2,+2,+67,+1,+33"));
        QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("合计,6,3,50%,2,33%,")));

        if (program(QStringLiteral("pdftotext")).isEmpty() || program(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed: the PDF is not read back");
        // Saved as PDF: the page holds the title, the periods and the table's texts.
        const QString pdfPath = folder.filePath(QStringLiteral("report.pdf"));
        prompts.files.enqueue(pdfPath);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("保存PDF")), Qt::LeftButton);
        QCOMPARE(prompts.texts().last(), QStringLiteral("保存PDF成功！"));
        const QString text = pdfText(pdfPath);
        for (const char *expected : { "统计报表（按邀约者）", "本期：2024-03-01 至 2024-03-31",
                 "上期：2024-02-01 至 2024-02-29", "上期到岗率", "张三", "李四", "（未填写）", "合计", "67%", "趋势",
                 "台账（2024年，按邀约者）", "全年", "录用跟踪人数" })
            QVERIFY2(text.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC)), expected);

        // Rendered as a picture, the page shows something besides white paper.
        const QString picture = folder.filePath(QStringLiteral("page"));
        QProcess render;
        render.start(program(QStringLiteral("pdftoppm")),
            { QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                pdfPath, picture });
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        const QImage page(picture + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height()); // landscape A4
        int inked = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                inked += qGray(page.pixel(x, y)) < 128;
        QVERIFY(inked > 200);
        if (!qEnvironmentVariableIsEmpty("RECRUITMENT_REPORT_SHOTS")) {
            const QDir shots(qEnvironmentVariable("RECRUITMENT_REPORT_SHOTS"));
            QFile::remove(shots.filePath(QStringLiteral("report-page.png")));
            QFile::copy(picture + QStringLiteral(".png"), shots.filePath(QStringLiteral("report-page.png")));
            QFile::remove(shots.filePath(QStringLiteral("report.pdf")));
            QFile::copy(pdfPath, shots.filePath(QStringLiteral("report.pdf")));
            for (int tab = 0; tab < 3; ++tab) {
                window.findChild<QTabWidget *>(QStringLiteral("页"))->setCurrentIndex(tab);
                window.show();
                QTest::qWait(300);
                window.grab().save(shots.filePath(QStringLiteral("report-tab%1.png").arg(tab)));
            }
        }

        // Printed through the printer the program is handed: the same pages.
        const QString printed = folder.filePath(QStringLiteral("printed.pdf"));
        ReportWindow::setPrinterSource([printed](QWidget *) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printed);
            return printer;
        });
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("打印")), Qt::LeftButton);
        ReportWindow::setPrinterSource({});
        const QString printedText = pdfText(printed);
        QVERIFY2(printedText.contains(QStringLiteral("张三")) && printedText.contains(QStringLiteral("合计")),
            qPrintable(printedText));

        // A file that cannot be written is told, and nothing said to have succeeded.
        prompts.files.enqueue(folder.filePath(QStringLiteral("no-such-folder/report.pdf")));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("保存PDF")), Qt::LeftButton);
        QVERIFY(prompts.texts().last().startsWith(QStringLiteral("无法保存文件：")));
    }

private:
    TestDatabase m_store;
};

QTEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
