#pragma once

#include <QEventLoop>
#include <QThreadPool>

#include <atomic>
#include <optional>
#include <utility>

// A wait of the user-interface thread for work done elsewhere: the windows keep painting, and
// clicks and keys wait until the work is done, so the caller goes on with its result in place.
class WorkerWait {
public:
    // Ends the wait, from any thread, also before it began. Nothing of the wait is touched once the
    // waiting thread may have gone on.
    void finish()
    {
        QMetaObject::invokeMethod(
            &m_loop, [this] { m_loop.quit(); }, Qt::QueuedConnection);
        m_finished.store(true);
    }

    // Returns once finish has been called.
    void wait()
    {
        if (!m_finished.load())
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QEventLoop m_loop;
    std::atomic<bool> m_finished { false };
};

// Runs work on a thread of pool and returns its result, waiting as WorkerWait does.
template <typename Work> auto runAndWait(QThreadPool &pool, Work work) -> decltype(work())
{
    std::optional<decltype(work())> result;
    WorkerWait waiting;
    pool.start([&] {
        result.emplace(work());
        waiting.finish();
    });
    waiting.wait();
    return std::move(*result);
}
