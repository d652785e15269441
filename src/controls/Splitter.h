#pragma once

#include <QSet>
#include <QWidget>

// A thin bar the user drags to share room between the controls on its two sides. Vertical
// (left | right) when narrower than high. A drag is clamped by Minimum and Maximum and then
// moves the bar and its neighbours through VerticalSplit/HorizontalSplit.
//
// The bar works on its parent's direct child widgets (the window's content area). Controls in
// the exempt sets are never moved; the main window gives them (see MainSplitterLayout).
class Splitter : public QWidget
{
    Q_OBJECT

public:
    explicit Splitter(QWidget* parent = nullptr);

    int Minimum = 0;
    int Maximum = 0;
    bool moveGroups = false;
    bool drawHandle = false;

    bool IsVertical() const { return width() < height(); }
    void VerticalSplit(int dx);
    void HorizontalSplit(int dy);
    void ToggleMinimized(bool toMaximum);
    bool isMinimized() const { return m_minimized; }

    // Controls a split leaves alone: vertical with moveGroups off / on, and horizontal.
    void setExempt(const QSet<QWidget*>& verticalOff, const QSet<QWidget*>& verticalOn,
                   const QSet<QWidget*>& horizontal);

    // Pure clamps of a drag distance, shared by the drag and the tests.
    static int clampVertical(int dx, int left, int width, int minimum, int maximum);
    static int clampHorizontal(int dy, int top, int height, int minimum, int maximum, int contentHeight);

signals:
    void MouseEnter();
    void MouseUp(int x, int y);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PickCursor();
    void split(int distance, bool vertical);

    int mXAnchor = 0;
    int mYAnchor = 0;
    int restorePos = 0;
    bool m_minimized = false;
    bool m_opened = false;
    QSet<QWidget*> m_exemptVerticalOff;
    QSet<QWidget*> m_exemptVerticalOn;
    QSet<QWidget*> m_exemptHorizontal;
};
