#include "TextCodec.h"

#include <QStringEncoder>
#include <QtTest>

// The list holds every stored value as GB18030 bytes, converted in one pass over the stored bytes.
// Whatever the bytes, the pass must give what the codec gives for the text the value is read as:
// UTF-8 read as text, a value that the text rule takes for GBK kept as its own bytes.
class TextCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedBytesBecomeTheirGb18030_data()
    {
        QTest::addColumn<QByteArray>("stored");
        const auto utf8 = [](const char16_t *text) { return QString::fromUtf16(text).toUtf8(); };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("13800138000 abc");
        QTest::newRow("chinese") << utf8(u"张三 远帆分公司");
        QTest::newRow("full-width punctuation") << utf8(u"薪资不合适，另有打算（待定）");
        QTest::newRow("latin and greek") << utf8(u"café αβγ");
        QTest::newRow("outside GBK, four bytes") << utf8(u"张三😀");
        QTest::newRow("euro sign") << utf8(u"€100");
        QTest::newRow("GBK of 郑十, valid UTF-8 by accident") << QByteArray("\xD6\xA3\xCA\xAE");
        QTest::newRow("GBK of 张三") << QByteArray("\xD5\xC5\xC8\xFD");
        QTest::newRow("overlong three-byte form") << QByteArray("a\xE0\x80\x80z");
        QTest::newRow("UTF-8 of a surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("cut after two of three bytes") << utf8(u"张三").left(5);
        QTest::newRow("lone continuation byte") << QByteArray("\x80\x41");
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3);
    }

    void storedBytesBecomeTheirGb18030()
    {
        QFETCH(QByteArray, stored);
        QByteArray expected;
        if (TextCodec::isStoredGbk(stored.constData(), stored.size())) {
            expected = stored;
        } else {
            QStringEncoder encoder("GB18030");
            expected = encoder.encode(QString::fromUtf8(stored));
        }
        QByteArray written(stored.size() * 2 + 8, '\0');
        char *end = TextCodec::writeStoredAsGb18030(stored.constData(), stored.size(), written.data());
        written.truncate(end - written.constData());
        QCOMPARE(written.toHex(' '), expected.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TextCodecTest)
#include "TextCodecTest.moc"
