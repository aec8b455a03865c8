#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Prompts;
class QObject;
class QTextStream;
class RecordListController;
class RecordStore;

// What the command line asks of the program as it starts, and the store it opens: the single-user
// file, or a team's log on a PostgreSQL server (--server, or server.ini in the data folder) with the
// window's title and live list for it; or, with no window, the help, a refusal of the arguments or an
// upload. The command line is read once, before there is an application object. A build without the
// server edition (no libpq) reads no arguments and always opens the file.
class StoreOpening {
public:
    // The store opened, with what the window shows of it.
    struct Opened {
        std::unique_ptr<RecordStore> store; // none: the program ends with exitCode, the user was told why
        int exitCode = 0;
        QString title; // the main window's title; empty: its own
        // Starts keeping the list current with what colleagues change on a team's log; none for the file.
        std::function<std::unique_ptr<QObject>(RecordListController &list)> keepListCurrent;
    };

    // arguments as QCoreApplication::arguments gives them, the program's name first; server.ini is
    // read from the run directory's data folder.
    StoreOpening(const QStringList &arguments, const QString &runDirectory);
    ~StoreOpening();
    StoreOpening(StoreOpening &&) noexcept;
    StoreOpening &operator=(StoreOpening &&) noexcept;

    // Whether the program is to open its window: not for --help, an upload or a refusal of an
    // upload's arguments. A refusal of what would have opened the window (a bad --server, a
    // server.ini without a connection) is the window's: open tells it in a message box, since a
    // program started from the desktop has nobody reading its standard error.
    bool needsWindow() const;
    // Without a window: writes the help to out or the refusal to err, or runs the upload; returns
    // the program's exit code (2 for a refusal, 1 when the server cannot be reached).
    int runWithoutWindow(QTextStream &out, QTextStream &err) const;
    // With the window: opens the store, asking for a password that the server wants and nothing
    // gave. A refusal is written to err as well.
    Opened open(Prompts &prompts, QTextStream &err) const;
    // For a job run without a window (a report written to a file): opens the store the command line
    // names and asks nobody; what keeps it from opening is written to err, with the exit code (2 for
    // the arguments, 1 for a server that cannot be reached or a log that cannot be opened).
    Opened openWithoutWindow(QTextStream &err) const;

private:
    struct Reading; // the command line as read, by the edition built
    std::unique_ptr<Reading> m_reading;
    QStringList m_arguments;
    QString m_runDirectory;
};
