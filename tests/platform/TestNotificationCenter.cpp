#include "platform/NotificationCenter.h"
#include "platform/SystemInfo.h"
#include "support/FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QWindow>

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A private bus of our own: the test never talks to the desktop of whoever runs it.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address"});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());

        m_serverBus = QDBusConnection::connectToBus(m_address, QStringLiteral("server"));
        QVERIFY(m_serverBus.isConnected());
        QVERIFY(m_serverBus.registerObject(NotificationCenter::Path, &m_server, QDBusConnection::ExportAllSlots));
        QVERIFY(m_serverBus.registerService(NotificationCenter::Service));
        m_clientBus = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
        QVERIFY(m_clientBus.isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    void init() { m_server.calls.clear(); }

    void testNotificationReachesTheServer()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QSignalSpy failed(&centre, &NotificationCenter::failed);
        NotificationCenter::Notification note;
        note.title = QStringLiteral("Domain Scanner");
        note.subtitle = QStringLiteral("1 domain is down");
        note.informativeText = QStringLiteral("example.com did not answer");
        QVERIFY(centre.DeliverNotification(note));
        QVERIFY(delivered.wait());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(delivered.first().first().toUInt(), 42u);

        QCOMPARE(m_server.calls.size(), 1);
        const auto& call = m_server.calls.first();
        QCOMPARE(call.summary, QStringLiteral("Domain Scanner"));
        QCOMPARE(call.body, QStringLiteral("1 domain is down\nexample.com did not answer"));
        QCOMPARE(call.appName, QCoreApplication::applicationName());
        QCOMPARE(call.replacesId, 0u); // every alert is shown, none replaces the last
        QVERIFY(call.actions.isEmpty());
        QCOMPARE(call.expireTimeout, -1);
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
    }

    void testSecondNotificationIsANewOne()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QVERIFY(centre.DeliverNotification({QStringLiteral("One"), {}, {}}));
        QVERIFY(centre.DeliverNotification({QStringLiteral("Two"), {}, {}}));
        QTRY_COMPARE(delivered.count(), 2);
        QCOMPARE(m_server.calls.size(), 2);
        QCOMPARE(m_server.calls.at(1).replacesId, 0u);
        QVERIFY(delivered.at(0).first() != delivered.at(1).first());
    }

    void testBodyLines_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QString>("body");
        QTest::newRow("both") << "Sub"
                              << "Info"
                              << "Sub\nInfo";
        QTest::newRow("no subtitle") << ""
                                     << "Info"
                                     << "Info";
        QTest::newRow("no text") << "Sub"
                                 << ""
                                 << "Sub";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
        QTest::newRow("markup shown as typed") << "A & B"
                                               << "<b>x.example</b>"
                                               << "A &amp; B\n&lt;b&gt;x.example&lt;/b&gt;";
    }

    void testBodyLines()
    {
        QFETCH(QString, subtitle);
        QFETCH(QString, informative);
        QFETCH(QString, body);
        QCOMPARE(NotificationCenter::bodyOf({QStringLiteral("T"), subtitle, informative}), body);
    }

    void testClickOnlyReportsOurOwn()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QSignalSpy activated(&centre, &NotificationCenter::activated);
        QVERIFY(centre.DeliverNotification({QStringLiteral("Mine"), {}, {}}));
        QVERIFY(delivered.wait());
        const uint mine = delivered.first().first().toUInt();

        auto click = [this](uint id) {
            QDBusMessage signal = QDBusMessage::createSignal(
                NotificationCenter::Path, NotificationCenter::Interface, QStringLiteral("ActionInvoked"));
            signal << id << QStringLiteral("default");
            QVERIFY(m_serverBus.send(signal));
        };
        click(mine + 1000);
        click(mine);
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toUInt(), mine);
    }

    void testNoServerReportsFailure()
    {
        QVERIFY(m_serverBus.unregisterService(NotificationCenter::Service));
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy failed(&centre, &NotificationCenter::failed);
        QVERIFY(centre.DeliverNotification({QStringLiteral("Lost"), {}, {}}));
        QVERIFY(failed.wait());
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(m_serverBus.registerService(NotificationCenter::Service));
    }

    void testShownAlsoWhileTheProgramIsInFront()
    {
        QWindow window;
        window.show();
        window.requestActivate();
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);

        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QVERIFY(centre.DeliverNotification({QStringLiteral("In front"), {}, {}}));
        QVERIFY(delivered.wait());
        QCOMPARE(m_server.calls.size(), 1);

        // A centre without the program's answer keeps quiet while the program is in front.
        NotificationCenter plain(m_clientBus);
        QVERIFY(!plain.DeliverNotification({QStringLiteral("Hidden"), {}, {}}));
        QCOMPARE(m_server.calls.size(), 1);
    }

    void testNoBusSendsNothing()
    {
        MyNotificationCenter centre(QDBusConnection(QStringLiteral("never connected")));
        QVERIFY(!centre.DeliverNotification({QStringLiteral("Nowhere"), {}, {}}));
    }

    void testSystemVersionTextIsTheSystems()
    {
        // os-release's own words, character for character, where the system has them.
        QFile osRelease(QStringLiteral("/etc/os-release"));
        QString pretty;
        if (osRelease.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : osRelease.readAll().split('\n'))
                if (line.startsWith("PRETTY_NAME="))
                    pretty = QString::fromUtf8(line.mid(12)).remove(QLatin1Char('"'));
        }
        const QString text = SystemInfo::osVersionHumanReadable();
        QVERIFY(!text.isEmpty());
        if (!pretty.isEmpty())
            QCOMPARE(text, pretty);
        else
            QCOMPARE(text, QSysInfo::prettyProductName());
    }

private:
    QProcess m_daemon;
    QString m_address;
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
    FakeNotificationServer m_server;
};

QTEST_MAIN(TestNotificationCenter)
#include "TestNotificationCenter.moc"
