#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box and question of the program goes through here, so that tests can read
// the texts shown and answer questions ahead of time. A message is a short title line and an
// explanation; an error beeps first. A box that answers the user's own key, click or close opens
// at once. One that comes on its own (a re-read, a failed save, a lookup's answer) waits until the
// user's keys and clicks have paused and no name is open in place: a plain message then opens
// beside the window without taking the keyboard or blocking anything, a question as a box that
// must be answered. Once open, every box takes its keys as any box does.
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
    };

    // A message box: title line, two line ends, explanation. It opens over the parent's window, or
    // over the nearest window above it that is on screen when that one is not; one that came on
    // its own opens beside that window once the user pauses, and this returns at once.
    static void show(QWidget* parent, const QString& title, const QString& explanation, Kind kind = Kind::Information);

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

    // While held (the window they would show over is locked), plain messages wait; released,
    // they show in the order they came. Dropped ones go to the log (the program ends locked).
    static void holdMessages();
    static void releaseMessages(bool show = true);

    // The program ends without asking anything (a signal, the session's end): a plain message up
    // now closes, and one still waiting or coming later goes to the log instead of waiting for an
    // OK nobody will give.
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
};
