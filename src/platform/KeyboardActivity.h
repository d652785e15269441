#pragma once

#include <QList>
#include <QObject>
#include <QtGlobal>

// When the user last pressed a key or clicked, anywhere in the program, and what kind of key it
// was. Work that arrives on its own (a re-read of another computer's save, a notice that would move
// the main window's controls as its strip grows) asks it whether the user is still at work, so that
// it neither ends nor moves what is being typed: a click begins the user's next step as a key
// does. Work that cannot wait for a pause any longer asks whether the user is between two words.
// Times come from the program's Clock, so a test decides how long a pause lasts.
class KeyboardActivity : public QObject
{
    Q_OBJECT

public:
    // Keys count as still coming until this long after the last one: longer than the gap between
    // two keys of someone typing slowly, shorter than a look at a message.
    static constexpr qint64 TypingPauseMs = 1500;
    // Longer than the gap between two keys of one word typed slowly, shorter than a pause.
    static constexpr qint64 ShortGapMs = 1200;

    // Watches the application's key presses; made when the application starts.
    static KeyboardActivity* instance();

    // A key was pressed (or an input method's text came, or a mouse button was pressed) less than
    // TypingPauseMs ago.
    static bool keysStillComing();
    static qint64 nowMs();
    // Whether the user, typing on, is between two words: their last key was a space, Tab or
    // Return, they clicked or the keyboard moved to another control, or no key came for
    // ShortGapMs. Work that cannot wait for a pause in the typing any longer (a save held back for
    // a whole period) runs then, never mid-word.
    static bool betweenWords();
    // A key press that an event filter took before this one saw it.
    static void noteKey();
    // A key, shortcut or click of the user's, or their close of a window, is being handled right
    // now: a message it brings is the answer to it, and opens as a box of its own; one that comes
    // on its own is listed in the main window's notice strip, which takes no keys. Only in the
    // event loop it came in: what arrives while a window of the user's runs its own loop on top
    // (a file chooser, a question) answers nobody there, and goes to the strip too. A choice in a
    // menu counts in the loop the menu was opened from as well, where the command chosen runs once
    // a popup menu's own loop has ended.
    static bool answeringTheUser();

    // What the user asked for, kept by work that answers later (a connection check): its answer
    // is still theirs only while they have typed and clicked nothing since.
    class Asked
    {
    public:
        bool stillCurrent() const;

    private:
        friend class KeyboardActivity;
        quint64 m_input = 0;
        bool m_byTheUser = false;
    };
    static Asked askedNow();

    // For as long as it lives, what opens answers a request of the user's that runs on after
    // the event loop turned (a quit with its saves and calendar sync): its messages are read
    // before the request goes on. Like a key, it answers only in the event loop it was made in.
    class UserRequest
    {
    public:
        UserRequest();
        // A request made earlier goes on (its check answered): the user's while nothing was
        // typed or clicked since, else it answers nobody.
        explicit UserRequest(const Asked& asked);
        ~UserRequest();
        Q_DISABLE_COPY_MOVE(UserRequest)

    private:
        friend class KeyboardActivity;
        int m_loopLevel = 0;
        bool m_counts = true;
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

    // act: a new step of the user's (a key, a click, a close), not the rest of one already noted
    // (a click's release, the shortcut a key set off). watched: where it came.
    void noteInput(bool act, const QObject* watched);
    void answerIn(int loopLevel);
    void endAnswersLater();
    void forgetEndedLoops(int level);
    void endAnswers();
    void loopTurns();
    // Where a key, a click or the keyboard's move to another control leaves the user's words.
    void noteWordBreaks(const QEvent& event);
    void noteWordBreak(bool atBreak);

    static int loopLevel();

    qint64 m_lastKeyMs = 0;
    bool m_anyKey = false;
    // Whether the last input ended a word; when the last input came that leaves words as they were
    // or ends or mends one.
    bool m_atWordBreak = true;
    qint64 m_lastWordInputMs = 0;
    // The levels of the event loops the input being handled counts in.
    QList<int> m_answeringLoops;
    bool m_endPosted = false;
    // A loop this deep ended the answer while a loop below it still runs the user's input (a
    // command chosen from a popup menu, run once the menu's loop is over): the answer there ends
    // once that loop turns again.
    int m_endBelowLevel = 0;
    // The level of the loop the open menu (the first of a menu and its submenus) was opened from.
    int m_menuLoopLevel = 0;
    // Counts the user's acts (a key, a click, a close), so that a request can tell whether one
    // came after it.
    quint64 m_input = 0;
    QList<const UserRequest*> m_userRequests;
};
