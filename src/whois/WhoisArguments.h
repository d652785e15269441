#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The argument lists the `whois` program is run with; it is always started directly, never
// through a shell, so nothing in a name or query is expanded, split or redirected.
class WhoisArguments
{
public:
    static inline const QString Program = QStringLiteral("whois");

    // "--" and the name in ASCII, when the name is a host name; nothing otherwise. The "--" keeps
    // a name from being read as an option.
    static std::optional<QStringList> forDomain(const QString& name);

    // A query typed in the WHOIS window: each word one argument, options such as "-h server"
    // included, as running what the user typed is that window's job. Nothing when it has no
    // word or holds a control character (a line break would add a line to the WHOIS request).
    static std::optional<QStringList> forQuery(const QString& query);
};
