#include "ApplicationSetup.h"
#include "Database.h"
#include "MainWindow.h"
#include "RecordListController.h"
#include "RunDirectory.h"
#include "UserFolderPrompts.h"
#include "WidgetPrompts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplicationSetup::apply();

    // The data lives beside the program file, or in the user's own data folder where the program's
    // folder cannot be written.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString runDirectory = RunDirectory::forProgramFolder(programFolder);
    Database db;
    WidgetPrompts widgetPrompts;
    // A copy run from its own folder opens its file dialogs in the folders beside the program file; an
    // installed copy, whose data folder is hidden, in the user's documents folder.
    UserFolderPrompts userFolderPrompts(widgetPrompts, UserFolderPrompts::documentsFolder());
    Prompts &prompts = runDirectory == programFolder ? static_cast<Prompts &>(widgetPrompts) : userFolderPrompts;
    MainWindow window(runDirectory, db, prompts, MainWindow::startReading(runDirectory, db, prompts));
    // RECRUITMENT_QUIT_WHEN_LISTED=1: paint the first summary of the list, then quit. bench/compare
    // times a start to the full list as the whole run of the process.
    if (qEnvironmentVariableIntValue("RECRUITMENT_QUIT_WHEN_LISTED") == 1) {
        QObject::connect(&window.list(), &RecordListController::summaryChanged, &app, [&window](const QString &text) {
            if (text.isEmpty())
                return;
            window.repaint();
            // What is timed ends here: the teardown of a full list is not part of it.
            std::fflush(nullptr);
            std::_Exit(0);
        });
    }
    if (!window.start())
        return 0;
    window.show();
    return app.exec();
}
