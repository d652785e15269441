/*
 * Tests the start-up version check against a local HTTP server. The tests cover how a reply body
 * is parsed, whether a check is wanted at all, what the finished signal reports, and the
 * release-notes hook, the beep, the requested path and the time-out. Each test builds a
 * StartupUpdateCheck on a base URL and puts in a counting hook where the release notes would go.
 * It then watches finished with QSignalSpy, calls start() and waits, since start() returns before
 * any answer. init resets the globals, pins the current version at 3.0 and gives every test a
 * fresh temporary home.
 */
#include "store/Globals.h"
#include "platform/UserMessages.h"
#include "services/StartupUpdateCheck.h"
#include "support/HttpTestServer.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QNetworkProxyFactory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;


// The start-up check must show release notes only for a real, higher version number, and must
// never hold the program up for longer than its time-out.
class TestStartupUpdateCheck : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;

private Q_SLOTS:
    void initTestCase() { QNetworkProxyFactory::setUseSystemConfiguration(false); }

    void init()
    {
        Globals::resetToStartValues();
        // Every "newer" case below is measured against this: 3.01 counts as newer, while 3.0 and
        // 2.9 do not.
        Globals::currentVersion = 3.0;
        m_home = std::make_unique<TempHome>();
    }

    void cleanup() { m_home.reset(); }

    void testParseVersion_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("version"); // -1: not a version
        QTest::newRow("decimal") << QByteArray("3.1") << 3.1;
        QTest::newRow("integer") << QByteArray("4") << 4.0;
        QTest::newRow("line end") << QByteArray("3.01\n") << 3.01;
        QTest::newRow("blanks") << QByteArray("  3.5 \r\n") << 3.5;
        QTest::newRow("empty") << QByteArray() << -1.0;
        // A comma decimal, text after the number, a minus sign, a value as large as 1e308 and nan
        // are all refused. Only a plain number with blanks or a line end around it is accepted.
        QTest::newRow("comma") << QByteArray("3,5") << -1.0;
        QTest::newRow("words") << QByteArray("<html>404 Not Found</html>") << -1.0;
        QTest::newRow("trailing text") << QByteArray("3.5 beta") << -1.0;
        QTest::newRow("negative") << QByteArray("-9") << -1.0;
        QTest::newRow("huge") << QByteArray("1e308") << -1.0;
        QTest::newRow("nan") << QByteArray("nan") << -1.0;
    }

    void testParseVersion()
    {
        QFETCH(QByteArray, body);
        QFETCH(double, version);
        // value_or(-1.0) turns a missing result into the -1 of the table, so rows without a
        // version compare exactly.
        QCOMPARE(StartupUpdateCheck::parseVersion(body).value_or(-1.0), version);
    }

    void testWanted()
    {
        Globals::checkForUpdate = true;
        // Shift still allows the check and Alt suppresses it. With the setting off, even no
        // modifier gives false.
        QVERIFY(StartupUpdateCheck::wanted(Qt::NoModifier));
        QVERIFY(StartupUpdateCheck::wanted(Qt::ShiftModifier));
        QVERIFY(!StartupUpdateCheck::wanted(Qt::AltModifier));
        Globals::checkForUpdate = false;
        QVERIFY(!StartupUpdateCheck::wanted(Qt::NoModifier));
    }

    void testAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        QTest::newRow("newer") << 200 << QByteArray("3.01") << true;
        QTest::newRow("much newer") << 200 << QByteArray("4\n") << true;
        QTest::newRow("same") << 200 << QByteArray("3.0") << false;
        QTest::newRow("older") << 200 << QByteArray("2.9") << false;
        QTest::newRow("empty") << 200 << QByteArray() << false;
        QTest::newRow("garbage") << 200 << QByteArray("\x01\xff not a number") << false;
        // Leading blanks alone are accepted, as in the "blanks" row of the parse test. Yet 5000
        // blanks before a 9 must not count as a newer version, so a body this long is refused.
        QTest::newRow("oversized") << 200 << QByteArray(5000, ' ') + "9" << false;
        // A 404 whose body is a number above 3.0 still must not count, so the status is checked as
        // well as the body.
        QTest::newRow("404 with a number") << 404 << QByteArray("404") << false;
    }

    void testAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        HttpTestServer server;
        server.status = status;
        server.body = body;
        QVERIFY(server.listen());

        StartupUpdateCheck check(server.baseUrl());
        int notesShown = 0;
        check.setReleaseNotesHook([&] { ++notesShown; });
        QSignalSpy finished(&check, &StartupUpdateCheck::finished);
        check.start();
        QVERIFY(check.isRunning()); // returned at once, the answer comes later
        QVERIFY(finished.wait(5000));

        // Exactly one request, for the fixed path under the base URL; a second fetch or a retry
        // would fail this.
        QCOMPARE(server.requestedPaths, QStringList{"/software/qvry/updater.txt"});
        // finished carries one bool, true only when a newer version was found.
        QCOMPARE(finished.first().first().toBool(), newer);
        QCOMPARE(notesShown, newer ? 1 : 0);
        // The beep comes exactly when the notes are shown, never on its own.
        QCOMPARE(UserMessages::beepCount(), newer ? 1 : 0);
        QVERIFY(!check.isRunning());
    }

    void testNoServerDoesNothing()
    {
        QUrl deadUrl;
        {
            QTcpServer probe; // a port that was free a moment ago and has no listener now
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            deadUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        }
        // The probe's port was released when it went out of scope, so the connection is refused.
        // The check must still emit finished(false) and show nothing.
        StartupUpdateCheck check(deadUrl);
        int notesShown = 0;
        check.setReleaseNotesHook([&] { ++notesShown; });
        QSignalSpy finished(&check, &StartupUpdateCheck::finished);
        check.start();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(notesShown, 0);
        QCOMPARE(UserMessages::beepCount(), 0);
    }

    void testNoMakerHostFinishesQuietly()
    {
        // An empty URL gives no host to ask. finished must still come later through the event
        // loop, so a spy connected before start() sees it.
        StartupUpdateCheck check{QUrl()};
        int notesShown = 0;
        check.setReleaseNotesHook([&] { ++notesShown; });
        QSignalSpy finished(&check, &StartupUpdateCheck::finished);
        check.start();
        QCOMPARE(finished.count(), 0); // never before start() has returned
        QVERIFY(finished.wait(1000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(notesShown, 0);
    }

    void testSlowServerIsGivenUpAfterTheTimeout()
    {
        // The default time-out, read from a throwaway check, is 4000 ms. This test shortens it to
        // 300 ms so the wait stays short.
        QCOMPARE(StartupUpdateCheck(QUrl()).timeout(), 4000ms);
        HttpTestServer server;
        // A silent server takes the request, and one request is expected, but sends no answer, so
        // only the time-out can end the check.
        server.silent = true;
        QVERIFY(server.listen());

        StartupUpdateCheck check(server.baseUrl());
        check.setTimeout(300ms);
        int notesShown = 0;
        check.setReleaseNotesHook([&] { ++notesShown; });
        QSignalSpy finished(&check, &StartupUpdateCheck::finished);

        // The event loop keeps running meanwhile: other timers still fire.
        int ticks = 0;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] { ++ticks; });
        other.start(20);

        QElapsedTimer elapsed;
        elapsed.start();
        check.start();
        QVERIFY(finished.wait(5000));
        // Far under the spy's 5 s limit, which shows the 300 ms time-out ended the check.
        QVERIFY(elapsed.elapsed() < 3000);
        // Ticks from the other timer show the event loop was not blocked while the check waited.
        QVERIFY(ticks > 0);
        QCOMPARE(server.requestedPaths.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(notesShown, 0);
    }

    void testVersionFileUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "https://maker.example"
                              << "https://maker.example/software/qvry/updater.txt";
        // A trailing slash on the base gives no double slash, and a port in the base is kept.
        QTest::newRow("slash") << "https://maker.example/"
                               << "https://maker.example/software/qvry/updater.txt";
        QTest::newRow("port") << "http://127.0.0.1:8080"
                              << "http://127.0.0.1:8080/software/qvry/updater.txt";
    }

    void testVersionFileUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(StartupUpdateCheck(QUrl(base)).versionFileUrl().toString(), url);
    }
};

QTEST_MAIN(TestStartupUpdateCheck)
#include "TestStartupUpdateCheck.moc"
