/*
 * finishUp closes a scan run: it clears the running state, hides the progress marks, stops the
 * time-out and, while interval scanning is checked, arms the countdown again. Only a run the
 * countdown started that found a domain down goes on to alert, which plays the error sound,
 * delivers a desktop notification, sends the alert mail and emits alertRaised with the down list.
 * sendAlertMail reads the recipients from the window's fields and the mail account from Globals.
 * Each reason it does not send is written through logAlertProblem as a timestamped outageLogged
 * line.
 */
#include "scanner/winTest.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressWheel.h"
#include "platform/SmtpSender.h"
#include "platform/Sounds.h"
#include "scanner/AlertMail.h"
#include "scanner/ScanTexts.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

// The end of a run and the alerts after an interval run that found an outage: the sound, one
// desktop notification and at most one e-mail. Every failure of the e-mail lands in the scanner
// log, so an alert channel never fails unseen.

void winTest::finishUp()
{
    m_running = false;
    arwScanning->hide();
    fldScanning->hide();
    tmrTimeOut->stop();
    if (btnScanInterval->isChecked()) {
        setupIntervalScan();
        applyIntervalStates();
    }
    // calledFromInterval and foundDown are set afresh for each run in connectionChecked and
    // record, so a run the user started never alerts, even when a domain is down.
    if (foundDown && calledFromInterval)
        alert();
    emit runFinished();
}

void winTest::alert()
{
    Sounds::play(error1(), Globals::playSounds);

    NotificationCenter::Notification note;
    note.title = QStringLiteral("QVRY Scanner");
    note.subtitle = AlertMail::Lead;
    note.informativeText = downDomains;
    // An injected notification centre is used first, then the application's; with neither, the
    // notification is skipped but the mail still goes out.
    NotificationCenter* centre = notifications ? notifications : NotificationCenter::application();
    if (centre)
        centre->DeliverNotification(note);

    sendAlertMail();
    emit alertRaised(downDomains);
}

void winTest::sendAlertMail()
{
    AlertMail::Settings s;
    s.text = btnText->isChecked();
    s.number = fldText->text();
    s.carrier = carrierName();
    s.email = btnEmail->isChecked();
    s.address = fldEmail->text();
    // The second argument tells whether a carrier is chosen: index 0 of the carrier list counts as
    // none.
    if (!AlertMail::wanted(s, popCarrier->currentIndex() > 0))
        return;

    const AlertMail::Recipients r = AlertMail::recipients(s);
    // A recipient that cannot be used is logged and does not stop the mail to those left in r.to.
    for (const QString& problem : r.problems)
        logAlertProblem(QStringLiteral("Alert not sent to %1.").arg(problem));
    if (r.to.isEmpty())
        return;

    SmtpSender::Account account;
    account.host = Globals::alertMailHost;
    account.port = int(Globals::alertMailPort);
    account.security = Globals::alertMailStartTls ? SmtpSender::Security::StartTls : SmtpSender::Security::ImplicitTls;
    account.user = Globals::alertMailUser;
    account.password = Globals::alertMailPassword;
    account.sender = Globals::alertMailSender;
    // Without a complete account nothing is sent, and the reason lands in the scanner log rather
    // than in a dialog.
    if (!account.isSet()) {
        logAlertProblem(QStringLiteral("Alert e-mail not sent: no mail server is set up (Mail Server... in the "
                                       "scanner window)."));
        return;
    }
    MailSocket->send(account, r.to, AlertMail::message(account.from(), r.to, downDomains, Clock::instance().now()));
}

void winTest::logAlertProblem(const QString& what)
{
    emit outageLogged(ScanTexts::alertLogLine(Clock::instance().now(), what));
}
