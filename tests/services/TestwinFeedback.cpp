/*
 * Tests the feedback form against a local server fixture. It covers the message body the form
 * composes, what its POST carries, and how it behaves on success, on each kind of failure, on a
 * bad email and when closed mid-send. filledForm opens a new form with fixed values chosen so that
 * non-ASCII letters, '+', '&', '=', '%' and a line break must survive form encoding. formValue
 * decodes the posted body, so comparisons are made on the values a server sees. cleanup closes
 * every feedback window and flushes deferred deletes before the fixture goes, so no form outlives
 * its server.
 */
#include "platform/editFieldSelector.h"
#include "platform/AppConfig.h"
#include "platform/ProgressWheel.h"
#include "platform/UserMessages.h"
#include "services/winFeedback.h"
#include "support/MakerServerFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {
// The form as a CGI script reads it: '+' is a blank, %XX a byte.
QString formValue(const QByteArray& body, const QString& name)
{
    // Each '&'-separated pair's name is decoded and compared. If no pair has the name, the result
    // is "<missing>", which the recipient check relies on.
    for (const QByteArray& pair : body.split('&')) {
        // Without '=', indexOf gives -1, so the whole pair is taken as the name.
        const qsizetype eq = pair.indexOf('=');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))) == name) {
            QByteArray value = pair.mid(eq + 1);
            // '+' becomes a blank before percent decoding, so a plus sent as %2B, as in the email,
            // comes back as '+'.
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return QStringLiteral("<missing>");
}
} // namespace

// Sending feedback: what the server receives, and that a failed send says so and keeps the form.
class TestwinFeedback : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MakerServerFixture> m_maker;
    // Points into m_maker's server and is cleared in cleanup before the fixture is destroyed.
    HttpTestServer* m_server = nullptr;

    QPointer<winFeedback> filledForm()
    {
        QPointer<winFeedback> form = new winFeedback();
        form->show();
        form->fldName->setText(QStringLiteral("Ana Núñez"));
        form->fldEmail->setText(QStringLiteral("ana+test@example.org"));
        // Index 3 shows in the message as "Regarding: Feature Request".
        form->popRegarding->setCurrentIndex(3);
        form->fldMessage->setPlainText(QStringLiteral("C++ & more = 100%?\nsecond line"));
        return form;
    }

private Q_SLOTS:
    void init()
    {
        m_maker = std::make_unique<MakerServerFixture>();
        QVERIFY(m_maker->listening());
        m_server = &m_maker->server();
    }

    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<winFeedback*>(w))
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed forms go now
        m_server = nullptr;
        m_maker.reset();
    }

    void testMessageBody()
    {
        const QString cr(QChar(13));
        const QString rule(40, QLatin1Char('-'));
        // Header lines are separated by carriage returns (QChar 13) and the message by "\n\n". 3.0
        // prints as v3 and 3.1 as v3.1, and true adds " D.M." to the system line.
        QCOMPARE(winFeedback::messageBody("Bug", 3.0, "Debian 12", true, "hi"),
                 cr + "Regarding: Bug" + cr + "Version: v3" + cr + "System: Debian 12 D.M." + cr + rule +
                     "\n\nMESSAGE\n\nhi" + cr + rule);
        QVERIFY(winFeedback::messageBody("Bug", 3.1, "X", false, "").contains("Version: v3.1" + cr +
                                                                             "System: X" + cr));
    }

    void testSentFieldsArriveIntact()
    {
        QPointer<winFeedback> form = filledForm();
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
        // While sending, Send is disabled and the label and wheel are shown.
        QVERIFY(!form->btnSend->isEnabled());
        QVERIFY(form->fldSending->isVisible());
        QVERIFY(form->arwSending->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!form, 5000);

        QCOMPARE(m_server->methods, QStringList{"POST"});
        QCOMPARE(m_server->requestedPaths, QStringList{"/cgi-bin/newsletter/supportform.pl"});
        const QByteArray body = m_server->requestBodies.value(0);
        QCOMPARE(formValue(body, "Name"), QStringLiteral("Ana Núñez"));
        QCOMPARE(formValue(body, "email"), QStringLiteral("ana+test@example.org"));
        QCOMPARE(formValue(body, "subject"), QStringLiteral("QVRY Feedback (In-App)"));
        const QString message = formValue(body, "message");
        // The message keeps its own line breaks and is followed by the carriage return of the
        // composed body.
        QVERIFY2(message.contains("\n\nC++ & more = 100%?\nsecond line\r"), qPrintable(message));
        QVERIFY(message.contains("Regarding: Feature Request\r"));
        // The form must not post a recipient field.
        QCOMPARE(formValue(body, "recipient"), QStringLiteral("<missing>"));
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Thank You For Your Feedback!"));
        QCOMPARE(UserMessages::beepCount(), 0);
    }

    void testFailuresKeepTheForm_data()
    {
        QTest::addColumn<QString>("kind"); // "status", "refused", "silent"
        QTest::addColumn<QString>("title");
        QTest::newRow("server error page") << "status" << "Error Sending Feedback";
        QTest::newRow("no server") << "refused" << "Error Sending Feedback";
        QTest::newRow("no answer") << "silent" << "Message Not Sent";
    }

    void testFailuresKeepTheForm()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        if (kind == "status") {
            m_server->status = 500;
            m_server->body = "<html>Internal Server Error</html>";
        } else if (kind == "silent") {
            m_server->silent = true;
        } else {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            // The probe's port is released at the end of this block, so connections to it are
            // refused.
            AppConfig::setMakerServer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort())));
        }
        QPointer<winFeedback> form = filledForm();
        // 500 ms, so the silent case fails quickly.
        form->setTimeout(500);
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(UserMessages::shown().size(), 1, 5000);
        QCOMPARE(UserMessages::lastShown().title, title);
        if (kind == "status")
            QVERIFY(UserMessages::lastShown().explanation.endsWith("Error Code: 500"));
        // After a failure the form stays open with Send enabled and every entry kept, so the user
        // can send again.
        QVERIFY(form);
        QVERIFY(form->btnSend->isEnabled());
        QVERIFY(!form->fldSending->isVisible());
        QVERIFY(!form->arwSending->isVisible());
        QCOMPARE(form->fldMessage->toPlainText(), QStringLiteral("C++ & more = 100%?\nsecond line"));
        QCOMPARE(form->fldEmail->text(), QStringLiteral("ana+test@example.org"));
        QCOMPARE(form->popRegarding->currentIndex(), 3);
        // No second message for the same send: its time-out is disarmed, and an answer still
        // queued arrives now.
        for (const QTimer* timer : form->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            QVERIFY(!timer->isActive());
        // Any reply still queued is let through now; it must not bring a second message.
        QCoreApplication::processEvents();
        QCOMPARE(UserMessages::shown().size(), 1);
    }

    void testEmailWithoutAtSignSendsNothing()
    {
        QPointer<winFeedback> form = filledForm();
        // With no '@', the address is refused before any request is made.
        form->fldEmail->setText(QStringLiteral("ana.example.org"));
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("No Email Address"));
        QCOMPARE(UserMessages::beepCount(), 1);
        QVERIFY(form->btnSend->isEnabled());
        QVERIFY(form->findChildren<QNetworkReply*>().isEmpty()); // nothing is on its way
        QVERIFY(m_server->requestedPaths.isEmpty());
    }

    void testWheelTurnsWhileSending()
    {
        m_server->silent = true;
        QPointer<winFeedback> form = filledForm();
        // The program's own wheel, as in its other windows, where it was once a bar.
        QVERIFY(form->findChild<ProgressWheel*>(QStringLiteral("arwSending")));
        // The wheel keeps this fixed place and size.
        QCOMPARE(form->arwSending->geometry(), QRect(12, 345, 27, 24));
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
        QVERIFY(form->arwSending->isVisible());
        const QImage first = form->arwSending->grab().toImage();
        // The wheel's picture changes over time while the send waits.
        QTRY_VERIFY(form->arwSending->grab().toImage() != first);
    }

    void testCancelWhileSendingShowsNothing()
    {
        m_server->silent = true;
        QPointer<winFeedback> form = filledForm();
        form->setTimeout(300);
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
        QPointer<QNetworkReply> reply = form->findChild<QNetworkReply*>();
        // The send's time-out is the form's only direct-child timer, found before closing.
        QPointer<QTimer> timeout = form->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(reply && timeout && timeout->isActive());
        // Closing the form while the request is still pending.
        QTest::mouseClick(form->PushButton2, Qt::LeftButton);
        QTRY_VERIFY(!form);
        // The send's request and time-out went with the form: nothing is left that could speak.
        QTRY_VERIFY(!reply && !timeout);
        QCoreApplication::processEvents();
        QVERIFY(UserMessages::shown().isEmpty());
    }
};

QTEST_MAIN(TestwinFeedback)
#include "TestwinFeedback.moc"
