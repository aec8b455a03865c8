#include "Database.h"
#include "MainWindow.h"
#include "RunDirectory.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // These names make the user's own data folder of an installed copy: ~/.local/share/Yuanfan/recruitment
    // on Linux, %LOCALAPPDATA%\Yuanfan\recruitment on Windows.
    QCoreApplication::setOrganizationName(QStringLiteral("Yuanfan"));
    QCoreApplication::setApplicationName(QStringLiteral("recruitment"));
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("recruitment"));
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/recruitment.svg")));
    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        font.family() });
    font.setPixelSize(12);
    QApplication::setFont(font);

    // The data lives beside the program file, or in the user's own data folder where the program's
    // folder cannot be written.
    const QString runDirectory = RunDirectory::forProgramFolder(QCoreApplication::applicationDirPath());
    Database db;
    WidgetPrompts prompts;
    MainWindow window(runDirectory, db, prompts);
    if (!window.start())
        return 0;
    window.show();
    return app.exec();
}
