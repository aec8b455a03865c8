#include "ApplicationSetup.h"
#include "Database.h"
#include "MainWindow.h"
#include "RunDirectory.h"
#include "WidgetPrompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplicationSetup::apply();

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
