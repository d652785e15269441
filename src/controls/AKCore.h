#pragma once

#include "controls/AKTask.h"

#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;
class AKMoveTask;

// The shared frame timer: a 10 ms repeating timer whose ticks run the frame loop.
class AKTimer : public QTimer
{
    Q_OBJECT

public:
    explicit AKTimer(QObject* parent = nullptr);
};

// The animation scheduler and its one entry for the rest of the program, Animate.
namespace AKCore
{
constexpr int FPS = 32;

// Slides control to rect over duration seconds along curve (0..30; others run linear). Returns
// at once; a second animation of the same control waits for the running one.
void Animate(QWidget* control, const QRect& rect, double duration, int curve);
std::shared_ptr<AKMoveTask> NewMoveTask(QWidget* control);

void Run(const AKTaskPtr& task);
void Cancel(const AKTaskPtr& task);
void Start();
void Stop();
double FramePeriod();

// The control's (or top-level window's content) rectangle.
QRect ContentRect(const QWidget* item);
void setContentRect(QWidget* item, const QRect& rect);

// The frame loop, as the timer runs it; tests call it by hand.
void tick();
bool timerRunning();
const QList<AKTaskPtr>& Tasks();
// Microsecond clock (never 0); tests install their own and put nullptr back when done.
double now();
void setClock(std::function<double()> clock);
// With auto timer off, Run creates no QTimer and tests drive tick() themselves.
void setAutoTimer(bool on);
} // namespace AKCore
