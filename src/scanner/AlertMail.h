#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The outage alert e-mail: who gets it and the message itself. Numbers and addresses come from
// the settings fields and from library files another machine may have written, so a recipient
// is one plain address or nothing: no second address, header or command can ride along.
class AlertMail
{
public:
    // The alert's settings as the scanner window holds them at the moment of the alert.
    struct Settings
    {
        bool text = false;
        QString number;
        QString carrier;
        bool email = false;
        QString address;
    };

    struct Recipients
    {
        QStringList to;       // the text-message address first, then the e-mail address
        QStringList problems; // one sentence per leg that was set but could not be used
    };

    // Whether the alert e-mail is to be sent at all: a ticked text leg with a number and a
    // chosen carrier, or a ticked e-mail leg with an address.
    static bool wanted(const Settings& s, bool carrierChosen);
    static Recipients recipients(const Settings& s);

    // address when it is a single plain address (local@host, host a host name), trimmed.
    static std::optional<QString> plainAddress(const QString& address);
    // The digits of a phone number written with blanks, dashes, dots, brackets or a leading
    // "+"; nothing when it holds anything else or no digit.
    static std::optional<QString> phoneDigits(const QString& number);

    static inline const QString Subject = QStringLiteral("Quillory Status Update");
    static inline const QString Lead = QStringLiteral("The following domains may be offline:");

    // The whole message (headers and body, CRLF line ends) from sender to the recipients.
    static QByteArray message(const QString& sender,
                              const QStringList& to,
                              const QString& downDomains,
                              const QDateTime& when);
};
