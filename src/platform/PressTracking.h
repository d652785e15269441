#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QMouseEvent;

// A press handed to a control's MouseDown hook: the control follows the mouse until the release
// only when the hook takes the click (returns true). Canvas and ClickLabel share it.
class PressTracking
{
public:
    // Asks the hook (unset: the click is not taken); the event is accepted when it takes the
    // click and ignored otherwise, so it goes on to the parent.
    void press(QMouseEvent* event, const std::function<bool(int x, int y)>& mouseDown);
    // The release of a taken press: its point, and the press ends. Nothing when none was taken.
    std::optional<QPoint> release(QMouseEvent* event);
    bool active() const { return m_active; }

private:
    bool m_active = false;
};
