#pragma once

#include "MainWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

// Acts on the modal window that opens next, as soon as it is shown: act answers true once it has
// found the window it waits for (it may see another modal window first, the one that opens it). A
// store that answers on a worker lets timers run while a command waits for it, before the window
// opens, so a single shot at once may come too early. The timer goes when it is done, or with
// stop().
inline QPointer<QTimer> whenModal(const std::function<bool(QWidget *)> &act)
{
    auto *look = new QTimer;
    look->setInterval(10);
    QObject::connect(look, &QTimer::timeout, [look, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !act(modal))
            return;
        look->stop();
        look->deleteLater();
    });
    look->start();
    return look;
}

inline void stopLooking(const QPointer<QTimer> &look)
{
    if (look) {
        look->stop();
        look->deleteLater();
    }
}

// Runs the main window's command and lets act() work on the modal editor it opens (fill it in, save
// it), then closes the editor if act() left it open.
inline void inEditor(MainWindow &window, MainWindow::Command command, const std::function<void(QWidget *)> &act)
{
    const QPointer<QTimer> look = whenModal([act](QWidget *editor) {
        act(editor);
        if (editor->isVisible())
            editor->close();
        return true;
    });
    window.run(command);
    // A command that opened no editor leaves the timer looking: it goes with the command.
    stopLooking(look);
}
