#pragma once

#include "EditorSession.h"
#include "LookupListFile.h"
#include "RecordListController.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TextCodec.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

#include <functional>

// A run directory with its database, the record list over it and the editing session, plus the
// lookup files and the messages a test looks at.
struct EditorFixture {
    TestDatabase store;
    ScriptedPrompts prompts;
    RecordListController list { store.records(), prompts };
    EditorSession session { store.records(), prompts, list, store.runDirectory() };

    QString lookupFile(const QString &name) const
    {
        return QDir(RunDirectory::dataFolder(store.runDirectory())).filePath(name + QStringLiteral(".txt"));
    }

    // A lookup list as the bytes of its GBK file. A single-user file keeps the list in that file; a
    // log on a server keeps it beside its records, where these helpers put and read it instead.
    void writeLookupFile(const QString &name, const QByteArray &bytes)
    {
        if (TestDatabase::onServer()) {
            QVERIFY(store.records().saveLookupList(name, QStringDecoder("GB18030").decode(bytes)).ok());
            return;
        }
        QFile file(lookupFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray lookupBytes(const QString &name)
    {
        if (TestDatabase::onServer()) {
            // A list never saved has no line there, as a file never written is missing.
            for (const LookupListFile::List &list : LookupListFile::lists()) {
                if (list.name == name
                    && store.rows(QStringLiteral("select count(*) from lookup_list where list=?"),
                           { QString::fromLatin1(list.column) })
                        == QStringList { QStringLiteral("0") })
                    return QByteArray("<missing>");
            }
            return QStringEncoder("GB18030").encode(store.records().lookupListText(name).valueOr(QString()));
        }
        QFile file(lookupFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void reloadList() { list.reload({ true, QString() }); }

    int rowOfId(int id)
    {
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            if (list.model()->cellText(row, 0) == QString::number(id))
                return row;
        }
        return -1;
    }

    // Each message as "title|text|icon", icon one of none, error, question.
    QStringList messages() const
    {
        QStringList result;
        for (const ScriptedPrompts::Shown &s : prompts.shown) {
            const char *icon = s.icon == Prompts::Icon::None ? "none"
                : s.icon == Prompts::Icon::Error             ? "error"
                : s.icon == Prompts::Icon::Question          ? "question"
                                                             : "information";
            result << s.title + QLatin1Char('|') + s.text + QLatin1Char('|') + QLatin1String(icon);
        }
        return result;
    }
};

// A control of a window by its design name; a missing one ends the test run.
template <class Control> Control *control(QWidget *window, const char *name)
{
    auto *c = window->findChild<Control *>(QString::fromUtf8(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

inline QStringList items(QComboBox *combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Opens a modal window with open(), lets act() work on it once it is up, and closes it if act()
// left it open, so that open() returns.
template <class Window> bool whileModal(const std::function<void()> &open, const std::function<void(Window *)> &act)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *window = qobject_cast<Window *>(modal)) {
            act(window);
            acted = true;
        }
        if (modal && modal->isVisible())
            modal->close();
    });
    open();
    return acted;
}
