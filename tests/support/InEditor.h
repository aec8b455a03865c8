#pragma once

#include "MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs the main window's command and lets act() work on the modal editor it opens (fill it in, save
// it), then closes the editor if act() left it open.
inline void inEditor(MainWindow &window, MainWindow::Command command, const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(0, [act] {
        if (QWidget *editor = QApplication::activeModalWidget()) {
            act(editor);
            if (editor->isVisible())
                editor->close();
        }
    });
    window.run(command);
}
