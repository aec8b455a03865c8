#pragma once

#include "Prompts.h"

// Real message boxes and file dialogs, over whichever window is in front.
class WidgetPrompts : public Prompts {
public:
    bool message(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok) override;
    QString chooseFile(const FileDialogRequest &request) override;
    QString password(const QString &text, const QString &title) override;
};
