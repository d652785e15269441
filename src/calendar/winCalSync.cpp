/*
 * Runs the sync sheet. The constructor lays out the widgets and starts two timers. After 200 ms
 * tmrStart_Action opens the store and starts a thread that runs CalendarSync::run, which advances
 * m_progress and m_steps. Every 100 ms tmrUpdateProgress_Action copies those counters into the
 * bar. Once finish has raised m_doneLoading, it joins the thread and accepts. runSheet wraps all
 * this in a modal exec and returns the error text.
 */
#include "calendar/winCalSync.h"

#include "platform/ALCalendarKit.h"
#include "platform/DateText.h"
#include "platform/ProgressWheel.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <climits>

winCalSync::winCalSync(const CalendarSync::Input& input, QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_input(input)
    , m_Label1(new QLabel(QStringLiteral("Syncing Expiration Dates to Calendar"), this))
    , m_ProgressBar1(new QProgressBar(this))
    , m_tmrUpdateProgress(new QTimer(this))
    , m_ProgressWheel1(new ProgressWheel(this))
    , m_tmrStart(new QTimer(this))
{
    setObjectName(QStringLiteral("winCalSync"));
    setWindowTitle(QStringLiteral("Calendar Sync"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(274, 84);

    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(20, 20, 234, 20);
    m_ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_ProgressBar1->setGeometry(20, 44, 209, 20);
    m_ProgressBar1->setTextVisible(false);
    // The range is 0..1 until Event_Open sets the domain count. tmrStart_Action then makes the bar
    // busy (0..0) until the run reports its step count.
    m_ProgressBar1->setRange(0, 1);
    m_ProgressBar1->setValue(0);
    m_ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    m_ProgressWheel1->setGeometry(237, 45, 21, 20);

    m_tmrUpdateProgress->setObjectName(QStringLiteral("tmrUpdateProgress"));
    m_tmrUpdateProgress->setInterval(100);
    connect(m_tmrUpdateProgress, &QTimer::timeout, this, &winCalSync::tmrUpdateProgress_Action);
    m_tmrStart->setObjectName(QStringLiteral("tmrStart"));
    m_tmrStart->setSingleShot(true);
    m_tmrStart->setInterval(200);
    connect(m_tmrStart, &QTimer::timeout, this, &winCalSync::tmrStart_Action);

    Event_Open();
    m_tmrUpdateProgress->start();
    m_tmrStart->start();
}

winCalSync::~winCalSync()
{
    if (m_Thread1) {
        // The thread works on this object's members, so it is joined before they are destroyed.
        m_Thread1->wait();
        delete m_Thread1;
    }
}

QString winCalSync::runSheet(const CalendarSync::Input& input, QWidget* parent)
{
    winCalSync sheet(input, parent);
    sheet.exec();
    return sheet.error();
}

void winCalSync::Event_Open()
{
    m_ProgressBar1->setMaximum(int(m_input.domains.size()));
}

void winCalSync::tmrStart_Action()
{
    // The store starts here, on the main thread, before the run's thread exists.
    ALCalendarKit::Initialize();
    if (!ALCalendarKit::systemStore()) {
        // This is reported through finish like a run's own error, so the progress timer still
        // closes the sheet and hands this text back.
        finish(QStringLiteral("The calendar store could not be opened: %1").arg(ALCalendarKit::startError()));
        return;
    }
    // The calendars are read on the run's thread, never here: the window goes on painting while a
    // large calendar is read. The bar knows its length once they have been.
    m_ProgressBar1->setRange(0, 0);
    m_Thread1 = QThread::create([this] { Thread1_Run(); });
    m_Thread1->start();
}

void winCalSync::Thread1_Run()
{
    ALCalendarKit::Initialize();
    // Initialize is called on this thread too before the store is fetched. Whatever run returns
    // becomes the sheet's error text.
    finish(CalendarSync::run(ALCalendarKit::systemStore(), m_input, m_progress, &m_steps));
}

void winCalSync::finish(const QString& error)
{
    m_error = error;
    // The release pairs with the acquire in doneLoading, so the main thread sees m_error once it
    // sees the flag.
    m_doneLoading.store(true, std::memory_order_release);
}

void winCalSync::tmrUpdateProgress_Action()
{
    // Adopts the step count once the run has read the calendars, clamped to int for the bar.
    if (const qint64 steps = m_steps.load(); steps > 0 && m_ProgressBar1->maximum() != steps)
        m_ProgressBar1->setRange(0, int(qMin<qint64>(steps, INT_MAX)));
    m_ProgressBar1->setValue(int(qMin<qint64>(m_progress.load(), m_ProgressBar1->maximum())));
    if (!doneLoading())
        return;
    m_tmrUpdateProgress->stop();
    if (m_Thread1)
        m_Thread1->wait();
    accept();
}
