/*
 * A painted button whose look is a backdrop image swapped between normal, pressed and disabled
 * versions. On first show it takes the given backdrop, or a cached stock picture chosen by
 * ButtonType, and makes a copy with opaque white removed for the normal look. It derives the
 * translucent disabled version and the darkened pressed version from that copy. Mouse handlers
 * swap the backdrop, bold an optional label and emit MouseDown, MouseUp and Action. With Toggle
 * set, a press latches the pressed look until the next press.
 */
#include "controls/AutoButton.h"

#include "platform/Pictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>

namespace
{
bool isWhite(QRgb pixel)
{
    return pixel == qRgba(255, 255, 255, 255);
}

// The source drawn at its own size on an opaque white picture of the control's size.
QImage onWhite(const QImage& source, const QSize& size)
{
    // expandedTo keeps a 1x1 minimum so an empty size still gives a paintable image; source parts
    // beyond the size are clipped.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (!source.isNull())
    {
        QPainter p(&image);
        p.drawImage(QPoint(0, 0), source);
    }
    return image;
}

// "Exactly white is not drawn": white pixels become transparent.
void whiteNotDrawn(QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            // Only fully opaque pure white matches; near-white and translucent pixels stay.
            if (isWhite(line[x]))
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
}
} // namespace

AutoButton::AutoButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void AutoButton::setBackdrop(const Picture& picture)
{
    m_backdrop = picture;
    update();
}

QImage AutoButton::pressedImage(const QImage& source, const QSize& size)
{
    QImage image = onWhite(source, size);
    for (int x = 0; x < image.width(); ++x)
    {
        for (int y = 0; y < image.height(); ++y)
        {
            const QRgb pixel = image.pixel(x, y);
            if (isWhite(pixel))
                continue;
            float h = 0, s = 0, v = 0;
            QColor(pixel).getHsvF(&h, &s, &v);
            // Lowers HSV value by 0.2 with a floor of 0, keeping hue and saturation, so v = 0.5
            // becomes 0.3. White is skipped here and cleared below, and onWhite has already made
            // transparent source areas white.
            image.setPixel(x, y, QColor::fromHsvF(h, s, std::max(0.0f, v - 0.2f)).rgb());
        }
    }
    whiteNotDrawn(image);
    return image;
}

QImage AutoButton::disabledImage(const QImage& source, const QSize& size)
{
    QImage image = onWhite(source, size);
    for (int x = 0; x < image.width(); ++x)
    {
        for (int y = 0; y < image.height(); ++y)
        {
            const QRgb pixel = image.pixel(x, y);
            // Mask grey 125: drawn at 130/255 opacity; white is not drawn at all.
            image.setPixel(x, y, isWhite(pixel) ? qRgba(0, 0, 0, 0) : qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), 130));
        }
    }
    return image;
}

AutoButton::Picture AutoButton::makePressedIcon(const Picture& source) const
{
    return std::make_shared<QImage>(pressedImage(source ? *source : QImage(), size()));
}

AutoButton::Picture AutoButton::makeDisabledIcon(const Picture& source) const
{
    return std::make_shared<QImage>(disabledImage(source ? *source : QImage(), size()));
}

AutoButton::Picture AutoButton::stockPicture(qint64 buttonType)
{
    // One shared picture per type for the whole run, like the pictures they come from.
    static std::map<qint64, Picture> cache;
    // Only types 1 to 5 have stock pictures; type 5 takes the default branch.
    if (buttonType < 1 || buttonType > 5)
        return nullptr;
    auto it = cache.find(buttonType);
    if (it != cache.end())
        return it->second;
    const QPixmap* pixmap = nullptr;
    switch (buttonType)
    {
    case 1: pixmap = &AddButton(); break;
    case 2: pixmap = &RemoveButton(); break;
    case 3: pixmap = &actionMenuButton(); break;
    case 4: pixmap = &HelpButton(); break;
    default: pixmap = &DeleteButton(); break;
    }
    if (pixmap->isNull())
        return nullptr; // try again at the next call
    Picture picture = std::make_shared<QImage>(pixmap->toImage());
    cache[buttonType] = picture;
    return picture;
}

void AutoButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Icons are built on the first show only; later shows keep them.
    if (m_opened)
        return;
    m_opened = true;
    if (!m_backdrop)
        m_backdrop = stockPicture(ButtonType);
    if (m_backdrop)
    {
        // The normal look no longer draws pure white (the disabled picture's rule). It is taken
        // from a copy, so a shared stock picture stays as it is for everyone else.
        QImage normal = m_backdrop->convertToFormat(QImage::Format_ARGB32);
        normal.setDevicePixelRatio(m_backdrop->devicePixelRatio());
        whiteNotDrawn(normal);
        enabledIcon = std::make_shared<QImage>(normal);
        m_backdrop = enabledIcon;
        disabledIcon = makeDisabledIcon(enabledIcon);
        pressedIcon = makePressedIcon(enabledIcon);
        if (!isEnabled())
            m_backdrop = disabledIcon;
    }
    emit open();
    update();
}

void AutoButton::setLabelBold(bool bold)
{
    if (!myText)
        return;
    QFont f = myText->font();
    f.setBold(bold);
    myText->setFont(f);
    if (!bold)
        myText->repaint();
}

void AutoButton::enableMe()
{
    m_backdrop = enabledIcon;
    setEnabled(true);
    if (myText)
        myText->setEnabled(true);
    update();
}

void AutoButton::disableMe()
{
    m_backdrop = disabledIcon;
    setEnabled(false);
    if (myText)
        myText->setEnabled(false);
    update();
}

void AutoButton::paintIcon()
{
    if (Toggle && toggleOn)
        return;
    m_backdrop = isEnabled() ? enabledIcon : disabledIcon;
    update();
}

void AutoButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    if (m_backdrop)
        g.drawImage(QPoint(0, 0), *m_backdrop);
    // Paint runs after the backdrop, on the same painter, so its drawing lies on top.
    if (Paint)
        Paint(g);
}

void AutoButton::mousePressEvent(QMouseEvent* event)
{
    // A press the button does not take gets no drag or release either.
    event->accept();
    // m_pressed is set only when a press starts from the normal look, so move and release events
    // are ignored when a toggle is pressed off.
    m_pressed = false;
    if (Toggle)
        toggleOn = !toggleOn;
    if (!pressedIcon)
        pressedIcon = makePressedIcon(enabledIcon);
    // Shared-pointer identity tells which look is shown; a latched toggle shows pressedIcon, so
    // its next press takes the branch below.
    if (m_backdrop == enabledIcon)
    {
        setLabelBold(true);
        m_backdrop = pressedIcon;
        update();
        m_pressed = true;
        emit MouseDown();
        return;
    }
    if (!Toggle)
        return;
    setLabelBold(false);
    m_backdrop = enabledIcon;
    update();
    emit MouseDown();
    emit MouseUp();
}

void AutoButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint p = event->position().toPoint();
    const int w = width();
    const int h = height();
    if (!pressedIcon)
        pressedIcon = makePressedIcon(enabledIcon);
    // Leaving is tested against the widget rectangle, where x == width still counts as inside.
    // Moving out restores the normal look and marks the drag, and coming back in, by inside(),
    // presses it again.
    if (m_backdrop == pressedIcon && (p.x() < 0 || p.x() > w || p.y() < 0 || p.y() > h))
    {
        setLabelBold(false);
        m_backdrop = enabledIcon;
        dragOutside = true;
        toggleOn = false;
        update();
    }
    if (m_backdrop == enabledIcon && inside(p.x(), p.y()))
    {
        setLabelBold(true);
        m_backdrop = pressedIcon;
        dragOutside = false;
        toggleOn = true;
        update();
    }
}

void AutoButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const QPoint p = event->position().toPoint();
    if (inside(p.x(), p.y()))
    {
        // A toggle keeps its pressed look after a click, and paintIcon below also leaves it while
        // toggleOn is set.
        if (isEnabled() && !Toggle)
        {
            m_backdrop = enabledIcon;
            setLabelBold(false);
        }
        emit Action();
    }
    // When the drag last left the button, MouseUp is withheld and the flag is cleared for the next
    // press.
    if (dragOutside)
        dragOutside = false;
    else
        emit MouseUp();
    paintIcon();
}

void AutoButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void AutoButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit MouseExit();
}
