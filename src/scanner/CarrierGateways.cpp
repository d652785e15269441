#include "scanner/CarrierGateways.h"

// Built once on the first call and returned by reference; the list order is the order of the
// carrier menu.
const QList<CarrierGateways::Carrier>& CarrierGateways::all()
{
    // clang-format off
    static const QList<Carrier> carriers{
        {QStringLiteral("AT&T"),           QStringLiteral("txt.att.net")},
        {QStringLiteral("Verizon"),        QStringLiteral("vtext.com")},
        {QStringLiteral("T-Mobile"),       QStringLiteral("tmomail.net")},
        {QStringLiteral("Sprint"),         QStringLiteral("messaging.sprintpcs.com")},
        {QStringLiteral("US Cellular"),    QStringLiteral("email.uscc.net")},
        {QStringLiteral("Alltel"),         QStringLiteral("message.alltel.com")},
        {QStringLiteral("Boost Mobile"),   QStringLiteral("sms.myboostmobile.com")},
        {QStringLiteral("Cricket"),        QStringLiteral("sms.cricketwireless.net")},
        {QStringLiteral("Metro PCS"),      QStringLiteral("mymetropcs.com")},
        {QStringLiteral("Mint Mobile"),    QStringLiteral("mailmymobile.net")},
        {QStringLiteral("Nextel"),         QStringLiteral("messaging.nextel.com")},
        {QStringLiteral("Tracfone"),       QStringLiteral("mmst5.tracfone.com")},
        {QStringLiteral("Virgin Mobile"),  QStringLiteral("vmobl.com")},
        {QStringLiteral("Xfinity Mobile"), QStringLiteral("vtext.com")}, // Xfinity runs on Verizon's gateway
    };
    // clang-format on
    return carriers;
}

// Linear search, first match wins, so "at&t" finds AT&T. Two carriers sharing one gateway causes
// no clash, since the lookup goes by name.
std::optional<QString> CarrierGateways::gatewayFor(const QString& name)
{
    for (const Carrier& carrier : all())
        if (carrier.name.compare(name, Qt::CaseInsensitive) == 0)
            return carrier.gateway;
    return std::nullopt;
}
