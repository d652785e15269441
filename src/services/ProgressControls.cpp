/*
 * Builds the three widgets as children of the given window at fixed positions and returns plain
 * pointers to them, so the window owns them and frees them with itself.
 */
#include "services/ProgressControls.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressControls ProgressControls::create(
    QWidget* window, const QString& barName, const QString& labelName, const QString& labelText, int labelWidth)
{
    ProgressControls controls;
    controls.bar = new QProgressBar(window);
    controls.bar->setObjectName(barName);
    controls.bar->setGeometry(20, 14, 243, 22);
    // A range of 0 to 0 makes the bar run as busy, with no percentage, until a caller sets a real
    // range.
    controls.bar->setRange(0, 0);
    controls.bar->setTextVisible(false);

    controls.label = new QLabel(labelText, window);
    controls.label->setObjectName(labelName);
    controls.label->setGeometry(20, 36, labelWidth, 20);
    QFont bold = controls.label->font();
    bold.setBold(true);
    controls.label->setFont(bold);

    controls.cancel = new QPushButton(QStringLiteral("Cancel"), window);
    controls.cancel->setObjectName(QStringLiteral("PushButton1"));
    controls.cancel->setGeometry(281, 14, 69, 20);
    controls.cancel->setAutoDefault(false);
    controls.cancel->setDefault(false);
    return controls;
}
