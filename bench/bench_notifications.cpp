// What the notification centre keeps while the program runs for days: delivers many
// notifications to a stand-in server on a private bus and prints, at each tenfold step, how many
// the centre remembers and the peak resident size. The server keeps its notifications (like one
// with a tray), so nothing but the centre's own limit drops them; with "close" it closes each at
// once, like a server that shows a banner and forgets it. Run by hand:
//   QT_QPA_PLATFORM=offscreen bench_notifications [count] [close]
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Answers Notify with a new id and remembers nothing, so that the size measured is the centre's.
class Server : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    Server(const QDBusConnection& bus, bool closeEach)
        : m_bus(bus)
        , m_closeEach(closeEach)
    {}

public Q_SLOTS:
    uint Notify(const QString&,
                uint,
                const QString&,
                const QString&,
                const QString&,
                const QStringList&,
                const QVariantMap&,
                int)
    {
        const uint id = ++m_lastId;
        if (m_closeEach) {
            QDBusMessage closed = QDBusMessage::createSignal(
                NotificationCenter::Path, NotificationCenter::Interface, QStringLiteral("NotificationClosed"));
            closed << id << uint(1); // expired
            // After the reply, as a server does.
            QMetaObject::invokeMethod(
                this, [this, closed] { m_bus.send(closed); }, Qt::QueuedConnection);
        }
        return id;
    }

private:
    QDBusConnection m_bus;
    bool m_closeEach;
    uint m_lastId = 0;
};

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const bool closeEach = argc > 2 && qstrcmp(argv[2], "close") == 0;

    const QString daemonPath = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonPath.isEmpty()) {
        std::fprintf(stderr, "dbus-daemon is not installed\n");
        return 1;
    }
    QProcess daemon;
    daemon.start(daemonPath, {"--session", "--nofork", "--nopidfile", "--print-address"});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();

    QDBusConnection serverBus = QDBusConnection::connectToBus(address, QStringLiteral("server"));
    Server server(serverBus, closeEach);
    if (!serverBus.registerObject(NotificationCenter::Path, &server, QDBusConnection::ExportAllSlots) ||
        !serverBus.registerService(NotificationCenter::Service)) {
        std::fprintf(stderr, "could not stand in for the notification server\n");
        return 1;
    }

    {
        MyNotificationCenter centre(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        int delivered = 0;
        QObject::connect(&centre, &NotificationCenter::delivered, [&] { ++delivered; });
        QObject::connect(&centre, &NotificationCenter::failed, [](const QString& error) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(error));
            std::exit(1);
        });
        std::printf("%s server, %d notifications; the centre keeps at most %d\n",
                    closeEach ? "closing" : "keeping",
                    count,
                    NotificationCenter::MaxKept);
        std::printf("%12s %8s %16s\n", "delivered", "kept", "peak RSS KiB");

        // An outage alert's size, with a few dozen domain names in its text; each its own text, as
        // each scan makes a new one.
        NotificationCenter::Notification note{
            QStringLiteral("QVRY Scanner"), QStringLiteral("The following domains may be offline:"), QString()};
        const QString names = QStringLiteral("example-name.com, ").repeated(30);
        int nextReport = 100;
        for (int sent = 0; sent < count;) {
            // A hundred at a time on their way, so that the bus's queues stay small.
            const int batch = std::min(100, count - sent);
            for (int i = 0; i < batch; ++i) {
                note.informativeText = names + QString::number(sent + i);
                centre.DeliverNotification(note);
            }
            sent += batch;
            while (delivered < sent)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (sent >= nextReport || sent == count) {
                if (closeEach) {
                    // The last close signals come after the replies.
                    QEventLoop settle;
                    QTimer::singleShot(200, &settle, &QEventLoop::quit);
                    settle.exec();
                }
                std::printf("%12d %8d %16ld\n", delivered, centre.keptCount(), peakRssKiB());
                nextReport *= 10;
            }
        }
    }

    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    daemon.terminate();
    daemon.waitForFinished();
    return 0;
}

#include "bench_notifications.moc"
