/*
 * Converts a typed host name to its ASCII form with Qt's IDNA conversion, then checks it as a DNS
 * name of letters, digits and hyphens; httpUrl builds a URL only from hosts that pass.
 */
#include "platform/HostName.h"

namespace {

bool isLabelChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
}

bool isAsciiHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    int labels = 0;
    // Each dot-separated label needs 1 to 63 characters and no hyphen at either end; "a..b" fails
    // on its empty label.
    for (const QStringView label : QStringView(host).split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label)
            if (!isLabelChar(c))
                return false;
        ++labels;
    }
    // At least two labels: "localhost" is refused, "example.com" passes.
    return labels >= 2;
}

} // namespace

std::optional<QString> HostName::toAce(const QString& name)
{
    if (name.isEmpty() || name.size() > 253)
        return std::nullopt;
    // A trailing dot (the DNS root) is fine to type but not part of the name.
    QString trimmed = name;
    // Only one dot is removed, so a name ending in two dots keeps one.
    if (trimmed.endsWith(u'.'))
        trimmed.chop(1);
    for (QChar c : trimmed)
        if (c.isSpace() || c.unicode() < 0x20)
            return std::nullopt;
    const QByteArray ace = QUrl::toAce(trimmed);
    if (ace.isEmpty())
        return std::nullopt;
    const QString host = QString::fromLatin1(ace);
    if (!isAsciiHost(host))
        return std::nullopt;
    return host;
}

QUrl HostName::httpUrl(const QString& name)
{
    const std::optional<QString> host = toAce(name);
    if (!host)
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    return url;
}
