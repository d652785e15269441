#include "scanner/winTest.h"

#include "platform/Clock.h"
#include "platform/ConnectionTest.h"
#include "platform/HostName.h"
#include "platform/KeyboardActivity.h"
#include "platform/OpenUrl.h"
#include "platform/ProgressWheel.h"
#include "platform/ShellCommand.h"
#include "platform/UserMessages.h"
#include "scanner/ScanTexts.h"
#include "scanner/StatusListDelegate.h"
#include "store/Globals.h"

#include <QHeaderView>
#include <QLabel>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

// The scan run: one ping at a time, each with its own time-out. A ping that is closed (by the
// time-out, the Close button or a new start) reports nothing, so a late answer can never be
// taken for the next domain's.

void winTest::startScan()
{
    startRun(false);
}

bool winTest::isScanning() const
{
    return m_running;
}

void winTest::btnScanA_Action()
{
    startRun(false);
}

void winTest::startRun(bool fromInterval)
{
    // One connection check at a time: a start asked for while it runs (Scan Again, the countdown)
    // joins it, so only one run follows. That run is the user's when they asked for one meanwhile
    // (it never alerts, and "No Connection" answers them), else the countdown's.
    if (m_checking) {
        m_checkForInterval = m_checkForInterval && fromInterval;
        if (KeyboardActivity::answeringTheUser())
            m_askedDuringCheck = KeyboardActivity::askedNow();
        return;
    }
    m_checking = true;
    m_checkForInterval = fromInterval;
    m_askedDuringCheck = {};
    // Bounded on its own, not by the scanner's time-out. The windows go on taking keys and clicks
    // while ping runs; the run starts when it answers.
    m_check = new QObject(this);
    ConnectionTest::check(m_check, [this](const ConnectionTest::Result& check) {
        m_checking = false;
        m_check->deleteLater();
        m_check = nullptr;
        // Still theirs only while they have done nothing else since.
        const KeyboardActivity::UserRequest asked(m_askedDuringCheck);
        connectionChecked(check, m_checkForInterval);
    });
}

void winTest::endUsersConnectionCheck()
{
    // The countdown's own check goes on: its run is an interval scan, which runs while hidden.
    if (!m_checking || m_checkForInterval)
        return;
    m_checking = false;
    delete m_check; // ends its ping; the answer never comes
    m_check = nullptr;
    // A countdown that ran out meanwhile had joined the check: it counts again from the start.
    if (btnScanInterval->isChecked() && !tmrScan->isActive())
        setupIntervalScan();
}

void winTest::connectionChecked(const ConnectionTest::Result& check, bool fromInterval)
{
    // The program is ending: no run, no message.
    if (check.ending())
        return;
    if (!check.connected()) {
        QString title = ConnectionTest::noConnectionTitle();
        QString explanation = ConnectionTest::noConnectionText();
        if (check.outcome == ConnectionTest::Outcome::PingMissing) {
            title = QStringLiteral("Ping Could Not Be Started");
            explanation = QStringLiteral("The scanner needs the ping program, which could not be started. Please "
                                         "install it (package iputils-ping) and try again.");
        } else if (check.outcome == ConnectionTest::Outcome::PingNotPermitted) {
            title = QStringLiteral("Ping Is Not Permitted");
            explanation = QStringLiteral("This system does not allow the ping program to send requests, so domains "
                                         "cannot be scanned. Ping said: ") +
                          check.output.trimmed();
        }
        if (!fromInterval) {
            // The countdown goes on behind the box: a run it starts meanwhile (or the check before
            // it) is left to itself, its alert and its countdown included.
            const quint64 serial = m_runSerial;
            UserMessages::beep();
            // Late, after the user went on to something else, a notice naming the scan it answers.
            UserMessages::show(this, title, explanation, UserMessages::Kind::Warning, windowTitle());
            if (serial != m_runSerial || m_checking)
                return;
        } else if (check.outcome != ConnectionTest::Outcome::NoConnection) {
            // Unattended, the reason still reaches the scanner log instead of failing silently.
            emit outageLogged(ScanTexts::alertLogLine(Clock::instance().now(), title + QStringLiteral(": ") + explanation));
        }
        if (btnScanInterval->isChecked())
            setupIntervalScan();
        return;
    }

    // Only a run the countdown started may alert; the user's own scans never do.
    calledFromInterval = fromInterval;

    foundDown = false;
    downDomains.clear();
    boxStatus->clear();
    arwScanning->show();
    fldScanning->show();
    pingShell->close();
    ++m_runSerial;
    server = QStringList{QString()};
    if (listedDomains)
        server.append(listedDomains());
    current = 1;
    tmrTimeOut->setInterval(ScanTexts::timeOutMs(Globals::timeOutWait));
    m_running = true;
    testServers();
}

void winTest::testServers()
{
    while (current < server.size()) {
        const QString& name = server[current];
        const std::optional<QString> host = HostName::toAce(name.trimmed());
        if (host) {
            timedOut = false;
            pingShell->setMode(ShellCommand::Asynchronous);
            pingShell->execute(QStringLiteral("ping"),
                               {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("--"), *host});
            tmrTimeOut->start();
            return;
        }
        // A name that is no host name never reaches ping: it counts as offline.
        record(false, QStringLiteral("Invalid domain name"));
        ++current;
    }
    finishUp();
}

void winTest::pingShell_Completed()
{
    tmrTimeOut->stop();
    const QString output = pingShell->result();
    if (!timedOut) {
        if (output.isEmpty() && pingShell->exitCode() == -1)
            record(false, QStringLiteral("ping could not be started"));
        else
            record(ScanTexts::isOnline(output, redirectAddress), output.trimmed());
    }
    moveOn();
}

void winTest::tmrTimeOut_Action()
{
    if (!m_running)
        return;
    record(false, ScanTexts::timeOutText(Globals::timeOutWait));
    timedOut = true;
    pingShell->close();
    moveOn();
}

void winTest::moveOn()
{
    sortAfterResult();
    ++current;
    testServers();
}

void winTest::record(bool online, const QString& reason)
{
    const QString name = server.value(current);
    auto* row = new QTreeWidgetItem(boxStatus, {name, online ? QStringLiteral("Online") : QStringLiteral("Offline")});
    boxStatus->scrollToItem(row, QAbstractItemView::PositionAtTop);
    if (online)
        return;
    row->setToolTip(0, StatusListDelegate::plainToolTip(reason));
    foundDown = true;
    if (!downDomains.isEmpty())
        downDomains += QStringLiteral(", ");
    downDomains += name;
    emit outageLogged(ScanTexts::logLine(Clock::instance().now(), name, reason));
}

void winTest::sortAfterResult()
{
    if (m_sortColumn >= 0)
        boxStatus->sortItems(m_sortColumn, boxStatus->header()->sortIndicatorOrder());
}

void winTest::boxStatus_DoubleClick()
{
    const QTreeWidgetItem* row = boxStatus->currentItem();
    if (!row)
        return;
    const QUrl url = HostName::httpUrl(row->text(0).trimmed());
    if (url.isValid())
        OpenUrl::open(url);
}
