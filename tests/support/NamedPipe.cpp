/*
 * Makes a FIFO of mode 0600 and a thread that tries a write-open every patienceMs until the
 * destructor sets m_ending. A successful open means a reader was waiting, and closing it lets that
 * reader go with an empty read.
 */
#include "support/NamedPipe.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(const QString& path, int patienceMs)
    : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_made)
        m_watch = std::thread([this, patienceMs] { watch(patienceMs); });
}

NamedPipe::~NamedPipe()
{
    if (m_watch.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_ended.notify_all();
        m_watch.join();
    }
    if (m_made)
        ::unlink(QFile::encodeName(m_path).constData());
}

void NamedPipe::watch(int patienceMs)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns true once m_ending is set, which ends the loop; each timeout runs one try.
    while (!m_ended.wait_for(lock, std::chrono::milliseconds(patienceMs), [this] { return m_ending; })) {
        // Opening to write without waiting succeeds only while a reader has it open.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_stuck = true;
            ::close(fd);
        }
    }
}
