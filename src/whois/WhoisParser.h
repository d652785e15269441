#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// What a WHOIS answer says about a domain: its expiry date and its registrar. A part the answer
// lacks reads "Not Found".
struct WhoisAnswer
{
    static inline const QString NotFound = QStringLiteral("Not Found");
    static inline const QString Separator = QStringLiteral("<-->");

    QString expiry = NotFound;
    QString registrar = NotFound;

    bool hasExpiry() const { return expiry.compare(NotFound, Qt::CaseInsensitive) != 0; }
    bool hasRegistrar() const { return registrar.compare(NotFound, Qt::CaseInsensitive) != 0; }
    // Neither part was found: an error text, a rate limit, "no match", an empty output.
    bool isEmpty() const { return !hasExpiry() && !hasRegistrar(); }
    // The date, "<-->", the registrar: the form the window's callers split.
    QString joined() const { return expiry + Separator + registrar; }

    bool operator==(const WhoisAnswer&) const = default;
};

// Takes the registrar and the expiry date out of the whole output of one `whois` run. Servers
// answer in many layouts, so a fixed list of labels is tried in a fixed order: four for the
// registrar, eleven steps for the date. Dates that are recognised are written as the locale's
// short date text; some labels keep their value as it stands when it is no date. A pure
// function: it reads nothing else and never fails, whatever the answer holds.
class WhoisParser
{
public:
    static WhoisAnswer parse(QStringView answer);

    // A text that steps one and two build, month first ("8/14/2021"), read as month, day and
    // year whatever the machine's locale.
    static std::optional<QDate> readMonthFirst(QStringView text);
};
