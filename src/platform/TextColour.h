#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

class QWidget;

// Gives a control's text another colour and leaves its other colours alone: the label colour
// (WindowText) by default, Text for an input field. Nothing gives the application's own colour for
// the role back, so an ordinary text follows a dark appearance.
void setTextColour(QWidget* control,
                   const std::optional<QColor>& colour,
                   QPalette::ColorRole role = QPalette::WindowText);
