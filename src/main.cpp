#include "Database.h"
#include "MainWindow.h"
#include "WidgetPrompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        font.family() });
    font.setPixelSize(12);
    QApplication::setFont(font);

    // The data lives beside the program file.
    const QString runDirectory = QCoreApplication::applicationDirPath();
    Database db;
    WidgetPrompts prompts;
    MainWindow window(runDirectory, db, prompts);
    if (!window.start())
        return 0;
    window.show();
    return app.exec();
}
