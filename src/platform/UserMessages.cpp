#include "platform/UserMessages.h"

#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/NoticeArea.h"
#include "platform/WindowClicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
bool s_testMode = false;
QStringList s_answers;
std::function<void()> s_whileOpen;
std::function<void()> s_whileMessageOpen;
QList<UserMessages::Shown> s_shown;
int s_beeps = 0;

// A question that came on its own, asked in the main window's notices: its caller waits for the
// answer in a loop of its own while the whole program works on.
struct Question
{
    QString message;
    QStringList buttons;
    int defaultIndex = 0;
    int cancelIndex = -1;
    int chosen = -1;
    bool over = false;
    QPointer<QEventLoop> loop;
    // In the strip once it shows there.
    QPointer<NoticeArea> area;
    QPointer<QWidget> shown;

    // Answered with the button at index, or given up (-1: the strip went, the program ends).
    void finish(int index)
    {
        if (std::exchange(over, true))
            return;
        chosen = index;
        if (loop)
            loop->quit();
    }
};

struct HeldMessage
{
    QPointer<QWidget> parent;
    QString title;
    QString explanation;
    UserMessages::Kind kind;
    QString about;
    std::shared_ptr<Question> question; // none for a plain message
};
bool s_holding = false;
QList<HeldMessage> s_held;
bool s_endingWithoutWaiting = false;
QList<QPointer<QMessageBox>> s_openMessages;
// Every question asked in the notices and not answered yet, shown or still waiting.
QList<std::shared_ptr<Question>> s_asking;

QString plain(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Messages carry names from outside (domains, servers, files): never read them as markup.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& explanation)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

// A box opens over its parent's window. A window that is not on screen (the scanner before its
// sheet is shown) has no place of its own, so the box would open at the screen's corner: it
// goes over the nearest window above it that is shown instead, or the middle of the screen.
QWidget* shownWindowOf(QWidget* parent)
{
    for (QWidget* w = parent ? parent->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isVisible())
            return w;
    return nullptr;
}

// The window a box that answers the user goes over: the parent's (shownWindowOf), or the modal
// window that stands over it now (a sheet, a box), which a box under it could not be answered
// through, and which has the keyboard back as the box closes.
QWidget* boxOver(QWidget* parent)
{
    QWidget* over = shownWindowOf(parent);
    QWidget* modal = QApplication::activeModalWidget();
    if (!over || !modal || modal == over || !modal->isVisible())
        return over;
    if (modal->windowModality() == Qt::ApplicationModal)
        return modal;
    for (QWidget* w = modal->parentWidget() ? modal->parentWidget()->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == over)
            return modal;
    return over;
}

// An in-place editor of a list is open (a name, a group name, a grid cell being typed).
bool anInPlaceEditIsOpen()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        if (const auto* list = qobject_cast<ListBox*>(widget); list && list->isEditing())
            return true;
    return false;
}

// The user is typing, has just clicked, has a name open in place, or is choosing in a menu.
bool userIsAtWork()
{
    return KeyboardActivity::keysStillComing() || anInPlaceEditIsOpen() || QApplication::activePopupWidget();
}

NoticeArea::Notice noticeOf(const HeldMessage& m)
{
    return {m.title, m.about, m.explanation, m.kind != UserMessages::Kind::Information};
}

// The messages and questions that came on their own and are not in a window's notices yet, in
// the order they came.
QList<HeldMessage> s_waiting;
QPointer<QTimer> s_waitingTimer;
constexpr int LookForAPauseMs = 100;

void logMessage(const HeldMessage& m)
{
    qWarning("%s", qPrintable(NoticeArea::logLine(noticeOf(m))));
}

// Nobody reads the messages still waiting, nor the notices still open, when the program ends:
// they go to the log, which is where a notice's side file can still be found. A question still
// waiting is given up: its asker gets its cancel answer.
void logWaitingMessages()
{
    QList<HeldMessage> waiting = std::exchange(s_waiting, {});
    waiting += std::exchange(s_held, {});
    for (const HeldMessage& m : std::as_const(waiting)) {
        if (m.question)
            m.question->finish(-1);
        else
            logMessage(m);
    }
}

// The main window is on screen: a question asked in its notices can be seen and answered there.
bool onScreen(const QWidget* window)
{
    return window->isVisible() && !window->isMinimized();
}

void logOpenNotices()
{
    for (NoticeArea* area : NoticeArea::all())
        for (const NoticeArea::Notice& notice : area->takeNotices())
            qWarning("%s", qPrintable(NoticeArea::logLine(notice)));
}

// A message or a question that came on its own goes into the notices of the window it belongs to
// (the main window's): it is no window of its own, takes no keys, covers nothing, and the user goes
// on working and closes or answers it when they choose. It goes in at once where the window can
// make room below everything the user works in; where it cannot (maximised, or at the screen's
// bottom) the strip takes its room from the form's bottom edge, and then only once the user
// pauses, so that nothing moves under a click or a key on its way. A question waits while its
// window is not on screen (hidden while the interval scanner runs), as nobody could answer it
// there; what came after it goes on meanwhile.
void openWaitingMessages()
{
    for (qsizetype i = 0; i < s_waiting.size() && !s_holding && !s_endingWithoutWaiting;) {
        const HeldMessage m = s_waiting.at(i);
        NoticeArea* area = NoticeArea::of(m.parent);
        if (!area) // the start, before the window is up
            return;
        if (m.question && !onScreen(area->window())) {
            ++i;
            continue;
        }
        const NoticeArea::Notice notice = noticeOf(m);
        const QStringList buttons = m.question ? m.question->buttons : QStringList();
        if (!area->takesWithoutMoving(notice, buttons) && userIsAtWork())
            return;
        s_waiting.removeAt(i);
        if (!m.question) {
            if (m.kind == UserMessages::Kind::Error)
                UserMessages::beep();
            area->add(notice);
            continue;
        }
        const std::weak_ptr<Question> asked = m.question;
        m.question->area = area;
        m.question->shown =
            area->ask(notice, buttons, m.question->defaultIndex, m.question->cancelIndex, [asked](int index) {
                if (const std::shared_ptr<Question> question = asked.lock())
                    question->finish(index);
            });
    }
    if (s_waiting.isEmpty() && s_waitingTimer)
        s_waitingTimer->stop();
}

void waitForAPauseToOpen(const HeldMessage& m)
{
    s_waiting.append(m);
    if (!s_waitingTimer) {
        s_waitingTimer = new QTimer(qApp);
        s_waitingTimer->setInterval(LookForAPauseMs);
        QObject::connect(s_waitingTimer, &QTimer::timeout, s_waitingTimer, &openWaitingMessages);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s_waitingTimer, [] {
            logWaitingMessages();
            logOpenNotices();
        });
    }
    s_waitingTimer->start();
}

// A box that answers the user's own key, click or close has the keyboard as it shows, and keeps it
// from the windows it blocks while it is up. Qt asks the window manager for it with the time of
// the user's last key or click; a window manager that has moved the keyboard since (to another
// window of the program, as the window the user acted in closed) refuses that request for its old
// time, and Qt, counting the keyboard in a window the box blocks, drops the keys: the box would
// take none until clicked.
class KeyboardOnceShown : public QObject
{
public:
    explicit KeyboardOnceShown(QWidget* box)
        : m_box(box)
    {
        box->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (focus && m_shown && blocked(focus))
                giveLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::Show && m_box->windowHandle())
            m_box->windowHandle()->installEventFilter(this);
        else if (m_box && watched == m_box->windowHandle() && event->type() == QEvent::Expose
                 && m_box->windowHandle()->isExposed() && !m_shown) {
            m_shown = true;
            giveLater();
        }
        return false;
    }

private:
    // Once the window manager has had its say on what it was told.
    void giveLater()
    {
        QTimer::singleShot(0, this, [this] {
            QWindow* focus = QGuiApplication::focusWindow();
            if (m_box && m_box->isVisible() && focus != m_box->windowHandle() && (!focus || blocked(focus)))
                WindowClicks::giveKeyboardTo(m_box);
        });
    }

    // Whether the box blocks the window, as Qt decides for a modal window: every other window of the
    // program, or those that stand on the same window as the box does; never one that stands on the
    // box (the lock's login), nor any while a modal window newer than the box is up.
    bool blocked(const QWindow* window) const
    {
        const QWindow* own = m_box ? m_box->windowHandle() : nullptr;
        if (!own || window == own || QGuiApplication::modalWindow() != own)
            return false;
        const auto up = [](const QWindow* w) { return w->parent() ? w->parent() : w->transientParent(); };
        for (const QWindow* w = window; w; w = up(w))
            if (w == own)
                return false;
        if (m_box->windowModality() == Qt::ApplicationModal)
            return true;
        for (const QWindow* w = window; w; w = up(w))
            for (const QWindow* m = up(own); m; m = up(m))
                if (w == m)
                    return true;
        return false;
    }

    QPointer<QWidget> m_box;
    bool m_shown = false;
};

// A question that came on its own is a notice with its buttons in the main window's strip. It
// takes no key typed anywhere else: the user answers it with a click on a button, or brings the
// keyboard to it (F6, Tab). The caller waits for the answer while the program works on. It waits
// for the unlock while the window is locked, and for the window to be on screen. A program that
// ends meanwhile (endWithoutWaiting) gives its cancel answer, or an empty one.
QString askInTheNotices(QWidget* parent,
                        const QString& message,
                        const QString& explanation,
                        const QStringList& buttons,
                        int defaultIndex,
                        int cancelIndex,
                        UserMessages::Kind kind)
{
    const auto question = std::make_shared<Question>();
    question->message = message;
    question->buttons = buttons;
    question->defaultIndex = defaultIndex;
    question->cancelIndex = cancelIndex;
    if (!s_endingWithoutWaiting) {
        s_asking.append(question);
        const HeldMessage m{parent, message, explanation, kind, {}, question};
        if (s_holding) {
            s_held.append(m);
        } else {
            waitForAPauseToOpen(m);
            openWaitingMessages();
        }
        QEventLoop loop;
        question->loop = &loop;
        if (!question->over)
            loop.exec(QEventLoop::DialogExec);
        s_asking.removeAll(question);
        if (question->area && question->shown)
            question->area->takeBack(question->shown);
    }
    if (question->chosen >= 0 && question->chosen < buttons.size())
        return buttons.at(question->chosen);
    if (cancelIndex >= 0 && cancelIndex < buttons.size())
        return buttons.at(cancelIndex);
    return {};
}

} // namespace

void UserMessages::beep()
{
    ++s_beeps;
    if (!s_testMode)
        QApplication::beep();
}

void UserMessages::show(
    QWidget* parent, const QString& title, const QString& explanation, Kind kind, const QString& about)
{
    if (s_holding) {
        s_held.append({parent, title, explanation, kind, about, {}});
        return;
    }
    s_shown.append({title, explanation, {}, {}, about});
    if (s_testMode) {
        if (kind == Kind::Error)
            beep();
        if (s_whileMessageOpen)
            std::exchange(s_whileMessageOpen, {})();
        return;
    }
    if (s_endingWithoutWaiting) {
        logMessage({parent, title, explanation, kind, about, {}});
        return;
    }
    // With no window to list it in (the program could not start), it is an ordinary box.
    if (!KeyboardActivity::answeringTheUser() && NoticeArea::of(parent)) {
        waitForAPauseToOpen({parent, title, explanation, kind, about, {}});
        openWaitingMessages();
        return;
    }
    // The answer to the user's own key, click or close: expected, and read before going on.
    if (kind == Kind::Error)
        beep();
    QWidget* over = boxOver(parent);
    QMessageBox box(over);
    box.setIcon(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Warning);
    setPlainTexts(box, title, explanation);
    box.setStandardButtons(QMessageBox::Ok);
    if (over)
        box.setWindowModality(Qt::WindowModal);
    s_openMessages.append(&box);
    const auto closed = qScopeGuard([&box] { s_openMessages.removeAll(&box); });
    const KeyboardOnceShown keys(&box);
    box.exec();
}

QString UserMessages::ask(QWidget* parent,
                          const QString& message,
                          const QString& explanation,
                          const QStringList& buttons,
                          int defaultIndex,
                          int cancelIndex,
                          Kind kind)
{
    if (kind == Kind::Error)
        beep();
    QString answer;
    if (s_testMode) {
        if (s_whileOpen)
            std::exchange(s_whileOpen, {})();
        if (!s_answers.isEmpty())
            answer = s_answers.takeFirst();
        else if (defaultIndex >= 0 && defaultIndex < buttons.size())
            answer = buttons.at(defaultIndex);
        s_shown.append({message, explanation, buttons, plain(answer), {}});
        return answer;
    }

    // One that came on its own is asked in the main window's notices; with no window to ask it in
    // (the program could not start), it is an ordinary box.
    if (!KeyboardActivity::answeringTheUser() && NoticeArea::of(parent)) {
        answer = askInTheNotices(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind);
        s_shown.append({message, explanation, buttons, plain(answer), {}});
        return answer;
    }
    // The answer to the user's own key, click or close: a box, with the keyboard as it shows.
    QWidget* over = boxOver(parent);
    // Made here and ended here; a window under it that is deleted while it is up takes it along.
    const QPointer<QMessageBox> box = new QMessageBox(over);
    const auto ended = qScopeGuard([&box] { delete box.data(); });
    box->setIcon(kind == Kind::Information ? QMessageBox::Question : QMessageBox::Warning);
    setPlainTexts(*box, message, explanation);
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        auto role = i == cancelIndex ? QMessageBox::RejectRole
                                     : (i == defaultIndex ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole);
        QPushButton* button = box->addButton(buttons.at(i), role);
        made.append(button);
        if (i == defaultIndex)
            box->setDefaultButton(button);
        if (i == cancelIndex)
            box->setEscapeButton(button);
    }
    if (over)
        box->setWindowModality(Qt::WindowModal);
    {
        const KeyboardOnceShown keys(box);
        box->exec();
    }
    const int chosen = box ? made.indexOf(box->clickedButton()) : -1;
    if (chosen >= 0)
        answer = buttons.at(chosen);
    else if (cancelIndex >= 0 && cancelIndex < buttons.size())
        answer = buttons.at(cancelIndex);
    s_shown.append({message, explanation, buttons, plain(answer), {}});
    return answer;
}

void UserMessages::holdMessages()
{
    s_holding = true;
}

void UserMessages::releaseMessages(bool show)
{
    s_holding = false;
    const QList<HeldMessage> held = std::exchange(s_held, {});
    for (const HeldMessage& m : held) {
        if (!show && m.question)
            m.question->finish(-1); // the program ends locked: nobody answers it
        else if (!show)
            logMessage(m); // the program ends locked: the log keeps them
        else if (s_testMode)
            UserMessages::show(m.parent, m.title, m.explanation, m.kind, m.about);
        else
            waitForAPauseToOpen(m); // opens once the user, just back, pauses
    }
    if (show && !s_testMode)
        openWaitingMessages();
}

void UserMessages::endWithoutWaiting()
{
    s_endingWithoutWaiting = true;
    logWaitingMessages();
    for (const std::shared_ptr<Question>& question : std::as_const(s_asking))
        question->finish(-1);
    for (const QPointer<QMessageBox>& box : std::as_const(s_openMessages))
        if (box)
            box->done(0);
}

void UserMessages::waitForAnswersAgain()
{
    s_endingWithoutWaiting = false;
}

void UserMessages::setTestMode(bool on)
{
    s_testMode = on;
}

bool UserMessages::testMode()
{
    return s_testMode;
}

void UserMessages::queueAnswer(const QString& caption)
{
    s_answers.append(caption);
}

void UserMessages::whileNextQuestionOpen(std::function<void()> work)
{
    s_whileOpen = std::move(work);
}

void UserMessages::whileNextMessageOpen(std::function<void()> work)
{
    s_whileMessageOpen = std::move(work);
}

QList<UserMessages::Shown> UserMessages::shown()
{
    return s_shown;
}

UserMessages::Shown UserMessages::lastShown()
{
    return s_shown.isEmpty() ? Shown{} : s_shown.last();
}

void UserMessages::clearShown()
{
    s_shown.clear();
    s_answers.clear();
    s_whileOpen = {};
    s_whileMessageOpen = {};
    s_beeps = 0;
    s_holding = false;
    s_held.clear();
    s_waiting.clear();
    for (const std::shared_ptr<Question>& question : std::as_const(s_asking))
        question->finish(-1);
    for (NoticeArea* area : NoticeArea::all())
        while (!area->notices().isEmpty())
            area->closeNotice(0);
    for (const QPointer<QMessageBox>& box : std::exchange(s_openMessages, {}))
        if (box)
            box->done(0);
}

int UserMessages::questionsWaiting()
{
    return int(std::count_if(s_asking.cbegin(), s_asking.cend(), [](const std::shared_ptr<Question>& question) {
        return !question->over && !question->shown;
    }));
}

bool UserMessages::askedInTheNotices(const QString& message)
{
    return std::any_of(s_asking.cbegin(), s_asking.cend(), [&message](const std::shared_ptr<Question>& question) {
        return !question->over && question->message == message;
    });
}

int UserMessages::beepCount()
{
    return s_beeps;
}
