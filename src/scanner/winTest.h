#pragma once

#include "platform/ConnectionTest.h"
#include "platform/KeyboardActivity.h"
#include "scanner/ScanCountdown.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class NotificationCenter;
class ProgressWheel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class ShellCommand;
class SmtpSender;

// The up-time scanner: one window, made hidden when the main window opens and kept until the
// program quits, shown as a sheet of the main window. It pings the listed domains one after
// another, repeats the scan at the chosen interval (also while hidden) and alerts about outages
// found by an interval scan: the error sound, a desktop notification and an e-mail or text
// message through the user's own mail account.
class winTest : public QDialog
{
    Q_OBJECT

public:
    explicit winTest(QWidget* mainWindow = nullptr);
    ~winTest() override;

    // The names in the first column of the main window's domain list, in its order.
    std::function<QStringList()> listedDomains;
    // Where alerts are shown; the application's notification centre when unset.
    NotificationCenter* notifications = nullptr;

    // Loads the scanner settings into the controls (which are the live settings).
    void setup();
    // A scan started by the user: it never alerts.
    void startScan();
    // Shows the window modally within the main window; returns when it is hidden again.
    void showWithin(QWidget* mainWindow);
    // The status list's first heading (the scanned group's name).
    void setHeading(const QString& group);
    bool isScanning() const;
    // The text-message alert's carrier as stored: the chosen item's name, single "&".
    QString carrierName() const;

    // (Re)starts the interval countdown from the minutes typed, or stops it.
    void setupIntervalScan();
    // One second of the countdown (what tmrScan runs).
    void tmrScan_Action();
    // Ends a run: busy marks off, countdown re-armed, alerts after an interval run.
    void finishUp();

    // Controls, by the names the rest of the program uses.
    QTreeWidget* boxStatus = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnScanA = nullptr;
    QLabel* fldScanning = nullptr;
    ProgressWheel* arwScanning = nullptr;
    QCheckBox* btnScanInterval = nullptr;
    QGroupBox* grpScanSettings = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* btnText = nullptr;
    QCheckBox* btnEmail = nullptr;
    QLineEdit* fldText = nullptr;
    QLineEdit* fldEmail = nullptr;
    QComboBox* popCarrier = nullptr;
    QPushButton* btnMailServer = nullptr;
    QLabel* lblMinutes = nullptr;
    QLineEdit* fldMinutes = nullptr;
    QFrame* Separator1 = nullptr;
    QLabel* lblNextScan = nullptr;
    QTimer* tmrTimeOut = nullptr;
    QTimer* tmrScan = nullptr;
    ShellCommand* pingShell = nullptr;
    SmtpSender* MailSocket = nullptr;

    // The state of the current run.
    QStringList server{QString()}; // element 0 stays empty
    int current = 0;
    bool timedOut = false;
    bool foundDown = false;
    QString downDomains;
    bool userChanged = false;
    bool calledFromInterval = false;
    QString redirectAddress;

signals:
    // A line for the scanner log (an outage, or an alert that could not be sent).
    void outageLogged(const QString& line);
    // The interval setting changed: the main window's scanner button shows it.
    void autoScanChanged();
    // A setting the library file holds got a new value here: the library has a change to save.
    void settingsChanged();
    // The countdown's text, or "Now" when an interval scan starts.
    void nextScanChanged(const QString& text);
    void runFinished();
    // An interval run found outages: sound, notification and e-mail are on their way.
    void alertRaised(const QString& downDomains);

protected:
    void reject() override;

private:
    // Gives a stored setting the value; a new value raises settingsChanged.
    template <class T, class U> void keepSetting(T& setting, const U& value);
    void buildControls();
    void applyIntervalStates();
    void startRun(bool fromInterval);
    void connectionChecked(const ConnectionTest::Result& check, bool fromInterval);
    // Close ends a check the user's own start is waiting for: no run and no message follow.
    void endUsersConnectionCheck();
    void testServers();
    void pingShell_Completed();
    void tmrTimeOut_Action();
    void record(bool online, const QString& reason);
    void moveOn();
    void btnScanA_Action();
    void PushButton1_Action();
    void btnScanInterval_Action();
    void fldMinutes_TextChange();
    void btnText_Action();
    void btnEmail_Action();
    void boxStatus_DoubleClick();
    void sortAfterResult();
    void alert();
    void sendAlertMail();
    void logAlertProblem(const QString& what);

    ScanCountdown m_countdown;
    quint64 m_runSerial = 0; // bumped by every start, so a stale hand-over does nothing
    bool m_running = false;
    bool m_checking = false;             // the connection check before a run is under way
    QObject* m_check = nullptr;          // owns that check's ping: deleting it ends the check unanswered
    bool m_checkForInterval = false;     // only the countdown asked for the run it is checked for
    KeyboardActivity::Asked m_askedDuringCheck; // the user asked for a run while it was under way
    int m_sortColumn = -1;
};
