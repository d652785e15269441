#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// A window's notices: what came on its own (a lookup's failure or half answer, a save that failed,
// another computer's save read, a question the program asks by itself) listed in a strip of the
// window, each with its title, what it is about, its text and a close button, or a question's
// buttons: the questions on top, newest first, then the plain notices, newest first. It is no
// window of its own, so no window manager hands it the keys, and it never takes them itself: a
// click on it leaves the keyboard where it is. F6 anywhere in the window reaches the topmost one's
// key button (the newest question's default button, else the newest notice's close button), and
// so does Tab from the window's last control; while a question waits, Shift+Tab from its first
// does too. The strip scrolls to whichever control has the keyboard; on a close button Escape or
// Space closes the notice and the keyboard goes back where it came from (F6 again goes back
// without closing). In a question Tab goes from button to button, Space or Return presses the one
// with the keyboard and Escape gives the question's cancel answer.
class NoticeArea : public QFrame
{
    Q_OBJECT

public:
    struct Notice
    {
        QString title;
        QString about; // what it is about (a domain's name), empty when the text says it
        QString explanation;
        bool warning = false;
    };

    // Hidden while it holds nothing; the window places it (a strip of its own, covering nothing).
    explicit NoticeArea(QWidget* parent);
    ~NoticeArea() override;

    // The area of widget's window, or of the nearest window above it that has one, or else the
    // first one made (the main window's): a notice from any window is read in the main one.
    static NoticeArea* of(QWidget* widget);
    static QList<NoticeArea*> all();

    // The newest goes on top of the plain notices, under the questions. Returns the notice as
    // shown, for takeBack.
    QWidget* add(const Notice& notice);
    // A question, on top of the strip: its buttons (captions may carry '&', shown as they read) stand where a
    // notice's close button does. Answered by a press on a button, or by Escape where it has a
    // cancel button (cancelIndex), it leaves the strip and answered gets the index pressed; taken
    // out unanswered (closeNotice, takeBack, the program ending) it gets -1. Returns the question
    // as shown, for takeBack.
    QWidget* ask(const Notice& notice,
                 const QStringList& buttons,
                 int defaultIndex,
                 int cancelIndex,
                 std::function<void(int)> answered);
    // Takes a question out of the strip unanswered (nobody is to answer it any more), or a plain
    // notice unread (what it told is no longer so).
    void takeBack(QWidget* shown);
    // What a notice or question says is no longer so as it stands: it says explanation now, in its
    // place in the strip, its buttons and the keyboard where they are.
    void reword(QWidget* shown, const QString& explanation);
    QList<Notice> notices() const; // as listed: the questions, then the plain notices, newest first
    // The button F6 and Tab bring the keyboard to in each notice, as listed: a plain notice's close
    // button, a question's default button (its first when it has none).
    QList<QAbstractButton*> keyButtons() const;
    void closeNotice(int index);
    // The notices, oldest first, taken out of the strip's keeping (the program ends: they are
    // logged once, and the strip stays as it is).
    QList<Notice> takeNotices();

    // The pixels the strip would grow by for one more such notice, or such a question (0 once it
    // is at its tallest).
    int growthFor(const Notice& notice, const QStringList& buttons = {}) const;
    // How many pixels the window can give the strip without moving anything in it (the window
    // grows at its bottom edge): unset, all it asks for.
    std::function<int()> roomBelow;
    // The width the window gives the strip, which its notices are measured at: unset, its
    // parent's width.
    std::function<int()> widthGiven;
    // Whether one more such notice fits without moving anything the user may be about to click. A
    // question always goes in at once: it takes the room it needs (see questionHeight()).
    bool takesWithoutMoving(const Notice& notice, const QStringList& buttons = {}) const;
    // The height that shows the newest question whole, its text and its buttons, from the strip's
    // top (0 with no question): the window gives it at least this, from the form where it must,
    // and within the part of the window the screen shows.
    int questionHeight() const { return m_questionHeight; }
    // The height that shows the newest notice whole, a question or a plain one (0 with none): the
    // least the strip is given, from the form where the window has no more room, so that a notice
    // is seen even with the window at its smallest.
    int leastHeight() const { return m_leastHeight; }
    // The width that shows each notice's buttons whole: a question's answers stand side by side
    // where the strip is wide enough, else one under another.
    int leastWidth() const;

    // Where the keyboard goes back to from the strip: the controls that show the place it left,
    // best first, as they are when it goes back; the first that can take the keyboard gets it,
    // else the window's first control that can. rememberPlace is asked as the user brings the
    // keyboard in (Tab, F6); unset, the place is the control it came from. A window whose
    // controls are filled again meanwhile (another computer's save read) remembers the place as
    // its own (a record and its field) rather than the control.
    using Place = std::function<QList<QWidget*>()>;
    std::function<Place(QWidget* leaving)> rememberPlace;
    // The control the keyboard goes back to from the strip as things are now, if any.
    QWidget* placeLeft() const;

    // The notices are covered (the window is locked): the strip keeps its place, shows nothing
    // and the keyboard cannot reach it.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }

    // "Title (about): explanation", for the log.
    static QString logLine(const Notice& notice);

signals:
    // The height the strip asks for goes from `before` to `after` (0 with no notice), or the
    // height its question needs (questionHeight()) changed: the window gives it what room it has
    // (below it on the screen, then from the form) and takes back what it gave; the strip scrolls
    // when it gets less than it asks for.
    void heightChanged(int before, int after);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shown
    {
        Notice notice;
        QPointer<QWidget> frame;
        // The button the keyboard lands on: a notice's close button, a question's default one.
        QPointer<QAbstractButton> keyButton;
        // A question's: its buttons in order, and where its answer goes.
        QList<QPointer<QAbstractButton>> buttons;
        int cancelIndex = -1;
        std::function<void(int)> answered;
    };

    QWidget* makeNotice(const Notice& notice, QAbstractButton** close, const QStringList& buttons = {}) const;
    void insert(Shown shown);
    void answer(QWidget* frame, int index);
    int heightFor(int contentsHeight) const;
    int givenWidth() const;
    int contentsHeight() const;
    int questionsShown() const;
    int measureNewest() const;
    void fitHeight();
    void scrollOnlyWhenShort();
    void reachNotices();
    void giveKeyboardBack();
    bool takesKeyboard(const QWidget* widget) const;
    void closeShown(QWidget* frame);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<Shown> m_shown;         // newest first
    Place m_returnTo;             // where the keyboard was before the user brought it into the strip
    bool m_broughtByUser = false; // the keyboard is coming into the strip by Tab or F6
    bool m_keyboardInside = false; // one of the strip's controls has the keyboard
    int m_height = 0;
    int m_questionHeight = 0;
    int m_leastHeight = 0;
    bool m_covered = false;
};
