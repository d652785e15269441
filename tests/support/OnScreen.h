#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <type_traits>

class QAbstractButton;
class QMessageBox;
class QWidget;

// What the program shows the user, read as they see it: the message boxes up, the notices listed
// in a window's notice strip.
namespace OnScreen {

// The message boxes on screen now with this title line (all of them when title is empty).
QList<QMessageBox*> boxesShown(const QString& title = {});
// The notices listed in the window's notice strip, newest (topmost) first.
QList<QWidget*> noticesIn(const QWidget* window);
// A notice's head line: its title, and what it is about.
QString headOf(const QWidget* notice);
QAbstractButton* closeOf(const QWidget* notice);
// The questions asked in the notices of any window now with this title line (all of them when
// title is empty), newest (topmost) first.
QList<QWidget*> questionsShown(const QString& title = {});
// The button of a question in the notices that reads caption ('&' left out).
QAbstractButton* answerOf(const QWidget* question, const QString& caption);
// The questions' title lines, newest first.
QStringList questionTitles();
// What is on the screen now, in a line for a failure's message: the windows shown, the active
// one, the one with the X server's input focus, the modal one and the focused control.
QString scene();

} // namespace OnScreen

// Work done from inside the loop a box, a question or a chooser runs, one step a tick: a step that
// returns false is tried again at the next tick. A failing test cannot hang: a step still not done
// boundMs after it came up (however long each try of it blocks) gives up, and then nothing waits
// any more for an answer or an unlock, and every dialog still up is closed. A step may say what
// it waits for: a step that gave up names it, with what was on the screen then.
class Steps : public QObject
{
public:
    struct Step
    {
        template <class F, std::enable_if_t<std::is_invocable_r_v<bool, F&>, int> = 0>
        Step(F f)
            : run(std::move(f))
        {}
        template <class F>
        Step(QString waitsFor, F f)
            : what(std::move(waitsFor))
            , run(std::move(f))
        {}
        QString what;
        std::function<bool()> run;
    };
    static constexpr int BoundMs = 15000;

    explicit Steps(QList<Step> steps, int boundMs = BoundMs);
    ~Steps() override;
    // Every step was done (none gave up).
    bool done() const { return m_steps.isEmpty() && !m_gaveUp; }
    bool gaveUp() const { return m_gaveUp; }
    // Done or given up.
    bool ended() const { return m_steps.isEmpty(); }
    // Turns the event loop until the steps are done or gave up: true when done.
    bool finish();
    // The step the steps stopped at, counted from 1 (one past the last when all were done).
    int at() const { return m_at; }
    // Where the steps stand, for a failure's message: the step that gave up, what it waited for,
    // how long, and what was on the screen as it gave up.
    QString where() const;

private:
    void tick();
    void giveUp();

    QList<Step> m_steps;
    int m_count = 0;
    int m_boundMs;
    QTimer m_timer;
    QElapsedTimer m_since; // since the step now first came up (or the last was done)
    bool m_running = false;
    bool m_gaveUp = false;
    int m_at = 1;
    QString m_stopped;
};

// Fails the test with where the steps stopped unless every step is done (waiting for them first).
#define QVERIFY_STEPS_DONE(steps)                                                                  \
    do {                                                                                           \
        const bool stepsDone = (steps).finish();                                                   \
        QVERIFY2(stepsDone, qPrintable((steps).where()));                                          \
    } while (false)
