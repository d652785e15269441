/*
 * Draws twelve spokes around the widget's centre, each fading with its age behind the newest. The
 * newest spoke advances every 80 ms while the wheel is shown, because the timer starts on show and
 * stops on hide.
 */
#include "platform/ProgressWheel.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int Spokes = 12;
}

ProgressWheel::ProgressWheel(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setInterval(80);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Spokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void ProgressWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 0.5;
    const qreal inner = outer * 0.45;
    QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < Spokes; ++i) {
        const int age = (m_step - i + Spokes) % Spokes; // 0 = the newest spoke
        // Alpha drops by 0.07 for each step of age, so the oldest spoke (age 11) is drawn at 0.23.
        ink.setAlphaF(1.0 - age * 0.07);
        g.setPen(QPen(ink, qMax(1.5, side / 9.0), Qt::SolidLine, Qt::RoundCap));
        const qreal a = 2 * M_PI * i / Spokes;
        // Angle zero points up, because y grows downward; the spokes run clockwise.
        const QPointF dir(std::sin(a), -std::cos(a));
        g.drawLine(centre + dir * inner, centre + dir * outer);
    }
}
