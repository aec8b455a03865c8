#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Batches of work handed from one thread to a second that works on them in turn, so that the two
// overlap: a reading that goes on taking rows while the rows before are converted or stored. At
// most a given number of batches wait (two unless told); the one who hands over waits beyond that,
// so memory holds a few batches however long the work. A batch that was worked on comes back through recycled() with its memory
// kept (Batch::clear() empties it), so nothing is allocated or faulted in per batch.
template <typename Batch> class HandOver {
public:
    // work runs on the second thread for each batch; once it answers false, no further batch is
    // taken and push answers false.
    explicit HandOver(std::function<bool(Batch &batch)> work, size_t waiting = 2)
        : m_work(std::move(work))
        , m_waiting(waiting)
        , m_thread([this] { run(); })
    {
    }
    ~HandOver() { finish(); }
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;

    // Hands a batch over; waits while as many as allowed are still waiting. False once the work has refused one:
    // the batch is then not taken.
    bool push(Batch &&batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < m_waiting || m_refused; });
        if (m_refused)
            return false;
        m_queue.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    // An empty batch to fill: one worked on already when there is one.
    Batch recycled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty())
            return Batch();
        Batch batch = std::move(m_free.back());
        m_free.pop_back();
        batch.clear();
        return batch;
    }

    // Waits until every batch handed over is worked on; whether the work took them all.
    bool finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
        return !m_refused;
    }

private:
    void run()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty() || m_refused)
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            const bool taken = m_work(batch);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refused = m_refused || !taken;
            m_free.push_back(std::move(batch));
            m_changed.notify_all();
        }
    }

    std::function<bool(Batch &batch)> m_work;
    const size_t m_waiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    std::vector<Batch> m_free;
    bool m_done = false;
    bool m_refused = false;
    std::thread m_thread; // last: it starts once everything above is made
};
