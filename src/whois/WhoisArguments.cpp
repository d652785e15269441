/*
 * Builds whois argument lists: a domain name becomes "--" and its ASCII form, and a typed query
 * becomes its blank-separated words, refused when it holds any control character but tab.
 */
#include "whois/WhoisArguments.h"

#include "platform/HostName.h"

#include <QRegularExpression>

std::optional<QStringList> WhoisArguments::forDomain(const QString& name)
{
    const std::optional<QString> host = HostName::toAce(name);
    if (!host)
        return std::nullopt;
    return QStringList{QStringLiteral("--"), *host};
}

std::optional<QStringList> WhoisArguments::forQuery(const QString& query)
{
    // Tab passes because the split below treats it as a blank.
    for (QChar c : query)
        if (c.category() == QChar::Other_Control && c != u'\t')
            return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList words = query.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return words;
}
