#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

// A second start of the program finds the first and asks it for its window.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testSecondStartActivatesTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.start());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);

        SingleInstance second(dir.path());
        QVERIFY(!second.start());
        // The second start waits for an answer, so it runs beside this thread's event loop.
        std::atomic<int> answered{-1};
        std::thread later([&] { answered = second.activateRunning(5000) ? 1 : 0; });
        QVERIFY(spy.wait(5000));
        QTRY_VERIFY(answered != -1);
        later.join();
        QCOMPARE(answered.load(), 1);
        QCOMPARE(spy.count(), 1);
    }

    void testNoOneRunning()
    {
        QTemporaryDir dir;
        SingleInstance alone(dir.path());
        QVERIFY(!alone.activateRunning(200));
        QVERIFY(alone.start());
    }

    void testTheLockIsFreedWhenTheFirstEnds()
    {
        QTemporaryDir dir;
        {
            SingleInstance first(dir.path());
            QVERIFY(first.start());
        }
        SingleInstance next(dir.path());
        QVERIFY(next.start());
    }

    void testOtherRequestsAreIgnored()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.start());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(first.serverPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("quit\n");
        socket.flush();
        QTRY_VERIFY(socket.bytesAvailable() > 0); // answered, but not acted on
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
