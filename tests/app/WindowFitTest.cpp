/*
 * Checks that windows open inside the free area of a screen, first as plain arithmetic and then
 * with real windows. The first test hands ScreenFit::place a size, a position and an area from its
 * data rows, so its results don't depend on the screen in use. The second builds a window through
 * a function held in the data row, over a fresh Windows, shows it and compares its frame with the
 * screen it landed on. That screen decides which checks run: a design that fits ends the test
 * early, and only a smaller area reaches the scrolling and layout checks.
 */
#include "AddedFields.h"
#include "EditorSession.h"
#include "HistoryWindow.h"
#include "LookupListEditor.h"
#include "MainWindow.h"
#include "RatioChartWindow.h"
#include "RecordEditor.h"
#include "RecordListController.h"
#include "ScreenFit.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The windows, over one log, as the program opens them.
struct Windows {
    // Declaration order matters: the list is built from the store and the prompts, and the session
    // from all three, so each must stand after what it uses. Destruction runs the other way round.
    TestDatabase store;
    ScriptedPrompts prompts;
    RecordListController list { store.records(), prompts };
    EditorSession session { store.records(), prompts, list, store.runDirectory() };
    QComboBox combo;
};

using Opening = std::function<std::unique_ptr<QWidget>(Windows &)>;

}

// Lets a test data column carry the function. It stands outside the unnamed namespace because the
// macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Opening)

// Every window opens within the screen's free area: at its design size where that fits, otherwise
// at the largest size that fits, with its frame on the screen and every control still reachable.
// The same test runs on a desktop's screen and on laptops' at 100, 125 and 150 % (CTest gives the
// screen and QT_SCALE_FACTOR).
class WindowFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesWithinTheFreeArea_data()
    {
        QTest::addColumn<QSize>("design");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1366, 728); // a taskbar of 40 below
        QTest::newRow("fits as designed")
            << QSize(1021, 700) << QPoint(50, 50) << QRect(0, 0, 1920, 1040) << QRect(50, 50, 1021, 700);
        // The bottom would be at 50 + 700 = 750, past 728, so the top moves up to 728 - 700 = 28
        // and the size stays.
        QTest::newRow("moved up to fit") << QSize(1021, 700) << QPoint(50, 50) << screen << QRect(50, 28, 1021, 700);
        QTest::newRow("taller than the area")
            << QSize(1021, 700) << QPoint(50, 50) << QRect(0, 0, 853, 440) << QRect(0, 0, 853, 440);
        // Each direction is settled by itself: the height is cut from 475 to 450 and the top
        // pushed down to 30, while the width of 337 is kept.
        QTest::newRow("taskbar at the top")
            << QSize(337, 475) << QPoint(0, 0) << QRect(0, 30, 853, 450) << QRect(0, 30, 337, 450);
        // The right edge would be at 900 + 626 = 1526, so the left edge moves back to 1366 - 626 =
        // 740.
        QTest::newRow("off the right edge") << QSize(626, 536) << QPoint(900, 10) << screen << QRect(740, 10, 626, 536);
        // Areas may start at negative coordinates: the left edge is held at -1280, not at 0, and
        // the height of 50 + 536 = 586 fits within 680.
        QTest::newRow("second screen on the left")
            << QSize(626, 536) << QPoint(-2000, 50) << QRect(-1280, 0, 1280, 680) << QRect(-1280, 50, 626, 536);
    }

    void placesWithinTheFreeArea()
    {
        QFETCH(QSize, design);
        QFETCH(QPoint, wanted);
        QFETCH(QRect, available);
        QTEST(ScreenFit::place(design, wanted, available), "placed");
    }

    void opensWithinTheScreen_data()
    {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QSize>("design");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("main window") << Opening([](Windows &w) -> std::unique_ptr<QWidget> {
            auto window = std::make_unique<MainWindow>(w.store.runDirectory(), w.store.records(), w.prompts);
            window->start();
            return window;
        }) << QSize(1021, 700) << false;
        QTest::newRow("record editor") << Opening([](Windows &w) -> std::unique_ptr<QWidget> {
            return std::make_unique<RecordEditor>(w.session, EditorMode::New, Record());
        }) << QSize(337, AddedFields::recordEditorHeight) << true;
        QTest::newRow("ratio chart window") << Opening([](Windows &w) -> std::unique_ptr<QWidget> {
            return std::make_unique<RatioChartWindow>(w.store.records(), w.prompts);
        }) << QSize(626, 536) << false;
        QTest::newRow("lookup-list editor") << Opening([](Windows &w) -> std::unique_ptr<QWidget> {
            return std::make_unique<LookupListEditor>(w.session, QStringLiteral("主体"), &w.combo);
        }) << QSize(286, 452) << true;
        QTest::newRow("history window") << Opening([](Windows &) -> std::unique_ptr<QWidget> {
            return std::make_unique<HistoryWindow>(std::vector<HistoryEntry>(), QStringLiteral("张三 13800000000"));
        }) << QSize(640, 420) << false;
    }

    // Builds the row's window and holds its frame, title bar and borders included, against the
    // free area of its own screen.
    void opensWithinTheScreen()
    {
        QFETCH(Opening, open);
        QFETCH(QSize, design);
        QFETCH(bool, fixed);
        // Declared before the window so that it outlives it: the windows are built on its store,
        // prompts, session and combo box.
        Windows w;
        std::unique_ptr<QWidget> window = open(w);
        window->show();
        // The window system adds the frame when it maps the window, so the frame geometry is read
        // only after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(available.contains(frame),
            qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(available.width())
                           .arg(available.height())));
        auto *scrolled = window->findChild<QScrollArea *>(QStringLiteral("scrolledControls"));
        // Both directions must fit for the design size to be due. On a free area of 853 by 440 a
        // design of 286 by 452 goes on to the checks below, for its height alone.
        if (design.width() <= available.width() && design.height() <= available.height()) {
            QCOMPARE(frame.size(), design);
            QVERIFY(!scrolled);
            return;
        }
        // The largest that fits: the whole free area in the direction that is cut.
        QCOMPARE(frame.height(), std::min(design.height(), available.height()));
        // In this branch a fixed window has its width compared only when the width is cut. The
        // resizable ones are held to an exact width further down.
        if (design.width() > available.width())
            QCOMPARE(frame.width(), available.width());
        if (fixed) {
            // The controls keep their designed places on a panel that scrolls.
            QVERIFY(scrolled);
            // The design size counts the frame, so the frame's share is taken off to get the
            // panel's size. The panel keeps that full size although the window around it is
            // smaller.
            QCOMPARE(scrolled->widget()->size(), design - (frame.size() - window->size()));
            // QRect's bottom is the last row inside the rectangle, so it must be strictly less
            // than the height for the scroll area to end within the window.
            QVERIFY(scrolled->geometry().bottom() < window->height());
        } else {
            QVERIFY(!scrolled);
            QCOMPARE(frame.width(), std::min(design.width(), available.width()));
        }
        if (auto *main = qobject_cast<MainWindow *>(window.get())) {
            // The layout rule at the size the window got: the list and the status bar within it.
            auto *table = main->findChild<QTableView *>(QStringLiteral("超级列表框1"));
            // The margins are fixed, so the table takes up the whole cut: a frame of 853 by 440
            // leaves it 834 by 292.
            QCOMPARE(table->size(), QSize(frame.width() - 19, frame.height() - 148));
            const QStatusBar *bar = main->statusBar();
            QVERIFY(bar->isVisible());
            // The bar's rectangle is relative to its parent, so it is mapped to screen coordinates
            // before it is compared with the free area.
            QVERIFY(available.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
        }
    }
};

QTEST_MAIN(WindowFitTest)
#include "WindowFitTest.moc"
