#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe that no program writes to, there for as long as it lives: whoever opens it to read
// waits for a writer. So that a test of code that should never wait there ends all the same, a
// writer comes whenever the patience given runs out, opens the pipe and leaves at once: a reader
// waiting then reads an empty file and goes on, and stuck() tells the test it had waited.
class NamedPipe
{
public:
    explicit NamedPipe(const QString& path, int patienceMs = 10000);
    // Stops the watch and removes the pipe.
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return m_made; }
    QString path() const { return m_path; }
    // Whether a reader had to be let go.
    bool stuck() const { return m_stuck; }

private:
    void watch(int patienceMs);

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stuck{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::thread m_watch;
};
