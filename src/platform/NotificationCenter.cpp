#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

const QString NotificationCenter::Service = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationCenter::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString NotificationCenter::Interface = QStringLiteral("org.freedesktop.Notifications");

namespace {
QPointer<NotificationCenter> s_application;
} // namespace

NotificationCenter* NotificationCenter::application()
{
    return s_application;
}

void NotificationCenter::setApplication(NotificationCenter* centre)
{
    s_application = centre;
}

NotificationCenter::NotificationCenter(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (m_bus.isConnected()) {
        m_bus.connect(
            Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(Service,
                      Path,
                      Interface,
                      QStringLiteral("NotificationClosed"),
                      this,
                      SLOT(onNotificationClosed(uint, uint)));
        // A server that ends takes its notifications with it, and the next one counts its ids
        // anew: an id we kept would then name some other program's notification.
        auto* watcher = new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotificationCenter::onServerChanged);
    }
}

QString NotificationCenter::summaryOf(const Notification& notification)
{
    return notification.title;
}

QString NotificationCenter::bodyOf(const Notification& notification)
{
    QStringList lines;
    if (!notification.subtitle.isEmpty())
        lines << notification.subtitle;
    if (!notification.informativeText.isEmpty())
        lines << notification.informativeText;
    // Servers that show markup would read "<" and "&" in outside text (domain names) as tags.
    QString body = lines.join(QLatin1Char('\n'));
    body.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return body;
}

bool NotificationCenter::DeliverNotification(const Notification& notification)
{
    if (!m_bus.isConnected())
        return false;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive &&
        !ShouldPresentNotificationInForeground(notification))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillory"));
    // Normal urgency: shown also while the program is in front, like every notification here.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    call << QCoreApplication::applicationName() // app_name
         << uint(0)                             // replaces_id: every notification is a new one
         << QStringLiteral("quillory")          // app_icon
         << summaryOf(notification) << bodyOf(notification) << QStringList() // no actions: a click changes nothing
         << hints << int(-1);                                                // the server's own time-out
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            emit failed(reply.error().message());
        else {
            keep(reply.value(), notification);
            DidDeliverNotification(notification);
            emit delivered(reply.value());
        }
        w->deleteLater();
    });
    return true;
}

int NotificationCenter::keptCount() const
{
    return m_ours.size();
}

void NotificationCenter::keep(uint id, const Notification& notification)
{
    // A server may hand out an id again (after it wrapped around); the newer notification wins.
    if (m_ours.contains(id))
        m_oursInOrder.removeOne(id);
    m_ours.insert(id, notification);
    m_oursInOrder.append(id);
    while (m_oursInOrder.size() > MaxKept)
        m_ours.remove(m_oursInOrder.takeFirst());
}

void NotificationCenter::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason); // expired, dismissed, closed by a call or by the server: gone all the same
    // Broadcast for every program's notifications too.
    if (m_ours.remove(id))
        m_oursInOrder.removeOne(id);
}

void NotificationCenter::onServerChanged()
{
    m_ours.clear();
    m_oursInOrder.clear();
}

void NotificationCenter::onActionInvoked(uint id, const QString& actionKey)
{
    Q_UNUSED(actionKey);
    // The signal is broadcast for every program's notifications.
    const auto ours = m_ours.constFind(id);
    if (ours == m_ours.constEnd())
        return;
    DidActivateNotification(*ours);
    emit activated(id);
}

void NotificationCenter::DidDeliverNotification(const Notification&) {}

void NotificationCenter::DidActivateNotification(const Notification&) {}

bool NotificationCenter::ShouldPresentNotificationInForeground(const Notification&)
{
    return false;
}

void MyNotificationCenter::DidDeliverNotification(const Notification&) {}

void MyNotificationCenter::DidActivateNotification(const Notification&) {}

bool MyNotificationCenter::ShouldPresentNotificationInForeground(const Notification&)
{
    return true;
}
