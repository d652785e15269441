/*
 * Finds what the program has up on screen by walking top-level widgets and their children by known
 * object names, and scene() sums it up in one line for failure messages. Steps drives a test as a
 * list of steps tried from a 20 ms timer. Each step's run() is called until it returns true, and a
 * step that has not passed within boundMs makes the run give up, after which visible dialogs are
 * closed.
 */
#include "support/OnScreen.h"

#include "platform/UserMessages.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

QList<QMessageBox*> OnScreen::boxesShown(const QString& title)
{
    QList<QMessageBox*> found;
    // title is matched against the box's main text, not its window title; an empty title takes
    // every visible box.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->isVisible() && (title.isEmpty() || box->text() == title))
            found << box;
    return found;
}

QList<QWidget*> OnScreen::noticesIn(const QWidget* window)
{
    QList<QWidget*> found;
    // Notices count only while their area is visible; findChildren searches every level below it.
    if (const auto* area = window->findChild<QWidget*>(QStringLiteral("noticeArea")); area && area->isVisible())
        for (QWidget* notice : area->findChildren<QWidget*>(QStringLiteral("notice")))
            if (notice->isVisible())
                found << notice;
    // Sorted from top to bottom by position on screen, so index 0 is the highest.
    std::sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return found;
}

QString OnScreen::headOf(const QWidget* notice)
{
    const auto* head = notice->findChild<QLabel*>(QStringLiteral("noticeTitle"));
    return head ? head->text() : QString();
}

QAbstractButton* OnScreen::closeOf(const QWidget* notice)
{
    return notice->findChild<QAbstractButton*>(QStringLiteral("noticeClose"));
}

QList<QWidget*> OnScreen::questionsShown(const QString& title)
{
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const auto* area = window->findChild<QWidget*>(QStringLiteral("noticeArea"));
        if (!area || !area->isVisible())
            continue;
        for (QWidget* question : area->findChildren<QWidget*>(QStringLiteral("question")))
            if (question->isVisible() && (title.isEmpty() || headOf(question) == title))
                found << question;
    }
    std::sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return found;
}

QAbstractButton* OnScreen::answerOf(const QWidget* question, const QString& caption)
{
    // The '&' marks are taken out of caption only, so "&Save" finds a button whose text is "Save".
    const QString wanted = QString(caption).remove(QLatin1Char('&'));
    for (QAbstractButton* button : question->findChildren<QAbstractButton*>(QStringLiteral("questionButton")))
        if (button->text() == wanted)
            return button;
    return nullptr;
}

QStringList OnScreen::questionTitles()
{
    QStringList titles;
    for (const QWidget* question : questionsShown())
        titles << headOf(question);
    return titles;
}

namespace {

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("none");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    // Only windows show a title, and a message box's main text takes the place of its title.
    QString title = widget->isWindow() ? widget->windowTitle() : QString();
    if (const auto* box = qobject_cast<const QMessageBox*>(widget))
        title = box->text();
    if (!title.isEmpty())
        name += QStringLiteral(" \u201c") + title + QStringLiteral("\u201d");
    return name;
}

} // namespace

QString OnScreen::scene()
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown << nameOf(window);
    const QStringList questions = questionTitles();
    if (!questions.isEmpty())
        shown << QStringLiteral("questions in the notices: ") + questions.join(QStringLiteral(" | "));
    // The X focus is looked up only when XKeys is available, and reads none otherwise.
    return QStringLiteral("shown: %1; active: %2; X focus: %3; modal: %4; focus: %5")
        .arg(shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", ")),
             nameOf(QApplication::activeWindow()),
             nameOf(XKeys::available() ? XWindows::withInputFocus() : nullptr),
             nameOf(QApplication::activeModalWidget()),
             nameOf(QApplication::focusWidget()));
}

Steps::Steps(QList<Step> steps, int boundMs)
    : m_steps(std::move(steps))
    , m_count(int(m_steps.size()))
    , m_boundMs(boundMs)
{
    // m_since times the current step, and each step that passes restarts it.
    m_since.start();
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start();
}

Steps::~Steps()
{
    // Paired with the endWithoutWaiting call in giveUp.
    if (m_gaveUp)
        UserMessages::showMessagesAgain();
}

bool Steps::finish()
{
    // Each step that is left gives up within its bound, unless a try of it never returns.
    const int bound = (m_count - m_at + 2) * (m_boundMs + 10000);
    // Example: 3 steps left with boundMs 5000 wait at most (3 + 2) × 15000 = 75000 ms.
    QTest::qWaitFor([this] { return ended(); }, bound);
    return done();
}

QString Steps::where() const
{
    if (done())
        return QStringLiteral("all %1 steps done").arg(m_count);
    if (m_gaveUp)
        return m_stopped;
    return QStringLiteral("still at step %1 of %2 after %3 s; %4")
        .arg(m_at)
        .arg(m_count)
        .arg(double(m_since.elapsed()) / 1000.0, 0, 'f', 1)
        .arg(OnScreen::scene());
}

void Steps::giveUp()
{
    // Steps that passed have been removed, so the first one left is the one that was stuck.
    const QString what = m_steps.first().what;
    m_stopped = QStringLiteral("step %1 of %2 gave up after %3 s%4; %5")
                    .arg(m_at)
                    .arg(m_count)
                    .arg(double(m_since.elapsed()) / 1000.0, 0, 'f', 1)
                    .arg(what.isEmpty() ? QString() : QStringLiteral(", waiting for ") + what)
                    .arg(OnScreen::scene());
    qWarning("%s", qPrintable(m_stopped));
    // With the list cleared, tick tries no step again.
    m_steps.clear();
    m_gaveUp = true;
    UserMessages::endWithoutWaiting();
}

void Steps::tick()
{
    // A step may run an event loop of its own, as a modal dialog does, while the timer keeps
    // firing; this guard keeps it to one try at a time.
    if (m_running)
        return;
    m_running = true;
    // The guard resets m_running on every way out of tick.
    const auto ran = qScopeGuard([this] { m_running = false; });
    if (!m_steps.isEmpty() && m_steps.first().run()) {
        m_steps.removeFirst();
        ++m_at;
        m_since.restart();
    } else if (m_since.elapsed() > m_boundMs) {
        // Stuck (or done, with a box left up): let nothing wait any more, and close what is up.
        if (!m_steps.isEmpty())
            giveUp();
        // Runs on every tick past the bound, even with no steps left, so a dialog still up after
        // the last step is closed too.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->done(0);
    }
}
