#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// Desktop notifications, sent to the desktop's notification server
// (org.freedesktop.Notifications on the session bus). A subclass answers the three questions
// of the delegate handlers below. Sending never blocks: the answer comes back as delivered()
// or failed().
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    struct Notification
    {
        QString title;
        QString subtitle;
        QString informativeText;
    };

    static const QString Service;   // "org.freedesktop.Notifications"
    static const QString Path;      // "/org/freedesktop/Notifications"
    static const QString Interface; // "org.freedesktop.Notifications"

    // How many delivered notifications are remembered for their clicks: the most recent ones.
    // Servers that keep notifications in a tray never say they closed, and an interval scan may
    // deliver one a minute for as long as the program runs.
    static constexpr int MaxKept = 200;

    // bus: the bus to talk on; tests hand in a private one.
    explicit NotificationCenter(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // The application's own centre, for windows that show alerts; null until the application
    // has made it, and again once it is gone.
    static NotificationCenter* application();
    static void setApplication(NotificationCenter* centre);

    // Hands a notification to the desktop. Returns false when there is no bus to send it on, or
    // when the program is in front and ShouldPresentNotificationInForeground says no.
    bool DeliverNotification(const Notification& notification);

    // The delegate's handlers: the server showed a notification; the user clicked one; may a
    // notification be shown while the program is the active one. By default: nothing, nothing, no.
    virtual void DidDeliverNotification(const Notification& notification);
    virtual void DidActivateNotification(const Notification& notification);
    virtual bool ShouldPresentNotificationInForeground(const Notification& notification);

    // The summary and body texts sent for a notification: the title as the summary; the
    // subtitle and the informative text, one per line, as the body, with "&", "<" and ">"
    // escaped so that markup-reading servers show them as typed.
    static QString summaryOf(const Notification& notification);
    static QString bodyOf(const Notification& notification);

    // How many delivered notifications are remembered now; at most MaxKept.
    int keptCount() const;

signals:
    // The server showed the notification under id.
    void delivered(uint id);
    // The server could not be reached or refused the notification.
    void failed(const QString& error);
    // The user clicked a notification of ours (the program takes no action on it).
    void activated(uint id);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onServerChanged();

private:
    void keep(uint id, const Notification& notification);

    QDBusConnection m_bus;
    QHash<uint, Notification> m_ours; // our notifications by the server's ids
    QList<uint> m_oursInOrder;        // the same ids, oldest first
};

// The program's one notification centre: every notification is shown, also while the program
// is in front (the scanner's outage alert must not go unseen), and a click changes nothing.
class MyNotificationCenter : public NotificationCenter
{
    Q_OBJECT

public:
    using NotificationCenter::NotificationCenter;

    void DidDeliverNotification(const Notification& notification) override;
    void DidActivateNotification(const Notification& notification) override;
    bool ShouldPresentNotificationInForeground(const Notification& notification) override;
};
