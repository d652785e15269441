#pragma once

#include "platform/PressTracking.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QPainter;

// A plain drawing surface whose look comes from its host: an optional backdrop picture, then the
// Paint hook. It paints no background of its own. A mouse press goes to the MouseDown hook; when
// the hook takes the click (returns true) the canvas follows the drag and reports the release.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent = nullptr);

    QPixmap Backdrop() const { return m_backdrop; }
    void setBackdrop(const QPixmap& picture);

    std::function<void(QPainter& g)> Paint;
    std::function<bool(int x, int y)> MouseDown; // unset: the click is not taken

signals:
    void Open();
    void MouseUp(int x, int y);
    void MouseDrag(int x, int y);
    void MouseEnter();
    void MouseExit();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_backdrop;
    bool m_opened = false;
    PressTracking m_press;
};
