#pragma once

#include <QObject>
#include <QtGlobal>

// When the user last pressed a key or clicked, anywhere in the program. Work that arrives on its own
// (a re-read of another computer's save, a message that opens by itself) asks it whether the user
// is still at work, so that it neither ends what is being typed nor takes the keys meant for it: a
// click begins the user's next step as a key does. Times come from the program's Clock, so a test
// decides how long a pause lasts.
class KeyboardActivity : public QObject
{
    Q_OBJECT

public:
    // Keys count as still coming until this long after the last one: longer than the gap between
    // two keys of someone typing slowly, shorter than a look at a message.
    static constexpr qint64 TypingPauseMs = 1500;

    // Watches the application's key presses; made when the application starts.
    static KeyboardActivity* instance();

    // A key was pressed (or an input method's text came, or a mouse button was pressed) less than
    // TypingPauseMs ago.
    static bool keysStillComing();
    // The keyboard and the mouse have been quiet for TypingPauseMs since `from` (Clock time, as
    // nowMs gives it): no key or click since then, and that long ago at least.
    static bool quietForAPauseSince(qint64 from);
    static qint64 nowMs();
    // A key press that an event filter took before this one saw it.
    static void noteKey();
    // A key, shortcut or click of the user's, or their close of a window, is being handled right
    // now: a window it opens is the answer to it, not one that opened on its own.
    static bool answeringTheUser();

    // For as long as it lives, what opens answers a request of the user's that runs on after
    // the event loop turned (a quit with its saves and calendar sync): its messages are read
    // before the request goes on.
    class UserRequest
    {
    public:
        UserRequest();
        ~UserRequest();
        Q_DISABLE_COPY_MOVE(UserRequest)
    };
    // A new run of the program has seen no keys yet (tests start several runs in one process).
    static void forgetKeys();

Q_SIGNALS:
    // Each key noted, as it is noted: the user is at work (the idle lock counts from it).
    void keyNoted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    explicit KeyboardActivity(QObject* parent);

    void noteInput();

    qint64 m_lastKeyMs = 0;
    bool m_anyKey = false;
    bool m_answering = false;
    int m_userRequests = 0;
};
