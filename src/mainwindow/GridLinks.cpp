#include "mainwindow/GridLinks.h"

#include "platform/HostName.h"

#include <QRegularExpression>

QUrl GridLinks::loginUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url = QUrl::fromUserInput(trimmed);
    // Without a scheme the guess must be the web, whatever the host is called ("ftp.x.org").
    if (!trimmed.contains(QLatin1String("://")) && url.scheme() != QLatin1String("http")
        && url.scheme() != QLatin1String("https") && !url.host().isEmpty())
        url.setScheme(QStringLiteral("http"));
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        return {};
    return url;
}

QUrl GridLinks::mailtoUrl(const QString& address)
{
    // Local part: printable characters that carry no URL or list meaning.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.!$'*+=^_`{|}~-]+@([^@]+)$"));
    const QRegularExpressionMatch m = plain.match(address.trimmed());
    if (!m.hasMatch() || !HostName::isValid(m.captured(1)))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    return url;
}
