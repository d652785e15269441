#pragma once

#include <QList>
#include <QString>

#include <optional>

// The mobile carriers of the text-message alert and their e-mail-to-SMS gateways, in the order
// of the carrier menu. Kept as data: a gateway that moves is one line here.
class CarrierGateways
{
public:
    struct Carrier
    {
        QString name; // as stored in the library, with a single "&"
        QString gateway;
    };

    static const QList<Carrier>& all();
    // The gateway of the carrier with that name (letter case ignored); nothing for "Select
    // Carrier", an empty name or a name not in the table.
    static std::optional<QString> gatewayFor(const QString& name);
};
