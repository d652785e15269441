#include "platform/SingleInstance.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/file.h>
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
        QVERIFY2(second.failure().isEmpty(), qPrintable(second.failure())); // another copy runs: no fault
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

    void testNoLockWithoutAnotherCopy_data()
    {
        QTest::addColumn<QString>("folder"); // below the temporary folder
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("cause");
        QTest::newRow("a file where the folder should be") << "file" << false << int(ENOTDIR);
        QTest::newRow("a folder below a file") << "file/run" << false << int(ENOTDIR);
        QTest::newRow("a full runtime folder") << "small" << true << int(ENOSPC);
    }

    void testNoLockWithoutAnotherCopy()
    {
        // Only a lock held by a running copy means "another copy runs"; any other reason is told.
        QFETCH(QString, folder);
        QFETCH(bool, fullDisk);
        QFETCH(int, cause);
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = dir.filePath(folder);
        std::unique_ptr<SmallDisk> disk;
        if (fullDisk) {
            QVERIFY(QDir().mkpath(path));
            disk = std::make_unique<SmallDisk>(path, 16 * 1024);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->error()));
            QVERIFY(disk->fill());
        }
        SingleInstance single(path);
        QVERIFY(!single.start());
        QVERIFY2(single.failure().contains(path) && single.failure().contains(QString::fromLocal8Bit(std::strerror(cause))),
                 qPrintable(single.failure()));
    }

    void testLockHeldWhileStillEmptyIsNotTakenOver()
    {
        // A copy between making its lock file and writing into it already holds it locked.
        QTemporaryDir dir;
        SingleInstance probe(dir.path());
        QFile held(probe.lockFilePath());
        QVERIFY(held.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        SingleInstance second(dir.path());
        QVERIFY(!second.start());
        QVERIFY2(second.failure().isEmpty(), qPrintable(second.failure()));
        QVERIFY(QFileInfo::exists(probe.lockFilePath()));
        // Once that copy is gone, the file it left is stale and taken over.
        held.close();
        QVERIFY(second.start());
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
