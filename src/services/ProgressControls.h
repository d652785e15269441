#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The running bar, the bold line under it and the Cancel button beside it, as the update check
// and the download windows both show them. The bar runs until given a range; the button is
// neither the default nor pressed by Return.
struct ProgressControls
{
    QProgressBar* bar = nullptr;
    QLabel* label = nullptr;
    QPushButton* cancel = nullptr;

    // names: the object names of the bar and the label; the button is "PushButton1".
    static ProgressControls
    create(QWidget* window, const QString& barName, const QString& labelName, const QString& labelText, int labelWidth);
};
