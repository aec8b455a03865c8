#include "ProgramFile.h"

#include <QtTest>

// ProgramFile against the application object's own answers, which it gives before there is one.
// CTest starts the test with arguments that a command line of the Windows edition carries: spaces
// and Chinese, which arrive whole only when read as Unicode.
class ProgramFileTest : public QObject {
    Q_OBJECT
public:
    ProgramFileTest(const QStringList &arguments, const QString &folder)
        : m_arguments(arguments)
        , m_folder(folder)
    {
    }

private slots:
    void argumentsAsTheApplicationGivesThem()
    {
        QCOMPARE(m_arguments, QCoreApplication::arguments());
        QCOMPARE(m_arguments.mid(1),
            QStringList({ QStringLiteral("--upload"), QStringLiteral("招聘 记录.qzpt"),
                QStringLiteral("--server=host=db dbname=招聘") }));
    }

    void folderAsTheApplicationGivesIt()
    {
        QCOMPARE(m_folder, QCoreApplication::applicationDirPath());
        QVERIFY(QFileInfo(m_folder).isAbsolute());
    }

private:
    QStringList m_arguments;
    QString m_folder;
};

int main(int argc, char *argv[])
{
    const QStringList arguments = ProgramFile::arguments(argc, argv);
    const QString folder = ProgramFile::folder(argc, argv);
    QCoreApplication app(argc, argv);
    ProgramFileTest test(arguments, folder);
    // The arguments are the test's material, not options of Qt Test.
    return QTest::qExec(&test, QStringList { arguments.value(0) });
}

#include "ProgramFileTest.moc"
