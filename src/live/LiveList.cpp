#include "LiveList.h"

#include "PgChangeFeed.h"
#include "RecordListController.h"
#include "TeamExtras.h"

#include <algorithm>

namespace {
const QString channel = QStringLiteral("main_qzpt_com_changed");
}

LiveList::LiveList(TeamExtras &records, RecordListController &list, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_list(list)
{
    // The list asks the feed what changed, on a connection of its own, and reads its marks there.
    m_list.setChangeFeed(std::make_shared<PgChangeFeed>(m_records.conninfo()));
    m_retry.setInterval(2000);
    connect(&m_retry, &QTimer::timeout, this, &LiveList::listenAgain);
    m_watch.setInterval(100);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (m_connection.hasInput())
            readNotifications();
    });
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &LiveList::refresh);
    // A reload of the list's own that ends lets a waiting change through.
    connect(&m_list, &RecordListController::loadingChanged, this, [this](bool loading) {
        if (!loading && m_waiting)
            refreshSoon();
    });
}

LiveList::~LiveList()
{
    m_retry.stop();
    m_connecting.waitForDone();
}

bool LiveList::start()
{
    // The first time at once: the store has just reached the server.
    m_connection.setAnswerLimit(5000);
    if (listen()) {
        m_watch.start();
        return true;
    }
    m_retry.start();
    return false;
}

bool LiveList::listen()
{
    const bool connected
        = m_connection.isOpen() || (m_opened ? m_connection.reconnect() : m_connection.open(m_records.conninfo()));
    if (!connected || !m_connection.listen(channel))
        return false;
    m_opened = true;
    return true;
}

void LiveList::listenAgain()
{
    // Connecting may take seconds (a server's machine that does not answer): it happens on a
    // worker, and the window goes on meanwhile. The connection is the worker's until it reports.
    if (m_connecting.activeThreadCount() > 0)
        return;
    m_connecting.start([this] {
        const bool listening = listen();
        QMetaObject::invokeMethod(
            this,
            [this, listening] {
                if (!listening)
                    return;
                m_retry.stop();
                m_watch.start();
                // What changed while nobody listened is read now.
                refreshSoon();
            },
            Qt::QueuedConnection);
    });
}

void LiveList::readNotifications()
{
    std::vector<PgNotification> notifications;
    if (!m_connection.takeNotifications(notifications)) {
        // The server went away: listen again as soon as it is back.
        m_watch.stop();
        m_retry.start();
        return;
    }
    const std::vector<int> ours = m_records.sessionPids();
    const bool others = std::any_of(notifications.begin(), notifications.end(), [&ours](const PgNotification &n) {
        return n.channel == channel && std::find(ours.begin(), ours.end(), n.senderPid) == ours.end();
    });
    if (others)
        refreshSoon();
}

void LiveList::refreshSoon()
{
    m_waiting = true;
    if (m_refresh.isActive())
        return;
    const qint64 since = m_lastRefresh.isValid() ? m_lastRefresh.elapsed() : m_interval;
    m_refresh.start(int(std::max<qint64>(0, m_interval - since)));
}

void LiveList::refresh()
{
    // A reload still reading is left to finish; its end brings this one.
    if (m_list.isLoading())
        return;
    m_waiting = false;
    m_lastRefresh.start();
    m_list.refreshChanges();
}
