#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

// A push button made of pictures: normal, pressed (darkened) and disabled (faded) looks, press
// tracking like a native button, Action on release inside, and an optional toggle state.
// Pictures are shared objects, compared by identity. A button without pictures is drawn by its
// host through the Paint hook, which runs after the backdrop.
class AutoButton : public QWidget
{
    Q_OBJECT

public:
    using Picture = std::shared_ptr<QImage>;

    explicit AutoButton(QWidget* parent = nullptr);

    Picture enabledIcon;
    Picture pressedIcon;
    Picture disabledIcon;
    bool toggleOn = false;
    qint64 ButtonType = 0;
    bool Toggle = false;
    QPointer<QLabel> myText;

    Picture Backdrop() const { return m_backdrop; }
    void setBackdrop(const Picture& picture);

    void enableMe();
    void disableMe();
    Picture makePressedIcon(const Picture& source) const;
    Picture makeDisabledIcon(const Picture& source) const;
    void paintIcon();

    // Pure pixel rules, shared with the tests.
    static QImage pressedImage(const QImage& source, const QSize& size);
    static QImage disabledImage(const QImage& source, const QSize& size);
    // The stock picture for a ButtonType 1..5, or none.
    static Picture stockPicture(qint64 buttonType);

    // Host drawing, after the backdrop.
    std::function<void(QPainter& g)> Paint;

signals:
    void open();
    void Action();
    void MouseDown();
    void MouseUp();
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
    bool inside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }
    void setLabelBold(bool bold);

    Picture m_backdrop;
    bool dragOutside = false;
    bool m_opened = false;
    bool m_pressed = false;
};
