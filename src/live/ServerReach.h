#pragma once

#include "PgConnection.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

// Whether the server of a shared log can be reached, asked every two seconds on a connection of
// its own, so that a window that sits idle says within seconds that the server went (stopped,
// restarted, the network dropped) and that it is back, before the user's next command meets it.
// A stopped server takes connections and answers nothing: each question has an answer limit.
class ServerReach : public QObject {
    Q_OBJECT
public:
    explicit ServerReach(const QString &conninfo, QObject *parent = nullptr);
    ~ServerReach() override;

    // The time between two questions; 2000 ms unless set otherwise.
    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    // How long an answer may take before the server is taken for unreachable; 3000 ms.
    void setAnswerLimit(int milliseconds) { m_connection.setAnswerLimit(milliseconds); }
    bool isReachable() const { return m_reachable; }

Q_SIGNALS:
    void reachableChanged(bool reachable);

private:
    // Asks on the worker, unless a question is still under way.
    void ask();
    void answered(bool reachable);

    QString m_conninfo;
    PgConnection m_connection; // used on the worker alone
    bool m_opened = false; // the worker's: connected once, so reconnected later
    QTimer m_timer;
    std::atomic<bool> m_asking { false };
    bool m_reachable = true;
    QThreadPool m_worker; // last, so that it goes first
};
