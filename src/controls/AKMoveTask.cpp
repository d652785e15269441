/*
 * Moves a widget from the rectangle it has when the task starts to NewRect, computing each frame
 * from elapsed microseconds and an easing curve. The scheduler calls Start, which records the
 * start rectangle through Started, then PerformFrame for ordinary frames. Once HasCompleted turns
 * true, it calls PerformFrame again with finalFrame set, which places NewRect exactly, whatever
 * the curve gave last. frameRect applies the same per-field easing as a pure function of its
 * arguments.
 */
#include "controls/AKMoveTask.h"

#include "controls/AKCore.h"
#include "controls/AKEasing.h"

#include <QWidget>

#include <cmath>

AKMoveTask::AKMoveTask(QWidget* item)
{
    setItem(item);
    NewRect = AKCore::ContentRect(item);
}

AKMoveTask::AKMoveTask(QWidget* item, const QRect& rect, double duration, int easingMethod)
{
    setItem(item);
    NewRect = rect;
    Duration = duration;
    EasingMethod = easingMethod;
}

bool AKMoveTask::HasCompleted()
{
    // Duration is in seconds and RunTime in microseconds, so a 0.5 s move completes once 500000
    // have passed.
    return RunTime() >= Duration * 1000000;
}

QRect AKMoveTask::OriginalRect() const
{
    return pStartRect.value_or(QRect());
}

QRect AKMoveTask::Delta() const
{
    // Each field is a difference, so width and height here are size changes: from (0, 0, 100, 50)
    // to (20, 10, 80, 50) gives (20, 10, -20, 0).
    const QRect start = OriginalRect();
    return QRect(NewRect.left() - start.left(), NewRect.top() - start.top(), NewRect.width() - start.width(),
                 NewRect.height() - start.height());
}

QRect AKMoveTask::GetCurrentRect() const
{
    auto* widget = qobject_cast<QWidget*>(Item());
    return widget ? AKCore::ContentRect(widget) : QRect();
}

void AKMoveTask::SetRectNow(const QRect& rect)
{
    if (auto* widget = qobject_cast<QWidget*>(Item()))
        AKCore::setContentRect(widget, rect);
}

void AKMoveTask::Started()
{
    if (Item())
        pStartRect = GetCurrentRect();
}

namespace
{
// Unknown curves run linear rather than collapsing the control to (0, 0, 0, 0).
double ease(int curve, double t, double b, double c, double d)
{
    return AKEasing::getEaseValue(AKEasing::isValidCurve(curve) ? curve : 0, t, b, c, d);
}

int rounded(double value, bool up, int fallback)
{
    // A non-finite result, such as 0/0 from a zero duration, yields the target field instead.
    if (!std::isfinite(value))
        return fallback;
    return int(up ? std::ceil(value) : std::floor(value));
}
} // namespace

QRect AKMoveTask::frameRect(const QRect& start, const QRect& delta, double elapsedSeconds, double durationSeconds,
                            int curve)
{
    // Example: left 0, delta left 100, 0.25 s of 1 s on curve 0 gives t = 250000, d = 1000000,
    // left 25.
    const double d = durationSeconds * 1000000;
    const double t = elapsedSeconds * 1000000;
    const QRect target(start.left() + delta.left(), start.top() + delta.top(), start.width() + delta.width(),
                       start.height() + delta.height());
    const int top = rounded(ease(curve, t, start.top(), delta.top(), d), false, target.top());
    const int left = rounded(ease(curve, t, start.left(), delta.left(), d), false, target.left());
    // Sizes round up and positions down, so 12.3 becomes a width of 13 but a top of 12.
    const int width = rounded(ease(curve, t, start.width(), delta.width(), d), true, target.width());
    const int height = rounded(ease(curve, t, start.height(), delta.height(), d), true, target.height());
    return QRect(left, top, width, height);
}

void AKMoveTask::PerformFrame(bool finalFrame)
{
    if (finalFrame)
    {
        SetRectNow(NewRect);
        return;
    }
    // With no start rectangle (no item when started), frames are skipped instead of easing from an
    // empty QRect.
    if (!pStartRect)
        return;
    const QRect start = OriginalRect();
    const QRect delta = Delta();
    const double d = Duration * 1000000;
    const QRect target = NewRect;
    // Each field reads the elapsed time afresh, in the order Top, Left, Width, Height.
    const int top = rounded(ease(EasingMethod, RunTime(), start.top(), delta.top(), d), false, target.top());
    const int left = rounded(ease(EasingMethod, RunTime(), start.left(), delta.left(), d), false, target.left());
    const int width = rounded(ease(EasingMethod, RunTime(), start.width(), delta.width(), d), true, target.width());
    const int height = rounded(ease(EasingMethod, RunTime(), start.height(), delta.height(), d), true,
                               target.height());
    SetRectNow(QRect(left, top, width, height));
}
