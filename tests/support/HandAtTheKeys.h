#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <thread>

// Keys typed as a hand types them: each at its moment after the first, through the X server (XTest)
// on a connection of its own, from a thread of its own, whatever the program under test is doing
// meanwhile (a window it opens running a loop of its own, a busy moment). The server stamps each
// key as it comes, and gives it to the window that has the keyboard then. XKeys, by contrast, sends
// from the test's own thread, between the program's steps.
class HandAtTheKeys
{
public:
    struct Key
    {
        int atMs;     // after the first key
        QString name; // as XKeys::key() names it: "Return", "space", "ctrl+e", "alt+y", "w"
    };

    // The characters of text, one key every gapMs, the first at atMs.
    static QList<Key> typed(const QString& text, int atMs, int gapMs);

    // Starts typing at once, on the display DISPLAY names.
    explicit HandAtTheKeys(QList<Key> keys);
    // Waits for the last key (every wait is bounded by the keys' own times).
    ~HandAtTheKeys();
    HandAtTheKeys(const HandAtTheKeys&) = delete;
    HandAtTheKeys& operator=(const HandAtTheKeys&) = delete;

    // Every key was sent, and the server has handed each on.
    bool done() const { return m_done; }
    // False when no connection to the server could be made: nothing was typed.
    bool connected() const { return m_connected; }

private:
    void run(const QByteArray& display);

    QList<Key> m_keys;
    std::atomic_bool m_done{false};
    std::atomic_bool m_connected{true};
    std::thread m_thread;
};
