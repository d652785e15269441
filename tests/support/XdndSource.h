#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Another program dragging something onto the screen, as a file manager drags a file: a client of
// the X server of its own that speaks the drag-and-drop protocol (XDND) to the window under the
// pointer, on a thread of its own, so that it answers the program's request for the dragged data
// while the program waits for it.
class XdndSource
{
public:
    struct Result
    {
        bool found = false;    // a window that takes drags was under the drop point
        bool accepted = false; // the window said, at the drop point, that it would take the drop
        bool finished = false; // the window said it took the drop and is through with it
        bool dataAsked = false; // the window asked for the data
    };

    // Drags data of the MIME type mimeType along the points given (global coordinates; the last is
    // the drop point), the pointer moved with it, and drops it there. Waits (bounded) for each
    // answer while the program runs its events.
    static Result drag(const QByteArray& mimeType, const QByteArray& data, const QList<QPoint>& path);
};

// A window of another program that takes a drag's text, as a text editor does: a client of the X
// server of its own, on a thread of its own, that accepts every drag over it and asks for the
// dragged text when it is dropped.
class XdndTextTarget
{
public:
    // Maps the window, raised, at place (global coordinates).
    explicit XdndTextTarget(const QRect& place);
    ~XdndTextTarget();
    XdndTextTarget(const XdndTextTarget&) = delete;
    XdndTextTarget& operator=(const XdndTextTarget&) = delete;

    bool isOpen() const { return m_open; }
    // A drag entered the window.
    bool entered() const { return m_entered; }
    // A drop on the window finished (its text read, if the source gave one).
    bool dropped() const { return m_dropped; }
    // The text of the last drop (valid once dropped()).
    QString text() const;

private:
    void run();

    QRect m_place;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_open = false;
    std::atomic<bool> m_started = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_entered = false;
    std::atomic<bool> m_dropped = false;
    QByteArray m_text; // written by the thread before m_dropped is set
};
