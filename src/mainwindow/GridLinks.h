#pragma once

#include <QString>
#include <QUrl>

// The addresses the grids open: a login's URL in the browser and an e-mail row's address in the
// mail program. Stored values may come from a CSV file or another machine's library, so only
// plain web and mail addresses are ever handed to the desktop.
class GridLinks
{
public:
    // A login URL as a web address: http and https only, "http://" when the text names no scheme
    // ("alpha.com:2083/admin"); any other scheme, no host or an empty text gives an invalid URL.
    static QUrl loginUrl(const QString& text);
    // "mailto:" for one plain address (local part "@" host name, no query, blanks or list);
    // anything else gives an invalid URL.
    static QUrl mailtoUrl(const QString& address);
};
