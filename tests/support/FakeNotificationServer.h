/*
 * Serves Notify on the notification interface as a D-Bus object, appending each call's arguments
 * to calls and returning ids that increase.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification server: records each Notify call.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };
    QList<Call> calls;
    // Notify increments before returning, so the first call gets 42 and the next 43.
    uint nextId = 41;

public Q_SLOTS:
    uint Notify(const QString& appName,
                uint replacesId,
                const QString& appIcon,
                const QString& summary,
                const QString& body,
                const QStringList& actions,
                const QVariantMap& hints,
                int expireTimeout)
    {
        // replacesId is only recorded; no earlier call is replaced.
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return ++nextId;
    }
};
