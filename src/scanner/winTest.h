#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The up-time scanner window, shown as a sheet of the main window and hidden (never destroyed)
// when closed. Until the scanner is built, setup and startScan do nothing and the window says so.
class winTest : public QDialog
{
    Q_OBJECT

public:
    explicit winTest(QWidget* mainWindow = nullptr);
    ~winTest() override;

    // Copies the scanner settings into the window.
    void setup();
    // Starts a scan of the listed domains; returns at once.
    void startScan();
    // Shows the window modally within the main window; returns when it is hidden again.
    void showWithin(QWidget* mainWindow);

    QPushButton* btnScanAgain = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblStatus = nullptr;
};
