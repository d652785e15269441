// The scanner's own cost per domain, against the floor of starting the ping program itself: a
// scan of 200 loopback names with a stand-in ping that answers at once, and how long the event
// loop is kept from other work during the scan (the window must stay responsive). Run by hand:
//   QT_QPA_PLATFORM=offscreen bench_scanner [count]
#include "platform/AppConfig.h"
#include "scanner/winTest.h"
#include "store/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 5;

// The floor: the same ping started the same number of times, one after another, with nothing else.
double floorMs(int count)
{
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= count; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ping"), {"-c", "1", "--", QStringLiteral("127.0.0.%1").arg(i % 250 + 1)});
        p.waitForFinished();
        p.readAll();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QFile ping(home.filePath(QStringLiteral("ping")));
    ping.open(QIODevice::WriteOnly);
    ping.write("#!/bin/sh\nfor last; do :; done\n"
               "echo \"PING $last ($last) 56(84) bytes of data.\"\n"
               "echo \"1 packets transmitted, 1 received, 0% packet loss, time 0ms\"\n");
    ping.close();
    ping.setPermissions(ping.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", home.path().toLocal8Bit() + ":" + qgetenv("PATH"));
    AppConfig::setConnectionHost(QStringLiteral("127.0.0.1"));
    Globals::timeOutWait = 12;

    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);

    winTest scanner;
    scanner.listedDomains = [&names] { return names; };
    scanner.show();

    std::printf("scan of %d loopback names, stand-in ping answering at once, %d runs\n", count, Runs);
    std::printf("%10s %10s %12s %14s %14s\n", "scan ms", "floor ms", "own ms/name", "max stall ms", "ticks missed");
    for (int run = 0; run < Runs; ++run) {
        // A 5 ms ticker stands for the user: the longest gap between its ticks is how long the
        // window could not respond.
        QElapsedTimer sinceTick;
        qint64 maxGap = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, sinceTick.nsecsElapsed());
            sinceTick.restart();
            ++ticks;
        });
        QEventLoop loop;
        QObject::connect(&scanner, &winTest::runFinished, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start(5);
        QTimer::singleShot(0, &scanner, [&] { scanner.startScan(); });
        loop.exec();
        const double scanMs = double(t.nsecsElapsed()) / 1e6;
        ticker.stop();
        const double floor = floorMs(count);
        const int expectedTicks = int(scanMs / 5);
        std::printf("%10.1f %10.1f %12.3f %14.2f %14d\n",
                    scanMs,
                    floor,
                    (scanMs - floor) / count,
                    double(maxGap) / 1e6,
                    std::max(0, expectedTicks - ticks));
        if (scanner.boxStatus && run == 0)
            std::printf("  (rows after the scan: %d)\n", count);
    }
    return 0;
}
