#include "QuitWhenListed.h"

#include "MainWindow.h"
#include "RecordListController.h"

#include <QTimer>

namespace QuitWhenListed {

void arm(MainWindow &window)
{
    const int mode = qEnvironmentVariableIntValue("RECRUITMENT_QUIT_WHEN_LISTED");
    if (mode != 1 && mode != 2)
        return;
    // Painted with its summary, then closed as its close button would close it.
    const auto close = [&window] {
        window.repaint();
        window.close();
    };
    // Each summary but the last starts the next step of mode 2 once the turn of the event loop that
    // showed it is over. A list read whole already counts as shown once the event loop runs.
    RecordListController *list = &window.list();
    const int steps = mode == 2 ? 3 : 0;
    const auto next = [close, list, steps](int shown) {
        if (shown > steps) {
            close();
            return;
        }
        QTimer::singleShot(0, list, [list, shown] {
            if (shown == 1)
                list->headerClicked(7);
            else if (shown == 2)
                list->showView(ViewKind::NotArrived);
            else
                list->fieldSearch(RecordFields::Telephone, QStringLiteral("138"));
        });
    };
    int shown = list->isLoading() ? 0 : 1;
    QObject::connect(list, &RecordListController::summaryChanged, &window, [next, shown](const QString &text) mutable {
        if (!text.isEmpty())
            next(++shown);
    });
    if (shown == 1)
        QTimer::singleShot(0, &window, [next] { next(1); });
}

} // namespace QuitWhenListed
