#include "platform/UserMessages.h"

#include "platform/KeyboardActivity.h"
#include "platform/KeyboardOnceShown.h"
#include "platform/ListBox.h"
#include "platform/NoticeArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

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

// A question that came on its own, asked in the main window's notices. Nobody waits for it: the
// button pressed runs what it starts, then.
struct Question
{
    UserMessages::QuestionId id = 0;
    QString message;
    QString explanation;
    QStringList buttons;
    int defaultIndex = 0;
    int cancelIndex = -1;
    UserMessages::Answered answered;
    // In a test: what runs while it is open, before its answer comes (whileNextQuestionOpen), and
    // where it is in the texts shown, its answer filled in once it comes.
    std::function<void()> whileOpen;
    qsizetype shownAt = -1;
    bool over = false;
    // In the strip once it shows there.
    QPointer<NoticeArea> area;
    QPointer<QWidget> shown;
};

// A plain notice that came on its own, until it is in the strip and as long as it is there.
struct Told
{
    UserMessages::NoticeId id = 0;
    QPointer<NoticeArea> area;
    QPointer<QWidget> shown;
    bool inStrip = false;
};

struct HeldMessage
{
    QPointer<QWidget> parent;
    QString title;
    QString explanation;
    UserMessages::Kind kind;
    QString about;
    std::shared_ptr<Question> question; // none for a plain message
    std::shared_ptr<Told> told;         // a plain message's, once it is to go into the notices
};
QString plain(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

bool s_holding = false;
QList<HeldMessage> s_held;
bool s_endingWithoutWaiting = false;
QList<QPointer<QMessageBox>> s_openMessages;
// Every question asked in the notices and not answered yet, shown or still waiting.
QList<std::shared_ptr<Question>> s_asking;
UserMessages::QuestionId s_lastQuestionId = 0;
// The plain notices that came on its own and may still be in the notices, or wait to go there.
QList<std::shared_ptr<Told>> s_told;

// Forgets the notices the user closed meanwhile.
void forgetClosedNotices()
{
    s_told.removeIf([](const std::shared_ptr<Told>& told) { return told->inStrip && !told->shown; });
}

// The question leaves the notices, answered or not; false when it had left them already.
bool leave(const std::shared_ptr<Question>& question)
{
    if (std::exchange(question->over, true))
        return false;
    s_asking.removeAll(question);
    if (question->area && question->shown)
        question->area->takeBack(question->shown);
    question->whileOpen = {};
    return true;
}

// The question that left the notices was answered with caption (empty: no button was given, which
// starts nothing).
void runAnswer(const std::shared_ptr<Question>& question, const QString& caption)
{
    if (question->shownAt >= 0 && question->shownAt < s_shown.size())
        s_shown[question->shownAt].answer = plain(caption);
    else
        s_shown.append({question->message, question->explanation, question->buttons, plain(caption), {}});
    // Run once the press is handled, as the answer to it: what it starts (a box, a new library)
    // is the user's, and the button pressed is gone from the strip by then.
    UserMessages::Answered answered = std::exchange(question->answered, {});
    if (answered && !caption.isEmpty())
        QTimer::singleShot(0, qApp, [answered = std::move(answered), caption] {
            if (s_endingWithoutWaiting)
                return;
            const KeyboardActivity::UserRequest answering;
            answered(caption);
        });
}

// The question leaves the notices: answered with the button at index, which then runs what it
// starts, or dropped (-1: taken back, the program ends), which runs nothing.
void finish(const std::shared_ptr<Question>& question, int index)
{
    if (!leave(question))
        return;
    if (index >= 0 && index < question->buttons.size())
        runAnswer(question, question->buttons.at(index));
}

// In a test: the next queued answer, or the default button when none is queued.
QString nextAnswer(const QStringList& buttons, int defaultIndex)
{
    if (!s_answers.isEmpty())
        return s_answers.takeFirst();
    return defaultIndex >= 0 && defaultIndex < buttons.size() ? buttons.at(defaultIndex) : QString();
}

// In a test nobody presses a button in the notices: a question is recorded as it goes there, and
// takes the next queued answer then, so that answers are queued in the order questions are asked.
// That answer is given from the event loop once the asking call has returned, as the user's press
// would come, after the work meanwhile (whileNextQuestionOpen), which runs with the question still
// open. Taken back or dropped before then, it runs nothing, and its answer stays empty.
void askInATest(const std::shared_ptr<Question>& question)
{
    question->shownAt = s_shown.size();
    s_shown.append({question->message, question->explanation, question->buttons, {}, {}});
    QTimer::singleShot(0,
                       qApp,
                       [asked = std::weak_ptr<Question>(question),
                        answer = nextAnswer(question->buttons, question->defaultIndex)] {
                           const std::shared_ptr<Question> question = asked.lock();
                           if (!question || question->over)
                               return;
                           if (std::function<void()> work = std::exchange(question->whileOpen, {}))
                               work();
                           if (leave(question))
                               runAnswer(question, answer);
                       });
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
// waiting is given up: nothing it would start runs.
void logWaitingMessages()
{
    QList<HeldMessage> waiting = std::exchange(s_waiting, {});
    waiting += std::exchange(s_held, {});
    for (const HeldMessage& m : std::as_const(waiting)) {
        logMessage(m);
        if (m.question)
            finish(m.question, -1);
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
// on working and closes or answers it when they choose. A plain message goes in at once where the
// window can make room below everything the user works in; where it cannot (maximised, or at the
// screen's bottom) the strip takes its room from the form's bottom edge, and then only once the
// user pauses, so that nothing moves under a click or a key on its way. A question goes in at once
// (the strip gives it the room its buttons need), unless its window is not on screen (hidden while
// the interval scanner runs), as nobody could answer it there; what came after it goes on meanwhile.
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
            QWidget* shown = area->add(notice);
            if (m.told) {
                m.told->area = area;
                m.told->shown = shown;
                m.told->inStrip = true;
            }
            continue;
        }
        const std::weak_ptr<Question> asked = m.question;
        m.question->area = area;
        m.question->shown =
            area->ask(notice, buttons, m.question->defaultIndex, m.question->cancelIndex, [asked](int index) {
                if (const std::shared_ptr<Question> question = asked.lock())
                    finish(question, index);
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

// A question that came on its own is a notice with its buttons in the main window's strip. It
// takes no key typed anywhere else: the user answers it with a click on a button, or brings the
// keyboard to it (F6, Tab). It waits for the unlock while the window is locked, and for the window
// to be on screen; nobody waits for it. In a test it is answered from the event loop instead.
UserMessages::QuestionId askInTheNotices(QWidget* parent,
                                         const QString& message,
                                         const QString& explanation,
                                         const QStringList& buttons,
                                         int defaultIndex,
                                         int cancelIndex,
                                         UserMessages::Kind kind,
                                         UserMessages::Answered answered)
{
    if (s_endingWithoutWaiting) {
        logMessage({parent, message, explanation, kind, {}, {}});
        return 0;
    }
    const auto question = std::make_shared<Question>();
    question->id = ++s_lastQuestionId;
    question->message = message;
    question->explanation = explanation;
    question->buttons = buttons;
    question->defaultIndex = defaultIndex;
    question->cancelIndex = cancelIndex;
    question->answered = std::move(answered);
    if (s_testMode)
        question->whileOpen = std::exchange(s_whileOpen, {});
    s_asking.append(question);
    const HeldMessage m{parent, message, explanation, kind, {}, question};
    if (s_holding) {
        s_held.append(m);
    } else if (s_testMode) {
        askInATest(question);
    } else {
        waitForAPauseToOpen(m);
        openWaitingMessages();
    }
    return question->id;
}

// A question asked as a box: answered runs with the answer before this returns. No question in the
// notices names it.
UserMessages::QuestionId askInABox(QWidget* parent,
                                   const QString& message,
                                   const QString& explanation,
                                   const QStringList& buttons,
                                   int defaultIndex,
                                   int cancelIndex,
                                   UserMessages::Kind kind,
                                   const UserMessages::Answered& answered)
{
    const QString answer = UserMessages::ask(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind);
    // After an end nothing a question started goes on.
    if (!answer.isEmpty() && answered && !s_endingWithoutWaiting)
        answered(answer);
    return 0;
}

std::shared_ptr<Question> askedWith(UserMessages::QuestionId id)
{
    for (const std::shared_ptr<Question>& question : std::as_const(s_asking))
        if (question->id == id)
            return question;
    return {};
}

} // namespace

void UserMessages::beep()
{
    ++s_beeps;
    if (!s_testMode)
        QApplication::beep();
}

UserMessages::NoticeId UserMessages::show(
    QWidget* parent, const QString& title, const QString& explanation, Kind kind, const QString& about)
{
    const auto toldOnItsOwn = [] {
        forgetClosedNotices();
        const auto told = std::make_shared<Told>();
        told->id = ++s_lastQuestionId;
        s_told.append(told);
        return told;
    };
    if (s_holding) {
        const std::shared_ptr<Told> told = toldOnItsOwn();
        s_held.append({parent, title, explanation, kind, about, {}, told});
        return told->id;
    }
    s_shown.append({title, explanation, {}, {}, about});
    if (s_testMode) {
        if (kind == Kind::Error)
            beep();
        if (s_whileMessageOpen)
            std::exchange(s_whileMessageOpen, {})();
        return 0;
    }
    if (s_endingWithoutWaiting) {
        logMessage({parent, title, explanation, kind, about, {}, {}});
        return 0;
    }
    // With no window to list it in (the program could not start), it is an ordinary box.
    if (!KeyboardActivity::answeringTheUser() && NoticeArea::of(parent)) {
        const std::shared_ptr<Told> told = toldOnItsOwn();
        waitForAPauseToOpen({parent, title, explanation, kind, about, {}, told});
        openWaitingMessages();
        return told->id;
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
    return 0;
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
        answer = nextAnswer(buttons, defaultIndex);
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

UserMessages::QuestionId UserMessages::askOnItsOwn(QWidget* parent,
                                                  const QString& message,
                                                  const QString& explanation,
                                                  const QStringList& buttons,
                                                  int defaultIndex,
                                                  int cancelIndex,
                                                  Kind kind,
                                                  Answered answered)
{
    // Where the user's own act is answered, the answer is there at once.
    if (KeyboardActivity::answeringTheUser())
        return askInABox(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind, answered);
    return askAside(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind, std::move(answered));
}

UserMessages::QuestionId UserMessages::askAside(QWidget* parent,
                                                const QString& message,
                                                const QString& explanation,
                                                const QStringList& buttons,
                                                int defaultIndex,
                                                int cancelIndex,
                                                Kind kind,
                                                Answered answered)
{
    // Where there is no window to ask in, the answer is there at once.
    if (!NoticeArea::of(parent))
        return askInABox(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind, answered);
    if (kind == Kind::Error)
        beep();
    return askInTheNotices(parent, message, explanation, buttons, defaultIndex, cancelIndex, kind, std::move(answered));
}

void UserMessages::takeBack(NoticeId id)
{
    if (id == 0)
        return;
    const auto toldAt = std::find_if(s_told.cbegin(), s_told.cend(), [id](const auto& told) { return told->id == id; });
    if (toldAt != s_told.cend()) {
        const std::shared_ptr<Told> told = *toldAt;
        s_told.erase(toldAt);
        const auto isIt = [&told](const HeldMessage& m) {
            return m.told == told;
        };
        s_waiting.removeIf(isIt);
        s_held.removeIf(isIt);
        if (told->area && told->shown)
            told->area->takeBack(told->shown);
        return;
    }
    const std::shared_ptr<Question> question = askedWith(id);
    if (!question)
        return;
    const auto isIt = [&question](const HeldMessage& m) {
        return m.question == question;
    };
    s_waiting.removeIf(isIt);
    s_held.removeIf(isIt);
    finish(question, -1);
}

void UserMessages::reword(QuestionId id, const QString& explanation)
{
    const std::shared_ptr<Question> question = askedWith(id);
    if (!question || question->explanation == explanation)
        return;
    question->explanation = explanation;
    for (QList<HeldMessage>* list : {&s_waiting, &s_held})
        for (HeldMessage& m : *list)
            if (m.question == question)
                m.explanation = explanation;
    if (question->area && question->shown)
        question->area->reword(question->shown, explanation);
    if (s_testMode && question->shownAt >= 0 && question->shownAt < s_shown.size())
        s_shown[question->shownAt].explanation = explanation;
}

bool UserMessages::stillAsking(QuestionId id)
{
    return id != 0 && askedWith(id) != nullptr;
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
        if (m.told && (!show || s_testMode))
            s_told.removeAll(m.told); // logged, or only recorded: in no notices
        if (!show && m.question)
            finish(m.question, -1); // the program ends locked: nobody answers it
        else if (!show)
            logMessage(m); // the program ends locked: the log keeps them
        else if (s_testMode && m.question)
            askInATest(m.question);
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
    for (const std::shared_ptr<Question>& question : QList(s_asking))
        finish(question, -1);
    for (const QPointer<QMessageBox>& box : std::as_const(s_openMessages))
        if (box)
            box->done(0);
}

void UserMessages::showMessagesAgain()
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
    s_told.clear();
    for (const std::shared_ptr<Question>& question : QList(s_asking))
        finish(question, -1);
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

int UserMessages::beepCount()
{
    return s_beeps;
}
