#pragma once

#include "Prompts.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Answers message boxes and file dialogs from a script and keeps what was shown.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
    };

    bool message(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok) override
    {
        shown.append({ text, title, icon, buttons });
        return answers.isEmpty() ? true : answers.dequeue();
    }

    QString chooseFile(const FileDialogRequest &request) override
    {
        dialogs.append(request);
        return files.isEmpty() ? QString() : files.dequeue();
    }

    QString password(const QString &text, const QString &title) override
    {
        shown.append({ text, title, Icon::Question, Buttons::OkCancel });
        return passwords.isEmpty() ? QString() : passwords.dequeue();
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Shown &s : shown)
            result << s.text;
        return result;
    }

    QList<Shown> shown;
    QQueue<bool> answers; // OK (true) or Cancel (false); OK when empty
    QList<FileDialogRequest> dialogs;
    QQueue<QString> files; // chosen paths; cancel when empty
    QQueue<QString> passwords; // typed passwords; cancel when empty
};
