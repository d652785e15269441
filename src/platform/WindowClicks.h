#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>

class QWidget;

// The clicks on any window of the program, as the X server reports them, before Qt decides where
// they go: a window that a modal one blocks gets no mouse event from Qt, yet a click on it is still
// the user coming back to the program. Reported once Qt has handled the click, so that whatever
// the click itself set going is done by then.
class WindowClicks : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowClicks(QObject* parent);
    ~WindowClicks() override;

    // Raises window and gives it the keyboard now. Without a window manager the X server takes a
    // focus request only when its time is not older than the last focus change, and Qt stamps
    // its requests with the time of the last event it read, which may come from before another
    // program took the keyboard: this request is stamped with the server's own time. Where the
    // server has the keyboard in window already, Qt is told so, whatever window it counts instead.
    static void giveKeyboardTo(QWidget* window);

    // From now on, once: where a window of the program that had the keyboard closes and the X
    // server is left with the keyboard on no window (with no window manager it falls back to the
    // screen's root window), it goes back to the window under the closed one (the modal window
    // still open, else the window the closed one stood over). Keys typed there would otherwise
    // reach the window under the pointer while no window of the program counts as active, and its
    // shortcuts (Ctrl+Q) would do nothing. Where another program has the keyboard it stays there.
    static void keepTheKeyboardAfterCloses();

Q_SIGNALS:
    // A mouse button was pressed in the X window `window` of the program.
    void clicked(WId window);

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint8 m_inputOpcode = 0; // the X input extension's, whose events carry the clicks under Qt
};
