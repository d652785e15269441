#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Checks a domain name before it reaches a command line or the browser. Names come from typing,
// CSV files and library files another machine wrote, so "x.com; rm -rf ~" or "-h evil.example"
// must never pass as a host.
class HostName
{
public:
    // The name in ASCII (international names through IDNA) when it is a host name with at least
    // one dot and only letters, digits and inner hyphens in each label; otherwise nothing.
    static std::optional<QString> toAce(const QString& name);
    static bool isValid(const QString& name) { return toAce(name).has_value(); }

    // "http://" + name as a URL whose host is exactly the name, or an invalid URL when the name
    // is not a host name (so "bank.example@evil.example" never opens evil.example).
    static QUrl httpUrl(const QString& name);
};
