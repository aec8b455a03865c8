#include "RatioChartWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPieSeries>
#include <QPushButton>
#include <QTest>

// The chart window as designed: its controls, the chart's size rule and the switch of the default button.
class RatioChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controls_data();
    void controls();
    void comboItems();
    void chartAsDesigned();
    void chartFollowsHeight_data();
    void chartFollowsHeight();
    void dateBoxesTakeAnyDate_data();
    void dateBoxesTakeAnyDate();
    void leavingAFieldPicksItsButton_data();
    void leavingAFieldPicksItsButton();
    void choiceOutlivesTheWindow();

private:
    // A shown, active window whose focus moves from field to neighbour.
    void moveFocus(RatioChartWindow &window, const QString &field, const QString &neighbour);

    TestDatabase m_store;
    ScriptedPrompts m_prompts;
};

void RatioChartWindowTest::initTestCase()
{
    // The print button's picture is compiled into the program, not into this test.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
}

void RatioChartWindowTest::init()
{
    RatioChartWindow::setDefaultQuery(0);
}

void RatioChartWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const auto row = [](const char *name, const char *kind, QRect geometry, const char *caption) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(kind) << geometry
                            << QString::fromUtf8(caption);
    };
    row("透明标签1", "QLabel", { 14, 8, 32, 24 }, "查看");
    row("组合框1", "QComboBox", { 46, 10, 56, 20 }, "2015");
    row("透明标签2", "QLabel", { 110, 8, 64, 24 }, "年每个月的");
    row("组合框2", "QComboBox", { 173, 10, 112, 20 }, "总人数占比");
    row("按钮1", "QPushButton", { 293, 8, 40, 24 }, "确定");
    row("按钮14", "QPushButton", { 403, 8, 72, 24 }, "打印");
    row("透明标签3", "QLabel", { 14, 38, 42, 24 }, "查看从");
    row("日期框1", "QDateEdit", { 56, 40, 110, 20 }, "");
    row("透明标签4", "QLabel", { 169, 38, 24, 24 }, "到");
    row("日期框2", "QDateEdit", { 184, 40, 110, 20 }, "");
    row("透明标签5", "QLabel", { 297, 38, 24, 24 }, "的");
    row("组合框3", "QComboBox", { 312, 40, 120, 20 }, "是否到岗占比");
    row("按钮2", "QPushButton", { 435, 38, 40, 24 }, "确定");
}

void RatioChartWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    RatioChartWindow window(m_store.db(), m_prompts);
    QCOMPARE(window.objectName(), QStringLiteral("RatioChartWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("占比图表"));

    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget(), &window);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().pixelSize(), 12);

    if (auto *l = qobject_cast<QLabel *>(control)) {
        QCOMPARE(l->text(), caption);
    } else if (auto *b = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(b->text(), caption);
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        QCOMPARE(c->currentText(), caption);
    } else if (auto *d = qobject_cast<QDateEdit *>(control)) {
        QCOMPARE(d->date(), QDate::currentDate());
        QVERIFY(d->calendarPopup());
        QCOMPARE(d->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
}

void RatioChartWindowTest::comboItems()
{
    RatioChartWindow window(m_store.db(), m_prompts);
    const auto items = [&](const char *name) {
        auto *combo = window.findChild<QComboBox *>(QString::fromUtf8(name));
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    QCOMPARE(items("组合框1"), QStringList({ "2015", "2016", "2017" }));
    QCOMPARE(items("组合框2"),
        QStringList({ "总人数占比", "到岗人数占比", "未到岗人数占比", "录用跟踪占比", "未录用跟踪占比" }));
    QCOMPARE(items("组合框3"), QStringList({ "是否到岗占比", "是否录用跟踪占比" }));

    // Any year can be typed; typing never adds it to the list.
    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框1"));
    QVERIFY(year->isEditable());
    QVERIFY(!window.findChild<QComboBox *>(QStringLiteral("组合框2"))->isEditable());
    QVERIFY(!window.findChild<QComboBox *>(QStringLiteral("组合框3"))->isEditable());
    year->lineEdit()->setText(QStringLiteral("abc"));
    QTest::keyClick(year->lineEdit(), Qt::Key_Return);
    QCOMPARE(year->currentText(), QStringLiteral("abc"));
    QCOMPARE(year->count(), 3);
}

void RatioChartWindowTest::chartAsDesigned()
{
    RatioChartWindow window(m_store.db(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The design size is the outer size, frame and caption bar included.
    QCOMPARE(window.frameGeometry().size(), QSize(626, 536));
    QCOMPARE(window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->geometry(), QRect(0, 80, 609, 529));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    auto *view = window.findChild<QChartView *>(QStringLiteral("饼形图控件1"));
    QVERIFY(view);
    QVERIFY(view->chart()->legend()->isVisible());
    QCOMPARE(view->chart()->series(), QList<QAbstractSeries *>({ window.series() }));
    QCOMPARE(window.series()->count(), 1);
    QCOMPARE(window.series()->slices().at(0)->label(), QStringLiteral("数据项1"));
    QCOMPARE(window.series()->slices().at(0)->value(), 10.0);

    auto *print = window.findChild<QPushButton *>(QStringLiteral("按钮14"));
    QCOMPARE(print->iconSize(), QSize(16, 14));
}

void RatioChartWindowTest::chartFollowsHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("chart");
    QTest::newRow("designed") << 536 << QRect(0, 80, 609, 529);
    QTest::newRow("taller") << 700 << QRect(0, 80, 773, 693);
    QTest::newRow("shorter") << 300 << QRect(0, 80, 373, 293);
}

void RatioChartWindowTest::chartFollowsHeight()
{
    QFETCH(int, height);
    QFETCH(QRect, chart);

    RatioChartWindow window(m_store.db(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The rule reads the outer height, frame and caption bar included.
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(QSize(800, height) - frame);
    QTRY_COMPARE(window.frameGeometry().height(), height);
    // The width follows the height alone, never the window's width.
    QCOMPARE(window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->geometry(), chart);
}

void RatioChartWindowTest::dateBoxesTakeAnyDate_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QDate>("date");
    for (const char *box : { "日期框1", "日期框2" }) {
        const QString name = QString::fromUtf8(box);
        QTest::addRow("%s 1700", box) << name << QDate(1700, 1, 2);
        QTest::addRow("%s first day of year 100", box) << name << QDate(100, 1, 1);
        QTest::addRow("%s last day of 9999", box) << name << QDate(9999, 12, 31);
    }
}

void RatioChartWindowTest::dateBoxesTakeAnyDate()
{
    QFETCH(QString, box);
    QFETCH(QDate, date);
    RatioChartWindow window(m_store.db(), m_prompts);
    auto *edit = window.findChild<QDateEdit *>(box);
    edit->setDate(date);
    QCOMPARE(edit->date(), date);
}

void RatioChartWindowTest::moveFocus(RatioChartWindow &window, const QString &field, const QString &neighbour)
{
    auto *from = window.findChild<QWidget *>(field);
    auto *to = window.findChild<QWidget *>(neighbour);
    from->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(from->hasFocus());
    to->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(to->hasFocus());
}

void RatioChartWindowTest::leavingAFieldPicksItsButton_data()
{
    QTest::addColumn<int>("startSelector");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<int>("selector");

    QTest::newRow("组合框1 to a date") << 0 << QStringLiteral("组合框1") << QStringLiteral("日期框1") << 1;
    QTest::newRow("组合框2 to a date") << 0 << QStringLiteral("组合框2") << QStringLiteral("日期框2") << 1;
    QTest::newRow("组合框2 to its neighbour") << 0 << QStringLiteral("组合框2") << QStringLiteral("组合框1") << 1;
    QTest::newRow("日期框1 to a combo") << 1 << QStringLiteral("日期框1") << QStringLiteral("组合框1") << 0;
    QTest::newRow("日期框2 to a combo") << 1 << QStringLiteral("日期框2") << QStringLiteral("组合框2") << 0;
    QTest::newRow("组合框3 to a combo") << 1 << QStringLiteral("组合框3") << QStringLiteral("组合框2") << 0;
}

void RatioChartWindowTest::leavingAFieldPicksItsButton()
{
    QFETCH(int, startSelector);
    QFETCH(QString, field);
    QFETCH(QString, neighbour);
    QFETCH(int, selector);

    RatioChartWindow::setDefaultQuery(startSelector);
    RatioChartWindow window(m_store.db(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *monthly = window.findChild<QPushButton *>(QStringLiteral("按钮1"));
    auto *range = window.findChild<QPushButton *>(QStringLiteral("按钮2"));
    QCOMPARE(monthly->isDefault(), startSelector == 1);

    moveFocus(window, field, neighbour);
    QCOMPARE(RatioChartWindow::defaultQuery(), selector);
    QCOMPARE(monthly->isDefault(), selector == 1);
    QCOMPARE(range->isDefault(), selector == 0);
}

void RatioChartWindowTest::choiceOutlivesTheWindow()
{
    {
        RatioChartWindow first(m_store.db(), m_prompts);
        QVERIFY(first.findChild<QPushButton *>(QStringLiteral("按钮2"))->isDefault());
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        moveFocus(first, QStringLiteral("组合框2"), QStringLiteral("按钮14"));
    }
    QCOMPARE(RatioChartWindow::defaultQuery(), 1);

    RatioChartWindow second(m_store.db(), m_prompts);
    QVERIFY(second.findChild<QPushButton *>(QStringLiteral("按钮1"))->isDefault());
    QVERIFY(!second.findChild<QPushButton *>(QStringLiteral("按钮2"))->isDefault());
}

QTEST_MAIN(RatioChartWindowTest)
#include "RatioChartWindowTest.moc"
