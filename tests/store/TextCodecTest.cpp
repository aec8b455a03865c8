#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace {
bool isValidUtf8(const char *data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(data, size));
    return !utf8.hasError();
}
}

namespace {
// Common surnames and common characters of given names, for names stored by an older program.
const char16_t surnames[]
    = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏"
      u"魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵"
      u"万钱严覃武戴莫孔向汤";
const char16_t givenNames[]
    = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红娥玲芬燕彬鹏辉建国文斌宇浩凯健俊帆"
      u"帅旭宁龙林欣佳怡雪琳晨晶婷倩颖琪瑶萱涵梓轩博睿子一诺思雨嘉然语晓海波丹东峰飞兰春梅云鑫立志"
      u"成新亮瑞慧宏婉莉蕾月昊";

struct NameCount {
    int names = 0;
    int validUtf8 = 0; // GBK bytes that are valid UTF-8 as well: only plausibility tells them apart
    int misread = 0;
    QStringList examples;
};

// Every name of one surname and length characters of given names, stored as GBK and read back.
NameCount readGbkNames(int length, TextCodec::StoredFile file)
{
    const QString family = QString::fromUtf16(surnames);
    const QString given = QString::fromUtf16(givenNames);
    std::vector<QByteArray> givenGbk;
    for (QChar c : given)
        givenGbk.push_back(TextCodec::toGbk(QString(c)));
    NameCount count;
    for (QChar s : family) {
        const QByteArray surnameGbk = TextCodec::toGbk(QString(s));
        const auto check = [&](const QByteArray &gbk) {
            ++count.names;
            if (isValidUtf8(gbk.constData(), gbk.size()))
                ++count.validUtf8;
            const QString read = TextCodec::fromStored(gbk.constData(), gbk.size(), file);
            if (read != TextCodec::fromGbk(gbk)) {
                ++count.misread;
                if (count.examples.size() < 10)
                    count.examples << TextCodec::fromGbk(gbk) + QStringLiteral(" → ") + read;
            }
        };
        for (const QByteArray &g1 : givenGbk) {
            if (length == 1) {
                check(surnameGbk + g1);
                continue;
            }
            for (const QByteArray &g2 : givenGbk)
                check(surnameGbk + g1 + g2);
        }
    }
    return count;
}
}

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
        QTest::newRow("accented Latin") << utf8(u"Müller GmbH");
        QTest::newRow("Cyrillic") << utf8(u"Ольга");
        QTest::newRow("GBK of 郑伟, valid UTF-8 by accident") << QByteArray("\xD6\xA3\xCE\xB0");
    }

    void storedBytesBecomeTheirGb18030()
    {
        QFETCH(QByteArray, stored);
        for (const auto file : { TextCodec::StoredFile::MayHoldGbk, TextCodec::StoredFile::Utf8Only }) {
            const bool gbk = TextCodec::isStoredGbk(stored.constData(), stored.size(), file);
            QByteArray expected;
            if (gbk) {
                expected = stored;
            } else {
                QStringEncoder encoder("GB18030");
                expected = encoder.encode(QString::fromUtf8(stored));
            }
            QByteArray written(stored.size() * 2 + 8, '\0');
            TextCodec::StoredCount count;
            char *end
                = TextCodec::writeStoredAsGb18030(stored.constData(), stored.size(), written.data(), file, &count);
            written.truncate(end - written.constData());
            QCOMPARE(written.toHex(' '), expected.toHex(' '));
            // The count tells GBK for certain (not UTF-8) from GBK by plausibility.
            const bool utf8 = isValidUtf8(stored.constData(), stored.size());
            QCOMPARE(count.notUtf8, gbk && !utf8 ? 1 : 0);
            QCOMPARE(count.readAsGbk, gbk && utf8 ? 1 : 0);
        }
    }

    // What this program stores (UTF-8) reads back as stored, also in a file that holds values of an
    // older program (GBK), where valid UTF-8 is read by plausibility. Most of these bytes are valid
    // GBK as well: Müller GmbH is M眉ller GmbH in GBK.
    void ourTextReadsBackAsStored_data()
    {
        QTest::addColumn<QString>("text");
        const char16_t *const texts[] = { u"Müller GmbH", u"Zoë", u"José", u"François", u"Ångström", u"Søren",
            u"Łukasz", u"Dvořák", u"Renée", u"Zoë Saldaña", u"Björk", u"Gómez", u"Peña", u"Žižek", u"Şahin",
            u"Nguyễn Văn An", u"Trương", u"Đặng", u"Ørsted", u"Crème brûlée", u"naïve café", u"Citroën", u"L'Oréal",
            u"Nestlé", u"Škoda", u"über", u"Ça va", u"à la carte", u"Ñandú", u"Ítalo", u"Ögün", u"Çelik", u"İstanbul",
            u"Straße", u"Jürgen Schäfer", u"Müller & Söhne KG", u"Société Générale", u"Hôtel Ritz", u"Señor Díaz",
            u"Mañana S.A.", u"Éric", u"Chloé", u"Noël", u"Anaïs", u"Ève", u"Lætitia", u"Bjørn", u"Åsa", u"Łódź",
            u"Kraków", u"Wałęsa", u"Gdańsk", u"Čapek", u"Šťastný", u"Jiří", u"Tomáš", u"Erdoğan", u"Ştefan", u"Țară",
            u"Árpád", u"Győr", u"Þór", u"Guðrún", u"Sigurðsson", u"DÜSSELDORF", u"MÜLLER", u"SØREN", u"Ü-Bahn",
            u"Zhāng Sān", u"Lǚ Bù", u"Ольга", u"Иван Петров", u"ООО «Ромашка»", u"«Ольга»", u"Москва", u"Дмитрий",
            u"Наталья", u"ёж", u"кино", u"Сеня", u"ПАО Сбербанк", u"Київ", u"Ґанна", u"Қазақстан", u"Σοφία", u"Αθήνα",
            u"Γιώργος Παπαδόπουλος", u"και", u"Ελλάδα", u"ΑΒΓ", u"αβγ", u"Νίκος", u"Ζωή", u"さくら", u"カタカナ",
            u"ｶﾀｶﾅ", u"すずき はなこ", u"東京", u"ＡＢＣ１２３", u"（株）", u"ｔｅｌ：１３８", u"😀", u"👍🏻",
            u"❤️", u"🎉 Party", u"שלום", u"محمد", u"김민수", u"25°C", u"±5", u"© 2015", u"¥5000", u"£100", u"5µm",
            u"§3", u"2×3", u"10÷2", u"Café «Paris»", u"Nº 5", u"¿Qué?", u"¡Hola!", u"Mr. O’Neil", u"№12", u"€100",
            u"x²", u"H₂O", u"Nguye\u0302\u0303n", u"Jose\u0301", u"👨\u200D👩\u200D👧" };
        for (const char16_t *t : texts)
            QTest::newRow(QString::fromUtf16(t).toUtf8().constData()) << QString::fromUtf16(t);
    }

    void ourTextReadsBackAsStored()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(TextCodec::fromStored(utf8.constData(), utf8.size(), TextCodec::StoredFile::MayHoldGbk), text);
        QCOMPARE(TextCodec::fromStored(utf8.constData(), utf8.size(), TextCodec::StoredFile::Utf8Only), text);
    }

    // Names an older program stored as GBK read as their Chinese text: every two- and three-character
    // name of common surnames and given-name characters. Some hundreds of them are valid UTF-8 too
    // (郑伟 reads as a Hebrew accent and ΰ), and plausibility must see through them. A file holding
    // such names holds many more that are not UTF-8 at all, so knowing the file changes nothing here.
    void gbkNamesReadAsChinese_data()
    {
        QTest::addColumn<int>("givenLength");
        QTest::newRow("two characters") << 1;
        QTest::newRow("three characters") << 2;
    }

    void gbkNamesReadAsChinese()
    {
        QFETCH(int, givenLength);
        const NameCount count = readGbkNames(givenLength, TextCodec::StoredFile::MayHoldGbk);
        qInfo("%d names, %d of them valid UTF-8, %d read wrongly", count.names, count.validUtf8, count.misread);
        QVERIFY2(count.misread == 0, qPrintable(count.examples.join(QStringLiteral(", "))));
        QVERIFY(count.validUtf8 > 0);
    }

    // Where the file is known to hold UTF-8 alone, every valid UTF-8 value is UTF-8, what plausibility
    // would take for GBK included; elsewhere such values read by plausibility.
    void storedFileDecidesValidUtf8_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("mayHoldGbk");
        QTest::addColumn<QString>("utf8Only");
        QTest::newRow("郑十") << QByteArray("\xD6\xA3\xCA\xAE") << QStringLiteral("郑十")
                              << QString::fromUtf16(u"\u05A3\u02AE");
        QTest::newRow("one accented letter: 茅 or é")
            << QByteArray("\xC3\xA9") << QStringLiteral("茅") << QStringLiteral("é");
        QTest::newRow("one symbol: 梅 or ÷") << QByteArray("\xC3\xB7") << QStringLiteral("梅") << QStringLiteral("÷");
        QTest::newRow("not UTF-8: 张三") << QByteArray("\xD5\xC5\xC8\xFD") << QStringLiteral("张三")
                                         << QStringLiteral("张三");
        QTest::newRow("Zoë") << QByteArray("Zo\xC3\xAB") << QStringLiteral("Zoë") << QStringLiteral("Zoë");
    }

    void storedFileDecidesValidUtf8()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, mayHoldGbk);
        QFETCH(QString, utf8Only);
        QCOMPARE(
            TextCodec::fromStored(stored.constData(), stored.size(), TextCodec::StoredFile::MayHoldGbk), mayHoldGbk);
        QCOMPARE(TextCodec::fromStored(stored.constData(), stored.size(), TextCodec::StoredFile::Utf8Only), utf8Only);
    }
};

QTEST_GUILESS_MAIN(TextCodecTest)
#include "TextCodecTest.moc"
