#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

// A window of ours that opens (a box, a sheet, a chooser and the question it asks itself, a window
// such as Preferences, the date picker) takes only the keys and clicks its user could have aimed at
// it: none until it has been drawn on the screen for the double-click interval with no key pressed
// anywhere meanwhile. Each key pressed meanwhile, the rest of a burst typed on since before it
// showed, puts that moment off by the interval again, and goes nowhere: it was meant for the window
// that was there, and is never handed on later. After that moment the window takes Return, Space,
// Escape, Tab, Alt and its letters, clicks and typing as any window does.
// A message box also takes a letter only with Alt: alone, Qt presses the button its caption marks.
// Times are the X server's, stamped on each key and click as it was made, and on the moment the
// window's drawing was done: what the program was busy with meanwhile changes nothing. Keys and
// clicks without a stamp of the server's (made inside the program) are not judged; with no X server
// there is no one to judge for.
// The main window takes its keys at once; menus, tooltips and lists that drop down are not windows
// the user waits for.
class InputOnceSeen : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Made as the application starts.
    static InputOnceSeen* instance();
    // A window that is no answer to one act of the user's (the main window) takes keys at once.
    static void takesInputAtOnce(QWidget* window);
    // A popup that is worked in as a window is (the date picker) waits as a window does.
    static void waitsAsAWindow(QWidget* popup);
    // Whether a window shown has not yet been on the screen for its quiet time. Also told on the
    // window's X window, as the property _QUILLORY_QUIET while it lasts, for drivers outside.
    static bool anyWaiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Waiting;
    explicit InputOnceSeen(QObject* parent);
    ~InputOnceSeen() override;

    bool waitsForTheUser(const QWidget* window) const;
    void begin(QWidget* window);
    void drawn(Waiting* waiting);
    void stamped(Waiting* waiting, quint32 serverTime);
    void keyPressed(quint32 serverTime);
    // Whether input stamped at serverTime reaches the window; a press that does starts its work.
    bool takes(Waiting* waiting, quint32 serverTime);
    void announce(Waiting* waiting);
    void end(Waiting* waiting);
    Waiting* waitingFor(const QObject* receiver) const;
    Waiting* waitingForWindow(const QObject* windowHandle) const;

    QList<std::shared_ptr<Waiting>> m_waiting;
    // The last key pressed anywhere, while a window waits, by the server's clock.
    quint32 m_lastKey = 0;
    bool m_anyKey = false;
};
