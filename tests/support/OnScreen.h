#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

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

} // namespace OnScreen

// Work done from inside the loop a box, a question or a chooser runs, one step a tick: a step that
// returns false is tried again at the next tick. A failing test cannot hang: once the steps stop
// moving, nothing waits any more for an answer or an unlock, and every dialog still up is closed.
class Steps : public QObject
{
public:
    using Step = std::function<bool()>;

    explicit Steps(QList<Step> steps);
    ~Steps() override;
    bool done() const { return m_steps.isEmpty(); }
    // The step the steps stopped at, counted from 1 (one past the last when all were done).
    int at() const { return m_at; }

private:
    void tick();

    QList<Step> m_steps;
    QTimer m_timer;
    bool m_running = false;
    bool m_gaveUp = false;
    int m_stuck = 0;
    int m_at = 1;
};
