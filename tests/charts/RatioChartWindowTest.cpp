/*
 * Drives the chart window through its real widgets, found by object name, and checks what reaches
 * the chart, the screen or the printed page. Records go in through add() before a window is built
 * or a button clicked, because the window charts the current year as soon as it is constructed.
 * shown() then reads the chart back into plain lists indexed by slice, which tests compare with
 * lists from months() and monthNames(). The default button, the day taken as today and the printer
 * source are static and outlive a window, so init() resets them, the table and the recorded
 * messages before each test. Tests of focus or drawn labels show the window first and wait for it.
 */
#include "RatioChartWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include "ChartColours.h"
#include "LayoutCheck.h"
#include "PieLabelLayout.h"
#include "PieLabels.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <thread>

using Counts = QList<double>;

// The chart window: its controls as designed, the chart's size rule, the switch of the default button,
// the charts it draws from the store and the page it prints.
class RatioChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, init() before every test function and every data row, and a
    // slot ending in _data to fill the table of the test it is named after.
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
    void dateBoxesTakeFullWidthDigits();
    void labelsNeverOverlap_data();
    void labelsNeverOverlap();
    void smallestWindowShowsEverything();
    void leavingAFieldPicksItsButton_data();
    void leavingAFieldPicksItsButton();
    void choiceOutlivesTheWindow();
    void opensOnTheYearOfToday();
    void yearCheck_data();
    void yearCheck();
    void monthlyMeasureFromTheCombo_data();
    void monthlyMeasureFromTheCombo();
    void rangeFromTheDateBoxes_data();
    void rangeFromTheDateBoxes();
    void failedQueryKeepsTheChart();
    void countingKeepsTheWindowPainting();
    void printsOnePage();
    void printedSquare_data();
    void printedSquare();

private:
    // What 饼形图控件1 shows: the legend's texts and the items' names in it, the slices' values,
    // colours and the labels drawn beside them.
    struct Shown {
        // One text per legend marker, name and count together, such as "5月份 2人".
        QStringList legend;
        // The part of each legend text before its first space, so "5月份 2人" gives "5月份".
        QStringList names;
        // The raw counts in slice order, not percentages.
        Counts values;
        QList<ChartColours::ColourRef> colours;
        // One entry per slice, like values; an empty string means the layout placed no label for
        // that slice.
        QStringList labels;
    };
    static Shown shown(RatioChartWindow &window);
    static void click(RatioChartWindow &window, const char *button);
    void add(const char *date, const QString &arrived, const QString &followed);

    // A shown, active window whose focus moves from field to neighbour.
    void moveFocus(RatioChartWindow &window, const QString &field, const QString &neighbour);

    // Shared by the tests, which rely on its table being there; a test that drops the table uses a
    // store of its own.
    TestDatabase m_store;
    // Windows built on this object add their messages to its shown list, so a test reads them here
    // after each action.
    ScriptedPrompts m_prompts;
};

void RatioChartWindowTest::initTestCase()
{
    // The print button's picture is compiled into the program, not into this test.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
}

// Runs before each data row too, so rows cannot see one another's records, messages or default
// button.
void RatioChartWindowTest::init()
{
    RatioChartWindow::setPreferredChart(RatioChartWindow::Chart::Range);
    // Tests that date their records in 2016 and read the chart without a click rely on this day.
    RatioChartWindow::setToday([] { return QDate(2016, 5, 20); });
    // Takes away the source an earlier test installed, so no later test prints through it.
    RatioChartWindow::setPrinterSource({});
    // Only the rows go; the table stays for the next test.
    m_store.execute(QStringLiteral("delete from main_qzpt_com"));
    m_prompts = ScriptedPrompts();
}

// Gathers the picture from three places: the legend markers give the texts, the current label
// layout tells which slices have a label, and the slices give values, colours and label texts.
// With records in May and November only, labels holds text at indexes 4 and 10 and empty strings
// elsewhere.
RatioChartWindowTest::Shown RatioChartWindowTest::shown(RatioChartWindow &window)
{
    Shown result;
    const QChart *chart = window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->chart();
    for (const QLegendMarker *marker : chart->legend()->markers(window.series())) {
        // The legend names every item with its count.
        result.legend << marker->label();
        result.names << marker->label().section(QLatin1Char(' '), 0, 0);
    }
    const PieLabels *drawn = PieLabels::of(window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->chart());
    // Indexes of the slices that have a place in the current layout; a slice may have a label text
    // and still be missing here.
    QSet<int> labelled;
    for (const PieLabelLayout::Label &label : drawn->current().labels)
        labelled << label.slice;
    for (QPieSlice *slice : window.series()->slices()) {
        result.values << slice->value();
        const QColor c = slice->color();
        // Packs red into the lowest byte, so red 0x12, green 0x34 and blue 0x56 become 0x563412,
        // the form the colour ranges are compared in.
        result.colours << ChartColours::ColourRef(c.red() | c.green() << 8 | c.blue() << 16);
        // The size of the list so far is the index of the current slice, because each pass appends
        // exactly one string; skipping a slice in this loop would shift every later label.
        result.labels << (labelled.contains(int(result.labels.size())) ? slice->label() : QString());
    }
    return result;
}

// Callers read the chart or the messages straight afterwards, so they depend on the button's work,
// counting included, being finished when this returns. The name must be that of an existing
// button.
void RatioChartWindowTest::click(RatioChartWindow &window, const char *button)
{
    QTest::mouseClick(window.findChild<QPushButton *>(QString::fromUtf8(button)), Qt::LeftButton);
}

// Only the date, the arrived mark and the followed-up mark vary; the fields between are fixed
// filler, matched by position. The date is passed as text, so tests can give it a time or slashes,
// and a default QString() stands for NULL in the marks.
void RatioChartWindowTest::add(const char *date, const QString &arrived, const QString &followed)
{
    m_store.insert(
        { QString::fromUtf8(date), QStringLiteral("远帆科技"), QStringLiteral("小李"), QStringLiteral("陈静"),
            QStringLiteral("13900000000"), QStringLiteral("周经理"), arrived, QString(), followed });
}

namespace {

// The data tables name the chart whose button is the default: 1 the monthly chart's, 0 the range chart's.
RatioChartWindow::Chart chartOf(int selector)
{
    return selector == 1 ? RatioChartWindow::Chart::Monthly : RatioChartWindow::Chart::Range;
}

// The names a monthly chart must show, in calendar order and without a leading zero: 1月份 to 12月份.
QStringList monthNames()
{
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << QString::number(month) + QStringLiteral("月份");
    return names;
}

// Spells out the twelve values of a monthly chart from the months that matter; the rest stay 0.
// months({ { 5, 2 }, { 11, 1 } }) has 2 at index 4 and 1 at index 10. Months must lie in 1 to 12,
// and a repeated month keeps its last count.
Counts months(std::initializer_list<std::pair<int, double>> counts)
{
    Counts values(12, 0);
    for (const auto &[month, count] : counts)
        values[month - 1] = count;
    return values;
}

}

// One row per control: object name, exact class, place inside the window and caption.
void RatioChartWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    // The name serves twice, as the row's tag in the test output and as the object name to look
    // up, so it is decoded from UTF-8 like the captions.
    const auto row = [](const char *name, const char *kind, QRect geometry, const char *caption) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(kind) << geometry
                            << QString::fromUtf8(caption);
    };
    row("透明标签1", "QLabel", { 14, 8, 32, 24 }, "查看");
    row("组合框1", "QComboBox", { 46, 10, 56, 20 }, "2016");
    row("透明标签2", "QLabel", { 110, 8, 64, 24 }, "年每个月的");
    row("组合框2", "QComboBox", { 173, 10, 112, 20 }, "总人数占比");
    row("按钮1", "QPushButton", { 293, 8, 40, 24 }, "确定");
    row("按钮14", "QPushButton", { 403, 8, 72, 24 }, "打印");
    row("透明标签3", "QLabel", { 14, 38, 42, 24 }, "查看从");
    // The empty caption is not compared for a date box; controls() checks its date instead.
    row("日期框1", "QDateEdit", { 56, 40, 110, 20 }, "");
    row("透明标签4", "QLabel", { 169, 38, 24, 24 }, "到");
    row("日期框2", "QDateEdit", { 184, 40, 110, 20 }, "");
    row("透明标签5", "QLabel", { 297, 38, 24, 24 }, "的");
    row("组合框3", "QComboBox", { 312, 40, 120, 20 }, "是否到岗占比");
    row("按钮2", "QPushButton", { 435, 38, 40, 24 }, "确定");
}

// Builds a fresh window for each row, checks what all controls share, then lets the control's type
// choose how its content is compared.
void RatioChartWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    RatioChartWindow window(m_store.records(), m_prompts);
    QCOMPARE(window.objectName(), QStringLiteral("RatioChartWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("占比图表"));

    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    // className() gives the exact class, so a derived widget with its own meta-object fails here
    // although the casts below would accept it.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    // Geometry is relative to the parent, so the numbers of the table are window coordinates only
    // for a direct child.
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
        // The date boxes open on the system's date, not on the day init() sets for the yearly
        // chart.
        QCOMPARE(d->date(), QDate::currentDate());
        QVERIFY(d->calendarPopup());
        QCOMPARE(d->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// Compares the lists as a whole, so a change of order fails just as a missing item does.
void RatioChartWindowTest::comboItems()
{
    RatioChartWindow window(m_store.records(), m_prompts);
    const auto items = [&](const char *name) {
        auto *combo = window.findChild<QComboBox *>(QString::fromUtf8(name));
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    QCOMPARE(items("组合框1"), QStringList({ "2016", "2015", "2014", "2013", "2012" }));
    QCOMPARE(items("组合框2"),
        QStringList({ "总人数占比", "到岗人数占比", "未到岗人数占比", "录用跟踪占比", "未录用跟踪占比" }));
    QCOMPARE(items("组合框3"), QStringList({ "是否到岗占比", "是否录用跟踪占比" }));

    // Any year can be typed; typing never adds it to the list.
    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框1"));
    QVERIFY(year->isEditable());
    QVERIFY(!window.findChild<QComboBox *>(QStringLiteral("组合框2"))->isEditable());
    QVERIFY(!window.findChild<QComboBox *>(QStringLiteral("组合框3"))->isEditable());
    // Return in an editable combo box inserts the typed text under Qt's default insert policy, so
    // this entry would become a sixth item unless the window turns that off.
    year->lineEdit()->setText(QStringLiteral("abc"));
    QTest::keyClick(year->lineEdit(), Qt::Key_Return);
    QCOMPARE(year->currentText(), QStringLiteral("abc"));
    QCOMPARE(year->count(), 5);
}

// Pins the sizes of a window just opened, before anything resizes it.
void RatioChartWindowTest::chartAsDesigned()
{
    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The design size is the outer size, frame and caption bar included.
    QCOMPARE(window.frameGeometry().size(), QSize(626, 536));
    // The chart starts at 80 and is 529 high, so it ends at 609, below the lower edge of a window
    // whose outer height is 536.
    QCOMPARE(window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->geometry(), QRect(0, 80, 609, 529));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    auto *view = window.findChild<QChartView *>(QStringLiteral("饼形图控件1"));
    QVERIFY(view);
    QVERIFY(view->chart()->legend()->isVisible());
    // The pie is the only series, so its markers are the whole legend.
    QCOMPARE(view->chart()->series(), QList<QAbstractSeries *>({ window.series() }));

    auto *print = window.findChild<QPushButton *>(QStringLiteral("按钮14"));
    QCOMPARE(print->iconSize(), QSize(16, 14));
    VERIFY_LAYOUT(&window, { QStringLiteral("饼形图控件1") });
}

// All rows follow one rule from the outer height: the width is the height plus 73 and the chart's
// height is the height minus 7. A height of 700 gives 773 by 693, and 500 gives 573 by 493.
void RatioChartWindowTest::chartFollowsHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("chart");
    QTest::newRow("designed") << 536 << QRect(0, 80, 609, 529);
    QTest::newRow("taller") << 700 << QRect(0, 80, 773, 693);
    QTest::newRow("shorter") << 500 << QRect(0, 80, 573, 493);
}

void RatioChartWindowTest::chartFollowsHeight()
{
    QFETCH(int, height);
    QFETCH(QRect, chart);

    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The rule reads the outer height, frame and caption bar included.
    const QSize frame = window.frameGeometry().size() - window.size();
    // resize() takes the size without the frame, so the frame is subtracted to arrive at the outer
    // height of the row. The outer width of 800 is the same in each row, which shows that it has
    // no influence on the chart.
    window.resize(QSize(800, height) - frame);
    // The window system may apply a resize later, so the height is waited for before the chart is
    // measured.
    QTRY_COMPARE(window.frameGeometry().height(), height);
    // The width follows the height alone, never the window's width.
    QCOMPARE(window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->geometry(), chart);
    VERIFY_LAYOUT(&window, { QStringLiteral("饼形图控件1") });
}

// Years 100 and 1700 lie before the earliest date a QDateEdit accepts by default, in 1752, so
// these rows pass only if the window widens the range of both boxes.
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

// A box does not take over a date outside its range, so reading the same date back shows that the
// range covers it.
void RatioChartWindowTest::dateBoxesTakeAnyDate()
{
    QFETCH(QString, box);
    QFETCH(QDate, date);
    RatioChartWindow window(m_store.records(), m_prompts);
    auto *edit = window.findChild<QDateEdit *>(box);
    edit->setDate(date);
    QCOMPARE(edit->date(), date);
}

// Gives the field the focus and then takes it away as the Tab key would, so the window sees the
// field being left. Each step is waited for, since a field that never had the focus cannot lose
// it. The window must already be active, or hasFocus() stays false and the wait fails.
void RatioChartWindowTest::moveFocus(RatioChartWindow &window, const QString &field, const QString &neighbour)
{
    auto *from = window.findChild<QWidget *>(field);
    auto *to = window.findChild<QWidget *>(neighbour);
    from->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(from->hasFocus());
    to->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(to->hasFocus());
}

// Types a year in full-width digits in the two ways an input method may deliver them: as single
// key presses and as one committed string.
void RatioChartWindowTest::dateBoxesTakeFullWidthDigits()
{
    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *box = window.findChild<QDateEdit *>(QStringLiteral("日期框1"));
    // The start differs from both typed years, while month and day must stay 1 January, which
    // shows that only the year section was edited.
    box->setDate(QDate(2000, 1, 1));
    box->setFocus();
    // With the section selected, the first digit replaces the old year instead of being added to
    // it.
    box->setSelectedSection(QDateTimeEdit::YearSection);
    // Keys as an input method without a composing window sends them: the text alone tells the digit.
    for (QChar digit : QStringLiteral("２０１６")) {
        // Qt::Key_unknown carries no digit, so a box that looks at the key code alone would ignore
        // this press.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(digit));
        QApplication::sendEvent(box, &press);
    }
    QCOMPARE(box->date(), QDate(2016, 1, 1));

    // The same digits committed by an input method.
    box->setSelectedSection(QDateTimeEdit::YearSection);
    // Here all four digits arrive in one event, so the box has to convert a whole string rather
    // than a single character.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("２０１５"));
    QApplication::sendEvent(box, &typed);
    QCOMPARE(box->date(), QDate(2015, 1, 1));
}

// The heap is the hard case: one item of 207 spans about 1.7 degrees, so seven labels compete for
// about 12 degrees of the rim.
void RatioChartWindowTest::labelsNeverOverlap_data()
{
    QTest::addColumn<QList<int>>("perMonth");
    QTest::addColumn<QSize>("windowSize");
    const QList<int> heap { 200, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0 };
    QTest::newRow("one large month, seven of one") << heap << QSize(626, 536);
    QTest::newRow("two small neighbours") << QList<int> { 30, 25, 1, 1, 20, 30, 0, 0, 12, 0, 22, 0 } << QSize(626, 536);
    QTest::newRow("twelve alike") << QList<int>(12, 5) << QSize(626, 536);
    // The window does not shrink below its minimum size, so this row tests the labels at that
    // minimum.
    QTest::newRow("smallest window") << heap << QSize(1, 1);
    QTest::newRow("large window") << QList<int> { 9, 1, 8, 1, 7, 1, 6, 1, 5, 1, 4, 1 } << QSize(1200, 900);
}

// The labels beside the pie never cover one another or the pie (the printed page lays its own chart
// out the same way);
// a month whose label finds no room keeps its name and count in the legend.
void RatioChartWindowTest::labelsNeverOverlap()
{
    QFETCH(QList<int>, perMonth);
    QFETCH(QSize, windowSize);
    // Adds one record per counted person, all on the 5th of the month; the month is padded to two
    // digits, so March becomes 2016-03-05.
    for (int month = 1; month <= 12; ++month) {
        for (int i = 0; i < perMonth.at(month - 1); ++i)
            add(qPrintable(QStringLiteral("2016-%1-05").arg(month, 2, 10, QLatin1Char('0'))), QStringLiteral("是"),
                QStringLiteral("否"));
    }
    // The records must be in before this line: the constructor draws the chart of 2016, and this
    // test clicks no button.
    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(windowSize);
    const QChart *chart = window.findChild<QChartView *>(QStringLiteral("饼形图控件1"))->chart();
    // The chart lays itself out in steps (legend, then plot area, then labels); on a loaded
    // machine the last step may come later than a fixed wait.
    QTRY_VERIFY(!PieLabels::of(chart)->current().labels.isEmpty());
    // The labels found above may still be those from before the resize, so the later layout steps
    // get time to run.
    QTest::qWait(50);

    // A QVERIFY that fails inside a lambda marks the test as failed but returns only from the
    // lambda, so the checks after the call still run.
    const auto check = [&](const PieLabels *drawn, const QRectF &area) {
        const PieLabelLayout::Result &layout = drawn->current();
        QVERIFY(layout.radius > 0);
        QVERIFY(!layout.labels.isEmpty());
        for (qsizetype i = 0; i < layout.labels.size(); ++i) {
            const QRectF rect = layout.labels.at(i).rect;
            QVERIFY2(area.contains(rect), qPrintable(QString::number(layout.labels.at(i).slice)));
            QVERIFY(!PieLabelLayout::touchesCircle(rect, layout.centre, layout.radius));
            // Starting at i + 1 compares each pair once, which is enough because overlap is the
            // same both ways.
            for (qsizetype j = i + 1; j < layout.labels.size(); ++j)
                QVERIFY(!rect.intersects(layout.labels.at(j).rect));
        }
    };
    check(PieLabels::of(chart), chart->plotArea());
    const Shown onScreen = shown(window);
    for (int month = 1; month <= 12; ++month)
        QCOMPARE(onScreen.legend.at(month - 1), QStringLiteral("%1月份 %2人").arg(month).arg(perMonth.at(month - 1)));
    // The largest month always has its label.
    QVERIFY(
        !onScreen.labels.at(int(std::max_element(perMonth.cbegin(), perMonth.cend()) - perMonth.cbegin())).isEmpty());
}

// No record is added: the legend lists all twelve months even when each counts 0, so it has its
// full length here.
void RatioChartWindowTest::smallestWindowShowsEverything()
{
    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Asks for far less than the window allows; the comparison below shows that it stops at its
    // minimum size.
    window.resize(1, 1);
    QTest::qWait(50);
    QCOMPARE(window.size(), window.minimumSize());

    // Both rows whole, the print button included.
    for (QWidget *control : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The chart is left out because its rectangle may run past the lower edge; what matters
        // there is the legend, checked further down.
        if (control->objectName() != QStringLiteral("饼形图控件1"))
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
    }
    VERIFY_LAYOUT(&window, { QStringLiteral("饼形图控件1") });
    // Every month of the legend inside the window.
    auto *view = window.findChild<QChartView *>(QStringLiteral("饼形图控件1"));
    QLegend *legend = view->chart()->legend();
    // The window's rectangle in the view's own coordinates: with the view at (0, 80) its top lies
    // at -80.
    const QRect visible = QRect(QPoint(0, 0), window.size()).translated(-view->pos());
    int months = 0;
    // A std::function, so that the lambda can call itself; it visits every item below the legend,
    // however deeply the texts are nested.
    std::function<void(QGraphicsItem *)> walk = [&](QGraphicsItem *item) {
        for (QGraphicsItem *child : item->childItems()) {
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(child); text && text->isVisible()) {
                const QRectF inChart = text->mapRectToScene(text->boundingRect());
                const QRectF inLegend = legend->mapRectFromScene(inChart);
                // Both conditions are needed: a text can lie outside the legend's own rectangle,
                // or inside it but below the edge of the window.
                if (legend->rect().contains(inLegend) && visible.contains(view->mapFromScene(inChart).boundingRect()))
                    ++months;
            }
            walk(child);
        }
    };
    walk(legend);
    // The legend has one text per month, so a lower number means that months are cut off.
    QCOMPARE(months, 12);
}

// Each row starts with the other button as default, so a pass needs a real change. 组合框1 and 组合框2
// belong to the monthly chart; 日期框1, 日期框2 and 组合框3 belong to the range chart.
void RatioChartWindowTest::leavingAFieldPicksItsButton_data()
{
    QTest::addColumn<int>("startSelector");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<int>("selector");

    QTest::newRow("组合框1 to a date") << 0 << QStringLiteral("组合框1") << QStringLiteral("日期框1") << 1;
    QTest::newRow("组合框2 to a date") << 0 << QStringLiteral("组合框2") << QStringLiteral("日期框2") << 1;
    // Both fields belong to the monthly chart, while the rows below move from a range field into a
    // monthly one and still expect the range button: the field that is left decides, not the one
    // that is entered.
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

    // Must come before the window is built, because the window picks its default button from this
    // choice when it opens.
    RatioChartWindow::setPreferredChart(chartOf(startSelector));
    RatioChartWindow window(m_store.records(), m_prompts);
    window.show();
    // Only an active window gives its fields the keyboard focus, so being exposed is not enough
    // here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *monthly = window.findChild<QPushButton *>(QStringLiteral("按钮1"));
    auto *range = window.findChild<QPushButton *>(QStringLiteral("按钮2"));
    QCOMPARE(monthly->isDefault(), startSelector == 1);

    moveFocus(window, field, neighbour);
    QCOMPARE(RatioChartWindow::preferredChart(), chartOf(selector));
    QCOMPARE(monthly->isDefault(), selector == 1);
    QCOMPARE(range->isDefault(), selector == 0);
}

// Leaves a field in one window, lets that window be destroyed, and expects the next one to open
// with the matching default button.
void RatioChartWindowTest::choiceOutlivesTheWindow()
{
    {
        RatioChartWindow first(m_store.records(), m_prompts);
        QVERIFY(first.findChild<QPushButton *>(QStringLiteral("按钮2"))->isDefault());
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        // The focus goes to the print button, which belongs to neither chart, so the choice can
        // only come from the field left.
        moveFocus(first, QStringLiteral("组合框2"), QStringLiteral("按钮14"));
    }
    QCOMPARE(RatioChartWindow::preferredChart(), RatioChartWindow::Chart::Monthly);

    RatioChartWindow second(m_store.records(), m_prompts);
    QVERIFY(second.findChild<QPushButton *>(QStringLiteral("按钮1"))->isDefault());
    QVERIFY(!second.findChild<QPushButton *>(QStringLiteral("按钮2"))->isDefault());
}

void RatioChartWindowTest::opensOnTheYearOfToday()
{
    // The dates come in three forms: plain, with a time, and with slashes and no leading zero. The
    // row of 2015 must stay out, which leaves 2 of 3 in May, or 66.7%, and 1 of 3 in November, or
    // 33.3%.
    add("2016-05-02", QStringLiteral("是"), QStringLiteral("是"));
    add("2016-05-31 17:00", QStringLiteral("否"), QString());
    add("2016/11/3", QString(), QStringLiteral("是"));
    add("2015-05-02", QStringLiteral("是"), QStringLiteral("是"));

    RatioChartWindow window(m_store.records(), m_prompts);
    window.show(); // the labels are laid out in the chart's place
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框1"));
    QCOMPARE(year->currentText(), QStringLiteral("2016"));
    QCOMPARE(year->currentIndex(), 0);

    const Shown chart = shown(window);
    QCOMPARE(chart.names, monthNames());
    QCOMPARE(chart.values, months({ { 5, 2 }, { 11, 1 } }));
    // Each drawn slice tells its count and its share; empty months take no room and show no label.
    QCOMPARE(chart.labels.at(4), QStringLiteral("5月份 2人 66.7%"));
    QCOMPARE(chart.labels.at(10), QStringLiteral("11月份 1人 33.3%"));
    QCOMPARE(chart.labels.at(0), QString());
    QCOMPARE(chart.legend.at(4), QStringLiteral("5月份 2人"));
    QCOMPARE(chart.legend.at(0), QStringLiteral("1月份 0人"));
    // A colour is held against the range of its month, not one exact value. Packed colours compare
    // as numbers, in which blue weighs most and red least.
    for (int month = 1; month <= 12; ++month) {
        const ChartColours::Range range = ChartColours::monthRange(month);
        QVERIFY(chart.colours.at(month - 1) >= range.low && chart.colours.at(month - 1) <= range.high);
    }
    QVERIFY(m_prompts.shown.isEmpty());
}

// The limits themselves are refused: 2000 and 3000 draw nothing, while 2001 and 2999 are charted.
// Refused rows carry an empty list, which yearCheck() does not compare.
void RatioChartWindowTest::yearCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("charted");
    QTest::addColumn<Counts>("values");

    QTest::newRow("2000") << "2000" << false << Counts();
    QTest::newRow("3000") << "3000" << false << Counts();
    QTest::newRow("abc") << "abc" << false << Counts();
    QTest::newRow("empty") << "" << false << Counts();
    QTest::newRow("2001") << "2001" << true << months({ { 1, 1 } });
    QTest::newRow("2999") << "2999" << true << months({ { 12, 1 } });
    // A valid year without records still draws twelve months of 0, which differs from a refusal,
    // where the old chart stays.
    QTest::newRow("a year without records") << "2030" << true << Counts(12, 0);
    // 2001.5 lies within the limits and is charted, but no record belongs to it, not even the one
    // from 2001.
    QTest::newRow("a year with a fraction") << "2001.5" << true << Counts(12, 0);
    // A Chinese input method types full-width digits; they are the same year.
    QTest::newRow("full-width 2001") << "２００１" << true << months({ { 1, 1 } });
    QTest::newRow("full-width 2000") << "２０００" << false << Counts();
}

// Draws a range chart first and then asks for the typed year, so the names in the legend tell
// whether the year was taken or refused.
void RatioChartWindowTest::yearCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, charted);
    QFETCH(Counts, values);

    // The records sit in the first and the last month of the list, and in the first and the last
    // year that is accepted.
    add("2001-01-05", QStringLiteral("是"), QStringLiteral("是"));
    add("2999-12-31", QStringLiteral("是"), QStringLiteral("是"));
    RatioChartWindow window(m_store.records(), m_prompts);
    // A range chart first: a refused year leaves its two slices in place.
    click(window, "按钮2");
    QCOMPARE(shown(window).values.size(), 2);

    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框1"));
    // The text is set without Return or a choice from the list, so the button has to read what
    // stands in the field.
    year->lineEdit()->setText(typed);
    click(window, "按钮1");
    const Shown chart = shown(window);
    if (charted) {
        QCOMPARE(chart.names, monthNames());
        QCOMPARE(chart.values, values);
    } else {
        QCOMPARE(chart.names, QStringList({ "已到岗", "未到岗" }));
    }
    // A refused year is passed over in silence: no message in either case.
    QVERIFY(m_prompts.shown.isEmpty());
}

void RatioChartWindowTest::monthlyMeasureFromTheCombo_data()
{
    QTest::addColumn<QString>("measure");
    QTest::addColumn<double>("february");

    // February holds (是, 是), (是, NULL) and (否, 否).
    QTest::newRow("all") << "总人数占比" << 3.0;
    QTest::newRow("arrived") << "到岗人数占比" << 2.0;
    QTest::newRow("not arrived") << "未到岗人数占比" << 1.0;
    QTest::newRow("followed up") << "录用跟踪占比" << 1.0;
    // The NULL mark counts as not followed up, together with the 否, hence 2.
    QTest::newRow("not followed up") << "未录用跟踪占比" << 2.0;
}

// Uses the same three records for each measure, so only the choice in the combo box can change the
// number for February.
void RatioChartWindowTest::monthlyMeasureFromTheCombo()
{
    QFETCH(QString, measure);
    QFETCH(double, february);

    add("2016-02-01", QStringLiteral("是"), QStringLiteral("是"));
    add("2016-02-02", QStringLiteral("是"), QString());
    add("2016-02-03", QStringLiteral("否"), QStringLiteral("否"));
    RatioChartWindow window(m_store.records(), m_prompts);
    // In a combo box that cannot be edited this selects the matching item; a text missing from the
    // list would leave the old choice and chart the wrong measure.
    window.findChild<QComboBox *>(QStringLiteral("组合框2"))->setCurrentText(measure);
    click(window, "按钮1");
    QCOMPARE(shown(window).values, months({ { 2, february } }));
}

// Both ends of the range count. From 1 to 10 March three records match: two have arrived, and the
// one with an empty mark counts as not arrived, which gives 2 and 1. Of the same three, one is
// followed up, while 否 and NULL make 2 that are not.
void RatioChartWindowTest::rangeFromTheDateBoxes_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Counts>("values");

    const QString arrived = QStringLiteral("是否到岗占比");
    const QString followed = QStringLiteral("是否录用跟踪占比");
    const QStringList arrivedNames { QStringLiteral("已到岗"), QStringLiteral("未到岗") };
    const QStringList followedNames { QStringLiteral("已跟踪"), QStringLiteral("未跟踪") };
    const QDate first(2015, 3, 1);
    const QDate last(2015, 3, 10);
    QTest::newRow("arrived") << first << last << arrived << arrivedNames << Counts { 2, 1 };
    QTest::newRow("followed up") << first << last << followed << followedNames << Counts { 1, 2 };
    // Only the record of 11 March matches, so a range of a single day works; the same record must
    // be missing from the rows above.
    QTest::newRow("the day after alone") << last.addDays(1) << last.addDays(1) << arrived << arrivedNames
                                         << Counts { 1, 0 };
    // The legend still says what was counted.
    QTest::newRow("nothing in the range")
        << QDate(2016, 1, 1) << QDate(2016, 1, 31) << followed << followedNames << Counts { 0, 0 };
}

void RatioChartWindowTest::rangeFromTheDateBoxes()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, measure);
    QFETCH(Counts, values);

    add("2015-02-28", QStringLiteral("是"), QStringLiteral("是"));
    add("2015-03-01", QStringLiteral("是"), QString());
    add("2015-03-05", QStringLiteral("是"), QStringLiteral("否"));
    // A time of 18:00 on the last day must still fall inside the range, so comparing with midnight
    // of that day would lose this record.
    add("2015-03-10 18:00", QStringLiteral(""), QStringLiteral("是"));
    add("2015-03-11", QStringLiteral("是"), QStringLiteral("是"));

    RatioChartWindow window(m_store.records(), m_prompts);
    window.findChild<QDateEdit *>(QStringLiteral("日期框1"))->setDate(first);
    window.findChild<QDateEdit *>(QStringLiteral("日期框2"))->setDate(last);
    window.findChild<QComboBox *>(QStringLiteral("组合框3"))->setCurrentText(measure);
    click(window, "按钮2");

    const Shown chart = shown(window);
    // QTEST compares with the column of that name in the current data row, so the names need no
    // QFETCH.
    QTEST(chart.names, "names");
    QCOMPARE(chart.values, values);
    // The colour ranges depend on the counts, so they are asked for with the expected values, 0
    // included.
    const ChartColours::Range yes = ChartColours::yesRange(int(values.at(0)));
    const ChartColours::Range no = ChartColours::noRange(int(values.at(1)));
    QVERIFY(chart.colours.at(0) >= yes.low && chart.colours.at(0) <= yes.high);
    QVERIFY(chart.colours.at(1) >= no.low && chart.colours.at(1) <= no.high);
    QVERIFY(m_prompts.shown.isEmpty());
}

// The opening chart serves as the reference: after each failed query the names and values must be
// the same as before, with exactly one error message.
void RatioChartWindowTest::failedQueryKeepsTheChart()
{
    // A store of its own, because the test drops the table that the other tests still need in
    // m_store.
    TestDatabase store;
    store.insert(
        { QStringLiteral("2016-03-03"), {}, {}, QStringLiteral("陈静"), {}, {}, QStringLiteral("是"), {}, {} });
    RatioChartWindow window(store.records(), m_prompts);
    const Shown before = shown(window);
    QCOMPARE(before.values, months({ { 3, 1 } }));

    QVERIFY(store.dropTable());
    for (const char *button : { "按钮1", "按钮2" }) {
        click(window, button);
        QCOMPARE(m_prompts.shown.size(), 1);
        QCOMPARE(m_prompts.shown.at(0).text, QStringLiteral("记录集没打开！"));
        QCOMPARE(m_prompts.shown.at(0).title, QStringLiteral("提示"));
        QCOMPARE(m_prompts.shown.at(0).icon, Prompts::Icon::Error);
        QCOMPARE(shown(window).names, before.names);
        QCOMPARE(shown(window).values, before.values);
        // Cleared on each pass, so that the second button and the window opened afterwards are
        // again checked for a single message.
        m_prompts.shown.clear();
    }

    // Opened on a store that cannot answer, the window says so at once.
    RatioChartWindow broken(store.records(), m_prompts);
    QCOMPARE(m_prompts.texts(), QStringList { QStringLiteral("记录集没打开！") });
}

void RatioChartWindowTest::printsOnePage()
{
    add("2016-04-04", QStringLiteral("是"), QStringLiteral("是"));
    add("2016-07-04", QStringLiteral("否"), QStringLiteral("是"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // Takes the place of the print dialog and hands over a printer that writes a PDF into the
    // temporary directory, which is removed with everything in it when the test ends.
    RatioChartWindow::setPrinterSource([&](QWidget *) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    RatioChartWindow window(m_store.records(), m_prompts);
    click(window, "按钮14");

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Latin-1 turns every byte into one character, so binary parts of the file do no harm. The
    // [^s] leaves out "/Type /Pages", the node that lists the pages, so only single pages are
    // counted.
    QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
    QVERIFY(m_prompts.shown.isEmpty());

    // The user cancels the print dialog: nothing is printed and nothing is said.
    file.close();
    // The first PDF has to go, or the check below would find it and not tell whether the second
    // click printed.
    QFile::remove(pdf);
    // A null printer stands for a cancelled dialog.
    RatioChartWindow::setPrinterSource([](QWidget *) { return std::unique_ptr<QPrinter>(); });
    click(window, "按钮14");
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(m_prompts.shown.isEmpty());
}

// One resolution below and one above 100 dots per inch, where a hundredth of an inch would be
// exactly one pixel.
void RatioChartWindowTest::printedSquare_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("coarse") << 50;
    QTest::newRow("fine") << 150;
}

// Paints the page into an image and finds the printed part by its pixels. At 150 dpi the scale is
// 1.5, so the square starts at (45, 45) and is 1125 pixels wide and high; at 50 dpi it starts at
// (15, 15) and measures 375.
void RatioChartWindowTest::printedSquare()
{
    QFETCH(int, dpi);

    add("2016-04-04", QStringLiteral("是"), QStringLiteral("是"));
    add("2016-07-04", QStringLiteral("否"), QStringLiteral("是"));
    RatioChartWindow window(m_store.records(), m_prompts);

    // An A4 page at the given resolution: the chart fills the square (30, 30, 750, 750) in hundredths
    // of an inch, the same place on paper at every resolution.
    const double scale = dpi / 100.0;
    QImage page(qRound(827 * scale), qRound(1169 * scale), QImage::Format_RGB32);
    // An image keeps its resolution in dots per metre, and an inch is 0.0254 m: 150 dpi becomes
    // 5906. The resolution is set before painting, so that paintPage() can read it from the page.
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    page.fill(Qt::white);
    window.paintPage(page);

    // Grows to the smallest rectangle around all pixels that are not white; uniting a null
    // rectangle with the first pixel gives that pixel.
    QRect drawn;
    QSet<QRgb> colours;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixel(x, y) != qRgb(255, 255, 255)) {
                drawn |= QRect(x, y, 1, 1);
                colours << page.pixel(x, y);
            }
        }
    }
    const QRect square(qRound(30 * scale), qRound(30 * scale), qRound(750 * scale), qRound(750 * scale));
    // One pixel of slack on each side allows for rounding and smoothed edges.
    QVERIFY2(square.adjusted(-1, -1, 1, 1).contains(drawn),
        qPrintable(QStringLiteral("%1 %2 %3 %4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // Being inside the square is not enough, since an empty or tiny drawing would be too; it must
    // span more than half of it each way.
    QVERIFY(drawn.width() > square.width() / 2 && drawn.height() > square.height() / 2);
    // The two slices of the shown chart are on the page.
    for (QPieSlice *slice : window.series()->slices()) {
        // A slice of 0 covers no area, so its colour cannot be expected on the page; the ten empty
        // months are passed over.
        if (slice->value() > 0)
            QVERIFY(colours.contains(slice->color().rgb()));
    }
}

// While a count waits for the database (here another thread holds it for 300 ms), the window
// keeps handling its events: the count runs on a worker, and the chart shows its result afterwards.
void RatioChartWindowTest::countingKeepsTheWindowPainting()
{
    add("2016-03-03", QStringLiteral("是"), QStringLiteral("否"));
    RatioChartWindow window(m_store.records(), m_prompts);
    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框1"));
    year->lineEdit()->setText(QStringLiteral("2016"));

    // Tells this thread that the other one has the database; atomic because both threads use it.
    std::atomic<bool> held { false };
    std::thread holder([&] { m_store.hold(300, held); });
    // Without this wait the click could finish counting before the database is held, and the test
    // would prove nothing.
    while (!held)
        std::this_thread::yield();
    // A tick every 20 ms over a hold of 300 ms gives about 15 at best; asking for 3 leaves room
    // for a loaded machine.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    // Between start() and stop() the test itself handles no events, so the timer can tick only if
    // the window does so while it waits for the count.
    click(window, "按钮1");
    timer.stop();
    // Needed before the test ends: the thread uses held, a local variable, and destroying a
    // std::thread that is not joined ends the program.
    holder.join();
    QVERIFY2(ticks >= 3, qPrintable(QStringLiteral("%1 timer events while counting").arg(ticks)));
    QCOMPARE(shown(window).values, months({ { 3, 1 } }));
}

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(RatioChartWindowTest)
#include "RatioChartWindowTest.moc"
