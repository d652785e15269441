#include "platform/TextColour.h"

#include <QApplication>
#include <QWidget>

void setTextColour(QWidget* control, const std::optional<QColor>& colour, QPalette::ColorRole role)
{
    QPalette p = control->palette();
    // Without a colour, the application palette's colour for this widget's role is put back.
    p.setColor(role, colour ? *colour : QApplication::palette(control).color(role));
    control->setPalette(p);
}
