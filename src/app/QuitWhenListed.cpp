#include "QuitWhenListed.h"

#include "MainWindow.h"
#include "RecordListController.h"

#include <QTimer>

namespace QuitWhenListed {

void arm(MainWindow &window)
{
    if (qEnvironmentVariableIntValue("RECRUITMENT_QUIT_WHEN_LISTED") != 1)
        return;
    // Painted with its summary, then closed as its close button would close it.
    const auto close = [&window] {
        window.repaint();
        window.close();
    };
    // A list read whole already is closed once the event loop runs, which then ends.
    if (!window.list().isLoading()) {
        QTimer::singleShot(0, &window, close);
        return;
    }
    QObject::connect(&window.list(), &RecordListController::summaryChanged, &window, [close](const QString &text) {
        if (!text.isEmpty())
            close();
    });
}

} // namespace QuitWhenListed
