#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box, notice and question of the program goes through here, so that tests can read
// the texts shown and answer questions ahead of time. A message is a short title line and an
// explanation; an error beeps first. A message or question that answers the user's own key, click,
// close or quit is a box, at once. What comes on its own (a re-read, a failed save, a lookup's
// answer, the read's question about a file it cannot read) is no window: it goes into the main
// window's notices (NoticeArea), which take no keys and cover nothing. A plain message stays there
// until the user closes it; a question, with its buttons, until the user answers it with a click on
// a button or with the keyboard brought there (F6, Tab). Nothing waits for that answer: asking
// returns at once, and the button pressed starts its work then, on the program as it is then.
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

    // Names a notice or a question in the notices, for takeBack; 0 names none.
    using QuestionId = quint64;
    using NoticeId = QuestionId;

    // A message box: title line, two line ends, explanation. It opens over the parent's window, or
    // over the nearest window above it that is on screen when that one is not. One that came on
    // its own is a notice in the main window instead, headed by what it is about when given, and
    // this returns at once, with the notice (0 for a box, or a message only recorded or logged).
    static NoticeId show(QWidget* parent,
                     const QString& title,
                     const QString& explanation,
                     Kind kind = Kind::Information,
                     const QString& about = {});

    // A question that answers the user's own key, click, close or quit: a modal box with named
    // buttons (captions may carry '&' mnemonics). Returns the caption of the button chosen; Escape
    // or closing the box gives the caption at cancelIndex, or an empty text when there is none
    // (so does a program that ends while the box is up).
    static QString ask(QWidget* parent,
                       const QString& message,
                       const QString& explanation,
                       const QStringList& buttons,
                       int defaultIndex = 0,
                       int cancelIndex = -1,
                       Kind kind = Kind::Warning);

    // Runs with the caption of the button the user pressed (as given, '&' and all).
    using Answered = std::function<void(const QString& caption)>;
    // A question that may come on its own. While the user's own act is being answered it is a box,
    // as ask's, and answered runs before this returns. Otherwise it is asked in the main window's
    // notices and this returns at once: answered runs when the user presses a button there (Escape
    // there gives the cancel button), on the program as it is then. Until then the program stays
    // as the cancel button would leave it; a question taken back, or still open when the program
    // ends, runs nothing. Returns the question in the notices, or 0 for a box.
    static QuestionId askOnItsOwn(QWidget* parent,
                                  const QString& message,
                                  const QString& explanation,
                                  const QStringList& buttons,
                                  int defaultIndex,
                                  int cancelIndex,
                                  Kind kind,
                                  Answered answered);
    // A question about what the program found on its own, even while the user's act is answered
    // (the older data a new library was made from): no answer to that act, so asked in the main
    // window's notices as askOnItsOwn asks there, never as a box over the act's own messages. A box
    // only where there is no window to ask in.
    static QuestionId askAside(QWidget* parent,
                               const QString& message,
                               const QString& explanation,
                               const QStringList& buttons,
                               int defaultIndex,
                               int cancelIndex,
                               Kind kind,
                               Answered answered);
    // Takes a question asked in the notices out of them unanswered, or a plain notice out of them
    // unread: what it asked about or told of is gone, or no longer true. One the user closed or
    // answered already, or never shown, is no matter.
    static void takeBack(NoticeId notice);
    // Whether the question is still in the notices, or waits to be put there.
    static bool stillAsking(QuestionId question);
    // A question still asked says explanation now, where it stands in the notices (or as it waits
    // to go there): its place, its buttons and its answer stay.
    static void reword(QuestionId question, const QString& explanation);

    static void beep();

    // While held (the window they would show in is locked), plain messages wait, and so do the
    // questions that come on their own; released, they show in the order they came. Dropped ones
    // go to the log (the program ends locked), as do notices still open when the program ends; a
    // dropped question runs nothing.
    static void holdMessages();
    static void releaseMessages(bool show = true);

    // The program ends without asking anything more (a signal, the session's end, a quit that has
    // gone ahead): a message box up now closes (its cancel answer), a question in the notices or
    // still waiting to be put there is dropped and runs nothing, and a message still waiting or
    // coming later goes to the log instead of waiting for an OK nobody will give.
    static void endWithoutWaiting();
    // A new run of the program shows its messages again (tests run one after another).
    static void showMessagesAgain();

    // Test seam. In test mode no box is shown: messages are recorded and questions take the
    // next queued answer (or the default button when the queue is empty). A box's question is
    // answered inside the asking call, as the user answers a box. A question asked in the notices
    // (askOnItsOwn while the user's act is not answered, askAside) takes its queued answer as it
    // goes into the notices (where messages are held, at the unlock), so answers are queued in the
    // order questions are asked, and it is in shown() from then, its answer empty. The answer is
    // given as a press there would come: from the event loop, after the asking call has returned,
    // and answered runs a turn later, as the answer to that press. Until then stillAsking reports
    // it, and takeBack, endWithoutWaiting or clearShown drop it: nothing runs, and its answer
    // stays empty.
    static void setTestMode(bool on);
    static bool testMode();
    static void queueAnswer(const QString& caption);
    // Runs once while the next question is open (what happens meanwhile: a re-read, a timer). For a
    // box, inside the asking call; for a question in the notices, from the event loop just before
    // its answer is given, with the question still open: when the work takes it back or ends the
    // program, it is not answered.
    static void whileNextQuestionOpen(std::function<void()> work);
    // The same for the next plain message.
    static void whileNextMessageOpen(std::function<void()> work);
    static QList<Shown> shown();
    static Shown lastShown();
    static void clearShown();
    static int beepCount();
    // The questions that came on their own and wait now to be put in the notices (for the
    // unlock, or the main window on screen); in test mode, those not answered yet.
    static int questionsWaiting();
};
