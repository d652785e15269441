/*
 * Runs all animation tasks from one process-wide list on a shared repeating timer. Run adds a
 * task, starting the timer if needed and settling clashes with tasks already on the same item.
 * Each tick starts new tasks and gives each a frame once a frame period has passed since its last
 * one. It then finishes completed tasks, launching their queued successors and completion
 * callbacks. An empty list stops and deletes the timer until the next Run.
 */
#include "controls/AKCore.h"

#include "controls/AKMoveTask.h"

#include "controls/AKEasing.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <stdexcept>

AKTimer::AKTimer(QObject* parent) : QTimer(parent)
{
    setInterval(10);
    setSingleShot(false);
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, [] { AKCore::tick(); });
}

namespace AKCore
{
namespace
{
struct Scheduler
{
    QList<AKTaskPtr> tasks;
    // Can be true with no AKTimer when autoTimer is off; timer reads null once its QTimer object
    // has been deleted.
    bool timerExists = false;
    QPointer<AKTimer> timer;
    bool autoTimer = true;
    std::function<double()> clock;
};

Scheduler& scheduler()
{
    static Scheduler s;
    return s;
}

double systemClock()
{
    // Microseconds of a steady clock, far from 0: 0 marks a task that has not started or had
    // no frame yet, and a new task's first frame must come at once.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) + 1.0e7;
}
} // namespace

double now()
{
    return scheduler().clock ? scheduler().clock() : systemClock();
}

void setClock(std::function<double()> clock)
{
    scheduler().clock = std::move(clock);
}

void setAutoTimer(bool on)
{
    scheduler().autoTimer = on;
}

double FramePeriod()
{
    // At 32 FPS this is 31250 microseconds; with 10 ms ticks, a frame falls on the first tick at
    // least that long after the previous one.
    return 1000000.0 / FPS;
}

void Start()
{
    Scheduler& s = scheduler();
    if (s.timerExists)
        return;
    s.timerExists = true;
    if (s.autoTimer)
    {
        s.timer = new AKTimer;
        s.timer->start();
    }
}

void Stop()
{
    Scheduler& s = scheduler();
    s.timerExists = false;
    if (s.timer)
    {
        s.timer->stop();
        s.timer->deleteLater(); // Stop may run inside the timer's own tick
        s.timer = nullptr;
    }
}

bool timerRunning()
{
    return scheduler().timerExists;
}

const QList<AKTaskPtr>& Tasks()
{
    return scheduler().tasks;
}

void Run(const AKTaskPtr& task)
{
    if (!task)
        return;
    Scheduler& s = scheduler();
    if (!s.timerExists)
        Start();
    QObject* item = task->Item();
    if (!item)
    {
        s.tasks.append(task);
        return;
    }
    // The first same-item task with action 0 or 1 decides: 0 chains the new task behind it, and 1
    // cancels it and adds the new one. Tasks with any other action are passed over; if none
    // decides, the new task runs alongside.
    for (int i = 0; i < s.tasks.size(); ++i)
    {
        const AKTaskPtr entry = s.tasks.at(i);
        if (entry->Item() != item)
            continue;
        if (entry->ConflictResolutionAction == 0)
        {
            entry->setNextTask(task);
            return;
        }
        if (entry->ConflictResolutionAction == 1)
        {
            Cancel(entry);
            s.tasks.append(task);
            return;
        }
    }
    s.tasks.append(task);
}

void Cancel(const AKTaskPtr& task)
{
    QList<AKTaskPtr>& tasks = scheduler().tasks;
    // Walks backwards so a removal does not skip the next entry; every entry holding this task
    // object is removed.
    for (qsizetype i = tasks.size() - 1; i >= 0; --i)
    {
        if (tasks.at(i).get() == task.get())
            tasks.removeAt(i);
    }
}

void tick()
{
    Scheduler& s = scheduler();
    // Frames, in list order; the list may grow while this runs.
    for (qsizetype i = 0; i < s.tasks.size(); ++i)
    {
        const AKTaskPtr task = s.tasks.at(i);
        // now() is never 0 and LastFrameTime starts at 0, so a task gets its first frame on the
        // same tick that starts it.
        if (!task->HasStarted())
            task->Start();
        if (now() - task->LastFrameTime >= FramePeriod())
        {
            task->Perform(false);
            task->LastFrameTime = now();
        }
    }
    // Completion, backwards from the length taken now.
    for (qsizetype n = s.tasks.size() - 1; n >= 0; --n)
    {
        if (n >= s.tasks.size())
            continue;
        const AKTaskPtr task = s.tasks.at(n);
        if (!task->HasCompleted())
            continue;
        task->Perform(true);
        // Removing first matters: if the finished task were still listed, Run would find it on the
        // same item and, under action 0, chain the successor behind it instead of listing it.
        s.tasks.removeAt(n);
        if (AKTaskPtr next = task->NextTask())
            Run(next);
        if (task->OnCompleteAction)
            task->OnCompleteAction(*task);
    }
    if (s.tasks.isEmpty())
        Stop();
}

QRect ContentRect(const QWidget* item)
{
    if (!item)
        throw std::invalid_argument("ContentRect needs a control or window");
    return item->geometry();
}

void setContentRect(QWidget* item, const QRect& rect)
{
    if (!item)
        throw std::invalid_argument("ContentRect needs a control or window");
    // For a top-level window Qt's geometry already is the content area, set in one change.
    item->setGeometry(rect);
}

std::shared_ptr<AKMoveTask> NewMoveTask(QWidget* control)
{
    return std::make_shared<AKMoveTask>(control);
}

void Animate(QWidget* control, const QRect& rect, double duration, int curve)
{
    if (!control)
        throw std::invalid_argument("Animate needs a control");
    std::shared_ptr<AKMoveTask> task = NewMoveTask(control);
    task->Duration = duration;
    task->NewRect = rect;
    task->EasingMethod = AKEasing::isValidCurve(curve) ? curve : 0;
    Run(task);
}
} // namespace AKCore
