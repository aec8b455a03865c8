#pragma once

#include <QEventLoop>
#include <QThreadPool>

#include <mutex>
#include <optional>
#include <utility>

// A wait of the user-interface thread for work done elsewhere: the windows keep painting, and
// clicks and keys wait until the work is done, so the caller goes on with its result in place.
class WorkerWait {
public:
    // Ends the wait, from any thread, also before it began. The quit is posted and the flag set
    // under one lock, and the waiting thread takes that lock once more before it goes on: once it
    // has, nothing of the wait is touched by finish any longer (a worker preempted between the two
    // steps once wrote into the frame of a wait that had already returned).
    void finish()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        QMetaObject::invokeMethod(
            &m_loop, [this] { m_loop.quit(); }, Qt::QueuedConnection);
        m_finished = true;
    }

    // Returns once finish has been called.
    void wait()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_finished)
                return;
        }
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        const std::lock_guard<std::mutex> lock(m_mutex);
    }

private:
    QEventLoop m_loop;
    std::mutex m_mutex;
    bool m_finished = false;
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
