/*
 * A timer on the object's thread starts one question at a time on a single worker thread, and the
 * result comes back as a queued call that sets m_reachable and emits a signal when it changed.
 */
#include "ServerReach.h"

ServerReach::ServerReach(const QString &conninfo, QObject *parent)
    : QObject(parent)
    , m_conninfo(conninfo)
{
    m_worker.setMaxThreadCount(1);
    m_connection.setAnswerLimit(3000);
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &ServerReach::ask);
    m_timer.start();
}

ServerReach::~ServerReach()
{
    m_timer.stop();
    // The question under way still uses m_connection, so it must end before the members go.
    m_worker.waitForDone();
}

void ServerReach::ask()
{
    // Set until answered() has run: a tick that comes during a slow question is skipped, not
    // queued behind it.
    if (m_asking.exchange(true))
        return;
    m_worker.start([this] {
        bool reachable = m_connection.isOpen();
        if (!reachable) {
            reachable = m_opened ? m_connection.reconnect() : m_connection.open(m_conninfo);
            m_opened = m_opened || reachable;
        }
        reachable = reachable && m_connection.execute("select 1").ok();
        // Dropped with the object when it went meanwhile.
        QMetaObject::invokeMethod(
            this, [this, reachable] { answered(reachable); }, Qt::QueuedConnection);
    });
}

void ServerReach::answered(bool reachable)
{
    m_asking = false;
    if (reachable == m_reachable)
        return;
    m_reachable = reachable;
    Q_EMIT reachableChanged(reachable);
}
