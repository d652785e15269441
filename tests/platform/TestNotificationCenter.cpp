/*
 * Runs NotificationCenter against a fake notification server on a private D-Bus session.
 * initTestCase starts a dbus-daemon, exports FakeNotificationServer under the centre's service and
 * path on one connection, and hands the centre a second connection as client. Deliveries go out as
 * method calls and come back through the delivered signal with the server's id; the tests then
 * send the server's click and close signals to see which ids the centre still answers for, up to
 * MaxKept. init clears the recorded calls and cleanup puts the service back, so each test starts
 * with an empty record and a server present. The last test compares SystemInfo's system version
 * text with /etc/os-release.
 */
#include "platform/NotificationCenter.h"
#include "platform/SystemInfo.h"
#include "support/ChildProcess.h"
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
        endWithTheTest(m_daemon);
        // --nofork keeps the daemon this process's child so terminate reaches it, and
        // --print-address writes the bus address as its first line of output.
        m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address"});
        QVERIFY(m_daemon.waitForStarted());
        // Waits up to 10 s for that address line before reading it.
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());

        // Two named connections make the server and the client separate peers on the bus, so
        // signals the server sends reach the centre as from another program.
        m_serverBus = QDBusConnection::connectToBus(m_address, QStringLiteral("server"));
        QVERIFY(m_serverBus.isConnected());
        // ExportAllSlots lets the fake server's slots answer the centre's method calls.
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

    // Each test then counts only the calls it caused itself.
    void init() { m_server.calls.clear(); }

    // A test that took the server off the bus and failed half-way leaves it there for the next.
    void cleanup() { m_serverBus.registerService(NotificationCenter::Service); }

    void testNotificationReachesTheServer()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QSignalSpy failed(&centre, &NotificationCenter::failed);
        NotificationCenter::Notification note;
        note.title = QStringLiteral("Domain Scanner");
        note.subtitle = QStringLiteral("1 domain is down");
        note.informativeText = QStringLiteral("example.com did not answer");
        // true means the call went out; the server's id arrives later through delivered.
        QVERIFY(centre.DeliverNotification(note));
        QVERIFY(delivered.wait());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(delivered.first().first().toUInt(), 42u);

        QCOMPARE(m_server.calls.size(), 1);
        const auto& call = m_server.calls.first();
        QCOMPARE(call.summary, QStringLiteral("Domain Scanner"));
        // Subtitle and informative text become the body, joined by a newline.
        QCOMPARE(call.body, QStringLiteral("1 domain is down\nexample.com did not answer"));
        QCOMPARE(call.appName, QCoreApplication::applicationName());
        QCOMPARE(call.replacesId, 0u); // every alert is shown, none replaces the last
        QVERIFY(call.actions.isEmpty());
        // -1 leaves the expiry to the server, and urgency 1 is the notification spec's normal
        // level.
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
        // Each delivery gets its own id, since none replaces an earlier one.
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
        // Empty parts are dropped rather than leaving a blank line; with both empty the body is
        // empty.
        QTest::newRow("no subtitle") << ""
                                     << "Info"
                                     << "Info";
        QTest::newRow("no text") << "Sub"
                                 << ""
                                 << "Sub";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
        // Body text is escaped because servers may read body markup: "&" becomes "&amp;" and "<b>"
        // becomes "&lt;b&gt;".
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

        // An id this centre never received must be ignored. Since that click is sent first on the
        // same connection, an activation for it would arrive before ours; a count of 1 proves it
        // was dropped.
        click(mine + 1000);
        click(mine);
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toUInt(), mine);
    }

    void testClosedNotificationIsForgotten_data()
    {
        // Each close reason the notification spec defines, 1 to 4, must make the centre forget the
        // id alike.
        QTest::addColumn<uint>("reason");
        QTest::newRow("expired") << 1u;
        QTest::newRow("dismissed by the user") << 2u;
        QTest::newRow("closed by a call") << 3u;
        QTest::newRow("undefined") << 4u;
    }

    void testClosedNotificationIsForgotten()
    {
        QFETCH(uint, reason);
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy activated(&centre, &NotificationCenter::activated);
        QList<uint> ids;
        QVERIFY(deliver(centre, 2, ids));
        QCOMPARE(centre.keptCount(), 2);

        // Closing ids[0] drops it from the kept set, while a close for an id the centre never
        // received changes nothing, leaving one kept.
        closed(ids.at(0), reason);
        closed(ids.at(1) + 1000, reason); // another program's
        // A click that comes after the close (or crosses it) is no longer one of ours.
        click(ids.at(0));
        click(ids.at(1));
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toUInt(), ids.at(1));
        QCOMPARE(centre.keptCount(), 1);

        closed(ids.at(1), reason);
        // Close signals are handled asynchronously, hence the polling.
        QTRY_COMPARE(centre.keptCount(), 0);
        // Still delivers and still answers clicks after everything closed.
        QVERIFY(deliver(centre, 1, ids));
        click(ids.first());
        QVERIFY(activated.wait());
        QCOMPARE(activated.last().first().toUInt(), ids.first());
    }

    void testManyDeliveriesKeepOnlyTheLatest()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy activated(&centre, &NotificationCenter::activated);
        const int dropped = 50;
        QList<uint> ids;
        // Every delivery reaches the server, but only the latest MaxKept ids are kept: with
        // dropped = 50, ids 0 to 49 fall out and ids[50] becomes the oldest kept.
        QVERIFY(deliver(centre, NotificationCenter::MaxKept + dropped, ids));
        QCOMPARE(m_server.calls.size(), NotificationCenter::MaxKept + dropped); // every one was shown
        QCOMPARE(centre.keptCount(), NotificationCenter::MaxKept);

        const uint oldestKept = ids.at(dropped);
        click(ids.first());
        click(ids.at(dropped - 1));
        click(oldestKept);
        click(ids.last());
        // The clicks on ids 0 and 49 are ignored, so exactly two activations arrive, in click
        // order.
        QTRY_COMPARE(activated.count(), 2);
        QCOMPARE(activated.at(0).first().toUInt(), oldestKept);
        QCOMPARE(activated.at(1).first().toUInt(), ids.last());

        // Closing one of the kept makes room without dropping another.
        closed(ids.last(), 2);
        QTRY_COMPARE(centre.keptCount(), NotificationCenter::MaxKept - 1);
        QList<uint> more;
        QVERIFY(deliver(centre, 1, more));
        QCOMPARE(centre.keptCount(), NotificationCenter::MaxKept);
        activated.clear();
        click(oldestKept);
        QVERIFY(activated.wait());
        QCOMPARE(activated.first().first().toUInt(), oldestKept);
    }

    void testIdHandedOutAgainCountsAsTheNewest()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy activated(&centre, &NotificationCenter::activated);
        QList<uint> ids;
        QVERIFY(deliver(centre, 1, ids));
        const uint first = ids.first();
        // Sets the fake server so it hands out first again, as the next comparison checks; the
        // reused id stays one kept entry.
        m_server.nextId = first - 1; // the server wrapped around
        QVERIFY(deliver(centre, 1, ids));
        QCOMPARE(ids.first(), first);
        QCOMPARE(centre.keptCount(), 1);

        // Its second delivery is among the latest ones, so a full run of others keeps it.
        m_server.nextId = first + 1000;
        // MaxKept - 1 more deliveries bring the kept set to exactly MaxKept, and the reused id
        // must still answer its click.
        QVERIFY(deliver(centre, NotificationCenter::MaxKept - 1, ids));
        QCOMPARE(centre.keptCount(), NotificationCenter::MaxKept);
        click(first);
        QVERIFY(activated.wait());
        QCOMPARE(activated.first().first().toUInt(), first);
    }

    void testNewServerForgetsTheOldOnesIds()
    {
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy activated(&centre, &NotificationCenter::activated);
        QList<uint> ids;
        QVERIFY(deliver(centre, 1, ids));
        const uint before = ids.first();

        // Taking the server off the bus must clear the kept ids, because a new server may hand out
        // the same numbers for other notifications.
        QVERIFY(m_serverBus.unregisterService(NotificationCenter::Service));
        QTRY_COMPARE(centre.keptCount(), 0);
        QVERIFY(m_serverBus.registerService(NotificationCenter::Service));

        QVERIFY(deliver(centre, 1, ids));
        const uint after = ids.first();
        click(before);
        click(after);
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toUInt(), after);
    }

    void testNoServerReportsFailure()
    {
        // With no server on the bus the call itself goes out, so delivery returns true and failure
        // arrives later through failed with a non-empty message.
        QVERIFY(m_serverBus.unregisterService(NotificationCenter::Service));
        MyNotificationCenter centre(m_clientBus);
        QSignalSpy failed(&centre, &NotificationCenter::failed);
        QVERIFY(centre.DeliverNotification({QStringLiteral("Lost"), {}, {}}));
        QVERIFY(failed.wait());
        QVERIFY(!failed.first().first().toString().isEmpty());
        // cleanup re-registers the service too if this test stops before here.
        QVERIFY(m_serverBus.registerService(NotificationCenter::Service));
    }

    void testShownAlsoWhileTheProgramIsInFront()
    {
        QWindow window;
        window.show();
        window.requestActivate();
        // The window is shown and activated so the application counts as in front before
        // delivering.
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);

        MyNotificationCenter centre(m_clientBus);
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        QVERIFY(centre.DeliverNotification({QStringLiteral("In front"), {}, {}}));
        QVERIFY(delivered.wait());
        QCOMPARE(m_server.calls.size(), 1);

        // A centre without the program's answer keeps quiet while the program is in front.
        NotificationCenter plain(m_clientBus);
        // Returns false and sends no call: the server still has only the first.
        QVERIFY(!plain.DeliverNotification({QStringLiteral("Hidden"), {}, {}}));
        QCOMPARE(m_server.calls.size(), 1);
    }

    void testNoBusSendsNothing()
    {
        // A connection looked up by a name never connected is not connected, so nothing is sent
        // and delivery returns false.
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
        // Without os-release, the expected text is Qt's product name for the system.
        if (!pretty.isEmpty())
            QCOMPARE(text, pretty);
        else
            QCOMPARE(text, QSysInfo::prettyProductName());
    }

private:
    // The server's signals, sent the way a notification server sends them.
    void click(uint id) { serverSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")}); }
    void closed(uint id, uint reason) { serverSignal(QStringLiteral("NotificationClosed"), {id, reason}); }

    // Sends a broadcast signal from the server's connection on the centre's path and interface, as
    // a real notification server does.
    void serverSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(NotificationCenter::Path, NotificationCenter::Interface, name);
        signal.setArguments(arguments);
        QVERIFY(m_serverBus.send(signal));
    }

    // Delivers count notifications and waits until the server has shown each; ids gets theirs in
    // order.
    bool deliver(NotificationCenter& centre, int count, QList<uint>& ids)
    {
        // The spy exists before any call goes out, so no delivered signal is missed.
        QSignalSpy delivered(&centre, &NotificationCenter::delivered);
        for (int i = 0; i < count; ++i)
            if (!centre.DeliverNotification({QStringLiteral("Outage %1").arg(i), {}, {}}))
                return false;
        // Waits up to 10 s for exactly count deliveries; ids is then refilled in the order the ids
        // arrived.
        if (!QTest::qWaitFor([&] { return delivered.count() == count; }, 10000))
            return false;
        ids.clear();
        for (const auto& arguments : delivered)
            ids << arguments.first().toUInt();
        return true;
    }

    QProcess m_daemon;
    QString m_address;
    // Both connections stay disconnected until initTestCase replaces them.
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
    // The tests read its calls list and set its nextId.
    FakeNotificationServer m_server;
};

QTEST_MAIN(TestNotificationCenter)
#include "TestNotificationCenter.moc"
