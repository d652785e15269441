#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// A box that answers the user's own key, click or close has the keyboard as it shows, and keeps it
// from the windows it blocks while it is up. Qt asks the window manager for it with the time of
// the user's last key or click; a window manager that has moved the keyboard since (to another
// window of the program, as the window the user acted in closed) refuses that request for its old
// time, and Qt, counting the keyboard in a window the box blocks, drops the keys: the box would
// take none until clicked.
// And the box answers only what is aimed at it. A key typed before it is on the screen (the rest of
// what the user was typing as the key that opened it came) was meant for the window under it: it
// goes nowhere, neither to the box nor anywhere else later (InputOnceSeen keeps it from what comes
// until it has been seen, and from letters typed without Alt).
// Made before the box shows, for as long as it is up.
class KeyboardOnceShown : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit KeyboardOnceShown(QWidget* box);
    ~KeyboardOnceShown() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Once the window manager has had its say on what it was told.
    void giveLater();
    // Whether the box blocks the window, as Qt decides for a modal window.
    bool blocked(const QWindow* window) const;
    // The box is drawn: the keys typed from now on are its own.
    void drawn();
    void onScreen();

    QPointer<QWidget> m_box;
    bool m_shown = false;    // exposed, so drawn as Qt hands the exposure on
    bool m_onScreen = false; // drawn at the X server, or shown where there is none
    quint32 m_xWindow = 0;   // the box's X window, while its drawing is on its way there
};
