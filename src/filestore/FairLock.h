#pragma once

#include <condition_variable>
#include <mutex>

// A lock that is handed out in the order it was asked for. The import takes the connection again
// right after each of its batches; with an ordinary mutex it could keep it for the whole file while
// the window waits to save a record.
class FairLock {
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        const unsigned long long ticket = m_nextTicket++;
        m_turn.wait(guard, [this, ticket] { return m_serving == ticket; });
    }

    void unlock()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    unsigned long long m_nextTicket = 0;
    unsigned long long m_serving = 0;
};
