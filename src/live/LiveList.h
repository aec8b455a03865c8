#pragma once

#include "PgConnection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

class TeamExtras;
class RecordListController;

// Keeps a recruiter's list current with what colleagues add, change and delete on the server: it
// listens to the server's notifications on a connection of its own and, when another session changed
// records, has the list fetch what changed since the rows it holds (RecordListController::
// refreshChanges, with a PgChangeFeed it gives the list), keeping the view, the order, the search,
// the selection and the scroll position. A notification is a hint: one that changed nothing costs a
// small statement and no rows. Changes made by this program's own sessions are left out: each
// command refreshes after its own writes. A run of notifications (a colleague's import commits a
// batch a second) brings one refresh at a time, at most one every so often.
//
// The listening connection's socket is looked at ten times a second with a wait of no time, which
// costs nothing measurable. Qt's socket notifier, which would wake the window at once, left the
// Windows event loop turning without end on a socket that libpq made (seen under Wine), and the
// tenth of a second it saves is not seen beside a reload.
class LiveList : public QObject {
    Q_OBJECT
public:
    LiveList(TeamExtras &records, RecordListController &list, QObject *parent = nullptr);
    ~LiveList() override;

    // Starts listening; false when the server cannot be reached now (it is tried again).
    bool start();
    // The shortest time between two reloads it starts; 500 ms unless set otherwise.
    void setInterval(int milliseconds) { m_interval = milliseconds; }

private:
    // Connects and listens on the calling thread; true once listening.
    bool listen();
    // The same on a worker, after the connection was lost.
    void listenAgain();
    void readNotifications();
    void refreshSoon();
    void refresh();

    TeamExtras &m_records;
    RecordListController &m_list;
    PgConnection m_connection;
    QTimer m_watch; // looks at the listening connection's socket
    QTimer m_retry; // brings a lost connection back
    QTimer m_refresh; // one reload for a run of notifications
    QElapsedTimer m_lastRefresh;
    int m_interval = 500;
    bool m_opened = false; // connected once: later it reconnects
    bool m_waiting = false; // a change came in while a reload of ours was still reading
    QThreadPool m_connecting; // the worker that connects again; last, so that it goes first
};
