#pragma once

#include "calendar/CalendarSync.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QThread;
class QTimer;
class ProgressWheel;

// The sheet shown while the expiry dates go to the calendar at quit. The work runs on its own
// thread over a copy of the records taken before the thread starts; the sheet closes when the
// run has ended, however it ended, so a quit never waits for ever.
class winCalSync : public QDialog
{
    Q_OBJECT

public:
    // A new sheet over parent for this copy of the records.
    winCalSync(const CalendarSync::Input& input, QWidget* parent);
    ~winCalSync() override;

    // Shows the sheet, runs the sync and returns when the sheet has closed: the empty text when the
    // run finished, else what went wrong.
    static QString runSheet(const CalendarSync::Input& input, QWidget* parent);

    QProgressBar* ProgressBar1() const { return m_ProgressBar1; }
    QTimer* tmrUpdateProgress() const { return m_tmrUpdateProgress; }
    QTimer* tmrStart() const { return m_tmrStart; }
    qint64 progress() const { return m_progress.load(); }
    bool doneLoading() const { return m_doneLoading.load(std::memory_order_acquire); }
    QString error() const { return m_error; }

public Q_SLOTS:
    void Thread1_Run();
    void tmrUpdateProgress_Action();
    void tmrStart_Action();
    // The sheet has no way to be dismissed while the run goes on.
    void reject() override {}

private:
    void Event_Open();
    void finish(const QString& error);

    CalendarSync::Input m_input;
    QThread* m_Thread1 = nullptr;
    QLabel* m_Label1;
    QProgressBar* m_ProgressBar1;
    QTimer* m_tmrUpdateProgress;
    ProgressWheel* m_ProgressWheel1;
    QTimer* m_tmrStart;
    std::atomic<qint64> m_progress{0};
    std::atomic<qint64> m_steps{0}; // known once the run has read the calendars
    std::atomic<bool> m_doneLoading{false};
    QString m_error; // written by the run thread before doneLoading
};
