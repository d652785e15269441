#pragma once

#include "controls/AKTask.h"

#include <QRect>

#include <optional>

class QWidget;

// Slides a control (or window) from where it is to NewRect over Duration seconds along an
// easing curve; the last frame lands exactly on NewRect.
class AKMoveTask : public AKTask
{
public:
    explicit AKMoveTask(QWidget* item);
    AKMoveTask(QWidget* item, const QRect& rect, double duration, int easingMethod);

    double Duration = 0;
    int EasingMethod = 0;
    QRect NewRect;

    bool HasCompleted() override;
    QRect Delta() const;
    QRect GetCurrentRect() const;
    QRect OriginalRect() const;
    void SetRectNow(const QRect& rect);

    // One eased frame: Top and Left rounded down, Width and Height up.
    static QRect frameRect(const QRect& start, const QRect& delta, double elapsedSeconds, double durationSeconds,
                           int curve);

protected:
    void Started() override;
    void PerformFrame(bool finalFrame) override;

private:
    std::optional<QRect> pStartRect;
};
