#pragma once

#include "platform/ElidedLabel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class editFieldSelector;

// The access lock's login window: keeps the locked main window closed until the access
// password is typed. It exists once; closing it discards it, so the next lock gets a fresh one.
// Modal to the whole program (opened by ask() while another program has the keyboard, it blocks the
// other windows' input itself); any click on a window of the program gives it the keyboard.
// exec() and ask() answer Accepted after Unlock with the right password, Rejected for Quit (the
// Quit button, Escape or closing the window); the main window then unlocks or quits without saving.
class winLogin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int FieldLeft = 87;
    static constexpr int ShakeTicks = 25;
    static constexpr int WaitTicks = 30;
    static constexpr int AttemptsBeforeWait = 4;

    // The one login window: the open one, or a new one, window-modal to mainWindow.
    static winLogin* instance(QWidget* mainWindow);
    // The open login window, or nullptr; a second lock must not show another.
    static winLogin* current();
    ~winLogin() override;

    // Shows the window and waits for its answer, as exec() does. A login that comes on its own (the
    // idle lock, a re-read) while another program has the keyboard opens without taking it: the
    // keys typed there stay there. Once the user comes back to one of this program's windows (a
    // click, the window manager) it takes the keyboard, its password field first.
    int ask(bool onItsOwn);

    // The one place that decides whether a typed password opens the lock.
    static bool passwordMatches(const QString& typed, const QString& stored);

    static QString incorrectText(); // "Incorrect Password"
    static QString waitText();      // "Too many attempts - please wait…"

    editFieldSelector* fldPassword() const { return m_fldPassword; }
    QLabel* lblIncorrect() const { return m_lblIncorrect; }
    QPushButton* btnLogin() const { return m_btnLogin; }
    QPushButton* PushButton2() const { return m_PushButton2; }
    QTimer* Timer1() const { return m_Timer1; }
    QTimer* tmrWait() const { return m_tmrWait; }

    qint64 shakerCount() const { return m_shakerCount; }
    qint64 attempts() const { return m_attempts; }
    qint64 seconds() const { return m_seconds; }

public Q_SLOTS:
    void btnLogin_Action();
    void PushButton2_Action();
    void Timer1_Action();  // one step of the shake
    void tmrWait_Action(); // one second of the wait after too many failures
    // Escape and the window's close box end in Quit: a lock screen has no third way out.
    void reject() override;
    // A finished window is no longer the current one, even before it is deleted, so a lock
    // that follows at once (a Quit called off) gets a fresh window.
    void done(int result) override;

Q_SIGNALS:
    void unlocked();
    void quitChosen();

protected:
    // While shown without taking the keyboard: the other windows' input, which a modal window
    // would block.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit winLogin(QWidget* mainWindow);

    // This window, or one of its own (a popup of its password field).
    bool owns(const QWindow* window) const;
    bool owns(const QWidget* widget) const;
    void standAboveModalWindows();
    // A click on a window of the program (WindowClicks) while this one asks.
    void windowClicked(WId window);
    static bool refusedWhileAsking(const QEvent* event);

    QLabel* m_Canvas1;
    QLabel* m_StaticText1;
    editFieldSelector* m_fldPassword;
    ElidedLabel* m_lblIncorrect;
    QPushButton* m_PushButton2;
    QPushButton* m_btnLogin;
    QTimer* m_Timer1;
    QTimer* m_tmrWait;
    qint64 m_shakerCount = 0;
    qint64 m_attempts = 0;
    qint64 m_seconds = 0;
    bool m_quitting = false;
    bool m_standingInForModal = false;
};
