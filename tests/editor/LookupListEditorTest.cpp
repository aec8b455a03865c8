/*
 * Drives LookupListEditor through a whole round: a list is stored as GBK bytes, shown in the
 * window, edited, saved by a click and read back as bytes. Besides the stored bytes, the tests
 * compare the messages and the combo box that the editor refills after saving. The first test
 * reaches the window through the record editor's button, while the others construct it directly,
 * with a combo box of their own or none. The remaining cases are a write that fails, a very large
 * list and the window's geometry.
 */
#include "LookupListEditor.h"
#include "EditorFixture.h"
#include "LayoutCheck.h"
#include "RecordEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QToolButton>

class LookupListEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file is shown and written back as typed; the record editor's box is refilled and shows
    // the snapshot's name again, not the one chosen before.
    void savesTheTextAsTypedAndRefillsTheCombo()
    {
        EditorFixture f;
        // The list has a name with spaces around it and a blank line, both of which must survive
        // in the text, while the line ends change from CRLF to a plain newline in the box.
        f.writeLookupFile(QStringLiteral("邀约者"), QByteArray("A\r\n B \r\n\r\nC"));
        Record lastOpened;
        lastOpened.inviter = QStringLiteral("小李");
        RecordEditor recordEditor(f.session, EditorMode::New, lastOpened);
        recordEditor.show();
        auto *combo = control<QComboBox>(&recordEditor, "组合框2");
        combo->setEditText(QStringLiteral("C"));

        // The click returns only after the list editor has closed, so the second function runs
        // while the first is still waiting. A failing check in it leaves just that function; the
        // failure is recorded and the test goes on.
        const bool opened = whileModal<LookupListEditor>(
            [&] { QTest::mouseClick(control<QToolButton>(&recordEditor, "超级按钮2"), Qt::LeftButton); },
            [&](LookupListEditor *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("邀约者管理"));
                QCOMPARE(control<QLabel>(editor, "透明标签1")->text(), QStringLiteral("一行一个邀约者："));
                auto *text = control<QPlainTextEdit>(editor, "编辑框1");
                QCOMPARE(text->toPlainText(), QStringLiteral("A\n B \n\nC"));
                text->setPlainText(QStringLiteral("A\n B \n\n小李 "));
                QTest::mouseClick(control<QPushButton>(editor, "按钮1"), Qt::LeftButton);
                QVERIFY(!editor->isVisible());
            });
        QVERIFY(opened);
        QCOMPARE(f.messages(), QStringList { QStringLiteral("墨川提醒您：|保存邀约者成功！|none") });
        // The box's newlines become CRLF again, the space after 小李 stays, and no line end is added
        // after the last line.
        QCOMPARE(f.lookupBytes(QStringLiteral("邀约者")), QByteArray("A\r\n B \r\n\r\n\xD0\xA1\xC0\xEE "));
        // Four lines give three entries: the blank one is left out, the spaces of the others are
        // kept.
        QCOMPARE(items(combo), (QStringList { "A", " B ", QStringLiteral("小李 ") }));
        // Comes from the snapshot, without the trailing space that the entry in the list has.
        QCOMPARE(combo->currentText(), QStringLiteral("小李"));
    }

    void emptyListInModifyModeLeavesTheRecordsName()
    {
        EditorFixture f;
        f.writeLookupFile(QStringLiteral("面试人"), QByteArray("A\r\nB\r\n"));
        QComboBox combo;
        combo.setEditable(true);
        LookupListEditor editor(
            f.session, QStringLiteral("面试人"), &combo, EditorMode::Modify, QStringLiteral("王经理"));
        editor.show();
        control<QPlainTextEdit>(&editor, "编辑框1")->clear();
        QTest::mouseClick(control<QPushButton>(&editor, "按钮1"), Qt::LeftButton);

        // The list is stored with no bytes, which differs from a missing one: lookupBytes() would
        // return "<missing>" for that.
        QCOMPARE(f.lookupBytes(QStringLiteral("面试人")), QByteArray());
        // The combo box still offers one entry, because modify mode adds the record's own name to
        // an empty list as well.
        QCOMPARE(items(&combo), QStringList { QStringLiteral("王经理") });
        QCOMPARE(combo.currentText(), QStringLiteral("王经理"));
    }

    void failedWriteKeepsTheWindowOpen()
    {
        SKIP_ON_SERVER("a folder in the place of the list's file is a fault of the files beside the log");
        EditorFixture f;
        // A folder in the file's place cannot be replaced by a file.
        QVERIFY(QDir().mkpath(f.lookupFile(QStringLiteral("主体"))));
        QComboBox combo;
        combo.setEditable(true);
        // An entry that the list does not have, so that a refill after the failed save would be
        // noticed.
        combo.addItem(QStringLiteral("旧"));
        LookupListEditor editor(f.session, QStringLiteral("主体"), &combo);
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("主体管理"));
        QCOMPARE(control<QPlainTextEdit>(&editor, "编辑框1")->toPlainText(), QString());
        control<QPlainTextEdit>(&editor, "编辑框1")->setPlainText(QStringLiteral("甲"));
        QTest::mouseClick(control<QPushButton>(&editor, "按钮1"), Qt::LeftButton);

        // A single message: opening the unreadable list showed an empty box and reported nothing.
        QCOMPARE(f.messages(),
            QStringList { QStringLiteral("提示|无法保存文件：")
                + QDir::toNativeSeparators(f.lookupFile(QStringLiteral("主体"))) + QStringLiteral("|error") });
        QVERIFY(editor.isVisible());
        QCOMPARE(control<QPlainTextEdit>(&editor, "编辑框1")->toPlainText(), QStringLiteral("甲"));
        QCOMPARE(items(&combo), QStringList { QStringLiteral("旧") });
    }

    // A list of tens of megabytes is shown whole and written back byte for byte.
    void hugeListIsShownAndSavedWhole()
    {
        EditorFixture f;
        QByteArray bytes;
        QStringEncoder gbk("GB18030");
        // On a server, where the list goes there and back whole, a tenth of it shows the same.
        const int size = (TestDatabase::onServer() ? 3 : 30) * 1000 * 1000;
        // The running number makes the lines differ. Each ends in CRLF, and the last one may carry
        // the text slightly past the size.
        for (int i = 0; bytes.size() < size; ++i)
            bytes += gbk.encode(QStringLiteral("邀约者%1\r\n").arg(i));
        f.writeLookupFile(QStringLiteral("邀约者"), bytes);
        QComboBox combo;
        combo.setEditable(true);
        LookupListEditor editor(f.session, QStringLiteral("邀约者"), &combo);
        editor.show();
        // The line end after the last entry opens one more, empty block: two entries would show as
        // three blocks. The combo box below counts only the entries.
        QCOMPARE(control<QPlainTextEdit>(&editor, "编辑框1")->blockCount(), int(bytes.count('\n')) + 1);
        QTest::mouseClick(control<QPushButton>(&editor, "按钮1"), Qt::LeftButton);
        QCOMPARE(f.messages(), QStringList { QStringLiteral("墨川提醒您：|保存邀约者成功！|none") });
        QCOMPARE(f.lookupBytes(QStringLiteral("邀约者")), bytes);
        QCOMPARE(combo.count(), int(bytes.count('\n')));
    }

    void windowFollowsItsDesign()
    {
        EditorFixture f;
        LookupListEditor editor(f.session, QStringLiteral("主体"));
        QCOMPARE(editor.objectName(), QStringLiteral("LookupListEditor"));
        editor.show();
        // The frame's size is only known once the window system has shown the window.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The design size is the outer size, frame and caption bar included.
        QCOMPARE(editor.frameGeometry().size(), QSize(286, 452));
        // Equal limits, both the current size, mean that the window cannot be resized.
        QCOMPARE(editor.minimumSize(), editor.maximumSize());
        QCOMPARE(editor.minimumSize(), editor.size());
        QCOMPARE(control<QWidget>(&editor, "透明标签1")->geometry(), QRect(8, 8, 264, 16));
        // Child positions count from the inner area, so this width of 280 lies within the outer
        // 286.
        QCOMPARE(control<QWidget>(&editor, "编辑框1")->geometry(), QRect(0, 31, 280, 336));
        QCOMPARE(control<QPushButton>(&editor, "按钮1")->geometry(), QRect(152, 376, 96, 40));
        QVERIFY(control<QPushButton>(&editor, "按钮1")->isDefault());
        VERIFY_LAYOUT(&editor);
    }
};

QTEST_MAIN(LookupListEditorTest)
#include "LookupListEditorTest.moc"
