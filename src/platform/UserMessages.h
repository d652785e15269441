#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box, notice and question of the program goes through here, so that tests can read
// the texts shown and answer questions ahead of time. A message is a short title line and an
// explanation; an error beeps first. A message or question that answers the user's own key, click,
// close or quit is a box, at once. A plain message that comes on its own (a re-read, a failed save,
// a lookup's answer) is no window: it goes into the main window's notices (NoticeArea), which take
// no keys and cover nothing, and stays there until the user closes it. A question that comes on
// its own waits until the user's keys and clicks, those the program has yet to take in as well,
// have paused, no name is open in place and no menu is open, then is a box that must be answered,
// over the window of ours the user works in (the main window, the Preferences, a sheet). It takes
// the keyboard only once the user turns to it (a click on it, or a key that answers a box, pressed
// in any window of ours a while after it showed and after a pause): keys typed before that go on
// into the field they were typed in.
class UserMessages
{
public:
    enum class Kind
    {
        Information,
        Warning,
        Error
    };

    struct Shown
    {
        QString title;
        QString explanation;
        QStringList buttons; // empty for a plain message
        QString answer;      // the caption chosen, for a question
        QString about;       // what a notice is about (a lookup's domain), when its text does not say
    };

    // A message box: title line, two line ends, explanation. It opens over the parent's window, or
    // over the nearest window above it that is on screen when that one is not. One that came on
    // its own is a notice in the main window instead, headed by what it is about when given, and
    // this returns at once.
    static void show(QWidget* parent,
                     const QString& title,
                     const QString& explanation,
                     Kind kind = Kind::Information,
                     const QString& about = {});

    // A modal question with named buttons (captions may carry '&' mnemonics). Returns the
    // caption of the button chosen; escape or closing the box gives the caption at cancelIndex,
    // or an empty text when there is none (so does a program that ends before it could ask).
    static QString ask(QWidget* parent,
                       const QString& message,
                       const QString& explanation,
                       const QStringList& buttons,
                       int defaultIndex = 0,
                       int cancelIndex = -1,
                       Kind kind = Kind::Warning);

    static void beep();

    // While held (the window they would show in is locked), plain messages wait, and so do the
    // questions that come on their own; released, they show in the order they came. Dropped ones go to the log (the program ends locked), as do
    // notices still open when the program ends.
    static void holdMessages();
    static void releaseMessages(bool show = true);

    // The program ends without asking anything more (a signal, the session's end, a quit that has
    // gone ahead): a message box up now closes, a question still waiting for a pause or the unlock
    // gets its cancel answer, and a message still waiting or coming later goes to the log instead
    // of waiting for an OK nobody will give.
    static void endWithoutWaiting();
    // A new run of the program shows its messages again (tests run one after another).
    static void waitForAnswersAgain();

    // Test seam. In test mode no box is shown: messages are recorded and questions take the
    // next queued answer (or the default button when the queue is empty).
    static void setTestMode(bool on);
    static bool testMode();
    static void queueAnswer(const QString& caption);
    // Runs once while the next question is open (what happens meanwhile: a re-read, a timer).
    static void whileNextQuestionOpen(std::function<void()> work);
    // The same for the next plain message.
    static void whileNextMessageOpen(std::function<void()> work);
    static QList<Shown> shown();
    static Shown lastShown();
    static void clearShown();
    static int beepCount();
    // The questions that came on their own and wait now for a pause or for the unlock.
    static int questionsWaiting();
};
