#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The update check window. Until the check is built it says so and offers to close.
class winUpdate : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 370;
    static constexpr int Height = 76;

    // The open window, or a new one.
    static winUpdate* instance();
    ~winUpdate() override;

    QProgressBar* progress = nullptr;
    QLabel* lblStatus = nullptr;

private:
    winUpdate();
};
