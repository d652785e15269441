#pragma once

#include "platform/ElidedLabel.h"
#include "platform/PressTracking.h"

#include <functional>

// A label that acts as a button through its host: a press goes to the MouseDown hook, and when
// the hook takes it (returns true) the release is reported by MouseUp. Leaving the label is
// reported by MouseExit, except while MouseUp is being handled; during a taken press that is the
// first move off the label (its edges count as on it), since the window system holds back the
// leave until the release.
class ClickLabel : public ElidedLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

    std::function<bool(int x, int y)> MouseDown; // unset: the click is not taken

signals:
    void MouseUp(int x, int y);
    void MouseExit();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PressTracking m_press;
    bool m_releasing = false; // MouseUp is being handled
    bool m_leftDuringPress = false; // MouseExit already reported for the press under way
};
