#include "ApplicationSetup.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

bool holdsChinese(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

} // namespace

// The dialogs that Qt draws for the program speak Chinese whatever the system's language is.
class ApplicationSetupTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
private Q_SLOTS:
    void initTestCase()
    {
        // Qt's own file dialog keeps its history in the user's configuration folder: the test's
        // dialog keeps it in the test's folder, and the real home stays as it was.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // As on a system set to English: nothing but the program's own set-up brings the Chinese.
        QLocale::setDefault(QLocale::c());
        ApplicationSetup::apply();
    }

    void qtTextsAreChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::newRow("file dialog: folder") << "QFileDialog"
                                             << "Look in:";
        QTest::newRow("file dialog: overwrite") << "QFileDialog"
                                                << "%1 already exists.\nDo you want to replace it?";
        QTest::newRow("button: save") << "QPlatformTheme"
                                      << "Save";
        QTest::newRow("button: cancel") << "QPlatformTheme"
                                        << "Cancel";
        QTest::newRow("button: yes") << "QPlatformTheme"
                                     << "&Yes";
        QTest::newRow("print dialog") << "QPrintDialog"
                                      << "Print";
    }

    void qtTextsAreChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        const QString text = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
        QVERIFY2(holdsChinese(text), qPrintable(text));
    }

    void dialogsShowIt()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("覆盖？"),
            QMessageBox::Yes | QMessageBox::No);
        for (QAbstractButton *button : box.buttons())
            QVERIFY2(holdsChinese(button->text()), qPrintable(button->text()));

        QFileDialog dialog(nullptr, QStringLiteral("选择导出的文件名"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            texts << label->text();
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            texts << button->text();
        texts.removeAll(QString());
        QVERIFY(!texts.isEmpty());
        for (const QString &text : std::as_const(texts))
            QVERIFY2(holdsChinese(text), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // The calendars of the date boxes name months and weekdays in Chinese.
    void localeIsChinese() { QCOMPARE(QLocale().language(), QLocale::Chinese); }
};

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
