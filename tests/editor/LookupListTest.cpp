/*
 * Checks how a stored lookup list becomes the items and the text of an editable combo box.
 * LookupList::listText fetches the list's text through the session, and fillComboFromText splits
 * it into names and places the preferred value according to the editor mode. The first table
 * covers the splitting, the second the preferred value in both modes, and the last a folder in the
 * file's place and very large lists. The later tests also read the stored list back, since filling
 * a box must leave it as it was.
 */
#include "LookupList.h"
#include "EditorFixture.h"

#include <QComboBox>
#include <QStringEncoder>

class LookupListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsNamesBetweenLineEnds_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("items");

        // CR LF is what ends a name. An empty piece between two line ends is dropped, so this
        // gives two items, not three.
        QTest::newRow("blank line, trailing CR LF") << true << QByteArray("A\r\n\r\nB\r\n") << QStringList { "A", "B" };
        QTest::newRow("no line end after the last") << true << QByteArray("A\r\nB") << QStringList { "A", "B" };
        QTest::newRow("LF only is one name") << true << QByteArray("A\nB\n") << QStringList { "A\nB\n" };
        QTest::newRow("lone CR belongs to the name") << true << QByteArray("A\rB\r\n") << QStringList { "A\rB" };
        // Names are not trimmed, and a line of two spaces still counts as a name.
        QTest::newRow("spaces kept") << true << QByteArray("  \r\n A \r\n") << QStringList { "  ", " A " };
        QTest::newRow("duplicates kept, order kept")
            << true << QByteArray("B\r\nA\r\nB\r\n") << QStringList { "B", "A", "B" };
        QTest::newRow("GBK bytes") << true << QByteArray("\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4")
                                   << QStringList { QStringLiteral("张三"), QStringLiteral("李四") };
        QTest::newRow("only line ends") << true << QByteArray("\r\n\r\n") << QStringList {};
        QTest::newRow("empty file") << true << QByteArray() << QStringList {};
        // Nothing is written for this row, and the result is the same as for an empty file.
        QTest::newRow("missing file") << false << QByteArray() << QStringList {};
    }

    void readsNamesBetweenLineEnds()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, items);

        EditorFixture f;
        if (exists)
            f.writeLookupFile(QStringLiteral("主体"), bytes);
        QComboBox combo;
        combo.setEditable(true);
        // Left over from an earlier fill; it must be gone afterwards, even when the list is empty
        // or missing.
        combo.addItem(QStringLiteral("stale"));
        LookupList::fillComboFromText(
            &combo, LookupList::listText(f.session, QStringLiteral("主体")), EditorMode::New, QString());

        // The fetched items variable hides the fixture header's items() function, so the texts are
        // gathered by hand.
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i)
            shown << combo.itemText(i);
        QCOMPARE(shown, items);
        // No preferred value: the box shows nothing, not the first name.
        QCOMPARE(combo.currentText(), QString());
    }

    void fillPutsThePreferredValueInTheBox_data()
    {
        // An empty value in this column means that no list is written at all.
        QTest::addColumn<EditorMode>("mode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("index");

        const EditorMode modify = EditorMode::Modify;
        const EditorMode add = EditorMode::New;
        const QByteArray ab("A\r\nB\r\n");
        // Modify mode keeps the record's value selectable: X is put before A and B and selected,
        // which gives index 0.
        QTest::newRow("modify: missing value goes on top") << modify << ab << "X" << QStringList { "X", "A", "B" } << 0;
        QTest::newRow("modify: listed value is selected") << modify << ab << "B" << QStringList { "A", "B" } << 1;
        QTest::newRow("modify: last name without line end")
            << modify << QByteArray("A\r\nB") << "B" << QStringList { "A", "B" } << 1;
        // 张三 occurs within 小张三, which is enough to keep it from being added on top, but selecting
        // takes a whole name. The index is therefore -1 and the value stands in the box as plain
        // text.
        QTest::newRow("modify: found inside a longer name")
            << modify << QByteArray("\xD0\xA1\xD5\xC5\xC8\xFD\r\n") << QStringLiteral("张三")
            << QStringList { QStringLiteral("小张三") } << -1;
        QTest::newRow("modify: missing file") << modify << QByteArray() << "X" << QStringList { "X" } << 0;
        QTest::newRow("modify: empty value adds nothing") << modify << ab << "" << QStringList { "A", "B" } << -1;
        QTest::newRow("new: listed value") << add << ab << "B" << QStringList { "A", "B" } << 1;
        // New mode leaves the items as the list has them; the value is shown as text with no item
        // selected.
        QTest::newRow("new: value not listed is only shown") << add << ab << "X" << QStringList { "A", "B" } << -1;
    }

    void fillPutsThePreferredValueInTheBox()
    {
        QFETCH(EditorMode, mode);
        QFETCH(QByteArray, file);
        QFETCH(QString, preferred);
        QFETCH(QStringList, items);
        QFETCH(int, index);

        EditorFixture f;
        if (!file.isEmpty())
            f.writeLookupFile(QStringLiteral("面试人"), file);
        QComboBox combo;
        combo.setEditable(true);
        LookupList::fillComboFromText(
            &combo, LookupList::listText(f.session, QStringLiteral("面试人")), mode, preferred);

        QStringList shown;
        for (int i = 0; i < combo.count(); ++i)
            shown << combo.itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(combo.currentIndex(), index);
        // Holds for each row of the table, whether the value is an item, loose text or empty.
        QCOMPARE(combo.currentText(), preferred);
        // Filling must not write: a list has the same bytes afterwards, and a missing one is not
        // created.
        QCOMPARE(f.lookupBytes(QStringLiteral("面试人")), file.isEmpty() ? QByteArray("<missing>") : file);
    }

    // A folder in the file's place reads as an empty list; a file of tens of megabytes gives
    // every one of its names. Neither file is changed.
    void unreadableOrHugeFiles_data()
    {
        QTest::addColumn<EditorMode>("mode");
        QTest::addColumn<bool>("huge");
        QTest::addColumn<int>("count");
        QTest::newRow("folder, new") << EditorMode::New << false << 0;
        // The one item is the preferred name, which Modify mode adds to the otherwise empty list.
        QTest::newRow("folder, modify") << EditorMode::Modify << false << 1;
        QTest::newRow("huge, new") << EditorMode::New << true << hugeNames();
        QTest::newRow("huge, modify") << EditorMode::Modify << true << hugeNames() + 1;
    }

    void unreadableOrHugeFiles()
    {
        QFETCH(EditorMode, mode);
        QFETCH(bool, huge);
        QFETCH(int, count);
        // Just the folder rows are left out on a server; the huge lists are tested there too.
        if (!huge)
            SKIP_ON_SERVER("a folder in the place of the list's file is a fault of the files beside the log");
        EditorFixture f;
        const QString path = f.lookupFile(QStringLiteral("面试人"));
        QByteArray bytes;
        if (huge) {
            QStringEncoder gbk("GB18030");
            // Seven padded digits make all lines equally long: 6 bytes for the three characters, 7
            // digits and CR LF give 15 bytes.
            for (int i = 0; i < hugeNames(); ++i)
                bytes += gbk.encode(QStringLiteral("面试人%1\r\n").arg(i, 7, 10, QLatin1Char('0')));
            // Guards the test's own premise: 2,500,000 names must come to more than 30,000,000
            // bytes, and at 15 bytes each they make 37,500,000.
            QVERIFY(bytes.size() > hugeNames() * 12);
            f.writeLookupFile(QStringLiteral("面试人"), bytes);
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        QComboBox combo;
        combo.setEditable(true);
        LookupList::fillComboFromText(
            &combo, LookupList::listText(f.session, QStringLiteral("面试人")), mode, QStringLiteral("王经理"));
        QCOMPARE(combo.count(), count);
        QCOMPARE(combo.currentText(), QStringLiteral("王经理"));
        if (huge) {
            // The last item is the list's last name in both modes. With 2,500,000 names, New has
            // it at index 2,499,999; Modify has one item more on top, so it moves to 2,500,000 but
            // is still the name numbered 2499999.
            QCOMPARE(
                combo.itemText(count - 1), QStringLiteral("面试人%1").arg(hugeNames() - 1, 7, 10, QLatin1Char('0')));
            QCOMPARE(f.lookupBytes(QStringLiteral("面试人")), bytes);
        } else {
            // The folder must still be there, neither removed nor replaced by a file.
            QVERIFY(QFileInfo(path).isDir());
        }
    }

private:
    // A file of 30 MB; on a server, where the list goes there and back whole, a tenth of it, which
    // shows the same and takes seconds, not a minute.
    static int hugeNames() { return TestDatabase::onServer() ? 250000 : 2500000; }
};

// The fixture and the combo boxes need the QApplication that this macro creates before the tests
// run.
QTEST_MAIN(LookupListTest)
#include "LookupListTest.moc"
