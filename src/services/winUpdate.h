#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The "Check For Update..." window: asks the maker's server for the newest version and closes
// itself with one of three outcomes: up to date, no usable answer, or the release notes of a
// newer version. Cancel only closes the window; the answer is still reported when it comes.
class winUpdate : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 370;
    static constexpr int Height = 76;

    // The open window, or a new one, which starts its check at once.
    static winUpdate* instance();
    ~winUpdate() override;

    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QPushButton* PushButton1 = nullptr;

private:
    winUpdate();
    void Event_Open();
};
