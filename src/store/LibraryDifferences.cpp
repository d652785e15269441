#include "store/LibraryDifferences.h"

#include "store/LibraryData.h"

#include <QMultiHash>

#include <algorithm>

namespace {

// The alert mail account as the reader takes it over: a file from before the account was kept
// holds none, which is the empty account on port 465.
QStringList alertAccount(const LibraryData& d)
{
    const auto mail = [&d](int i) {
        return d.alertMail.value(i);
    };
    const qint64 port = mail(1).toLongLong();
    return {mail(0),
            QString::number(port > 0 ? port : 465),
            mail(2) == QLatin1String("starttls") ? QStringLiteral("starttls") : QStringLiteral("tls"),
            mail(3),
            mail(4),
            mail(5)};
}

template <auto Field> bool sameField(const LibraryData& a, const LibraryData& b)
{
    return a.*Field == b.*Field;
}

bool sameAlertAccount(const LibraryData& a, const LibraryData& b)
{
    return alertAccount(a) == alertAccount(b);
}

struct Setting
{
    const char* name;
    bool (*same)(const LibraryData&, const LibraryData&);
};

// Every setting the library file keeps, by the name the user knows it by; in file order.
// clang-format off
constexpr Setting Settings[] = {
    {"the update check",           sameField<&LibraryData::checkForUpdate>},
    {"automatic WhoIs",            sameField<&LibraryData::autoGetWhoIs>},
    {"the scanner time-out",       sameField<&LibraryData::timeOutWait>},
    {"the calendar sync",          sameField<&LibraryData::iCalSync>},
    {"the calendar",               sameField<&LibraryData::theCalendar>},
    {"the alarm",                  sameField<&LibraryData::alarmType>},
    {"the alarm days",             sameField<&LibraryData::alarmDays>},
    {"the alarm sound",            sameField<&LibraryData::alarmSound>},
    {"the alarm e-mail",           sameField<&LibraryData::alarmEmail>},
    {"the access lock",            sameField<&LibraryData::restrictAccess>},
    {"the access lock's password", sameField<&LibraryData::restrictPassword>},
    {"the login again",            sameField<&LibraryData::requireReLogin>},
    {"the login interval",         sameField<&LibraryData::reLoginInterval>},
    {"the sounds",                 sameField<&LibraryData::playSounds>},
    {"the interval scan",          sameField<&LibraryData::autoScan>},
    {"the scan interval",          sameField<&LibraryData::autoScanMinutes>},
    {"the text alerts",            sameField<&LibraryData::autoScanText>},
    {"the text alert number",      sameField<&LibraryData::autoScanTextNumber>},
    {"the text alert carrier",     sameField<&LibraryData::autoScanTextCarrier>},
    {"the e-mail alerts",          sameField<&LibraryData::autoScanEmail>},
    {"the e-mail alert address",   sameField<&LibraryData::autoScanEmailAddress>},
    {"the alert mail account",     sameAlertAccount},
};
// clang-format on

QString nameOrNone(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("one with no name") : name;
}

QStringList groupsLacking(const LibraryData& ours, const LibraryData& theirs)
{
    QStringList lacking;
    for (qsizetype i = 0; i < theirs.groupNames.size(); ++i) {
        const QString id = theirs.groupIDs.value(i);
        bool found = false;
        for (qsizetype j = 0; j < ours.groupNames.size() && !found; ++j)
            found = ours.groupIDs.value(j) == id && ours.groupNames[j] == theirs.groupNames[i];
        if (!found)
            lacking.append(nameOrNone(theirs.groupNames[i]));
    }
    return lacking;
}

// Their shortcuts that ours lacks, as they are written (an empty entry holds nothing).
QStringList shortcutsLacking(const QStringList& ours, const QStringList& theirs)
{
    QStringList lacking;
    for (const QString& shortcut : theirs)
        if (!shortcut.isEmpty() && !ours.contains(shortcut) && !lacking.contains(shortcut))
            lacking.append(shortcut);
    return lacking;
}

// "(a.com, b.com, c.com and 2 more)"
QString namesInBrackets(const QStringList& names)
{
    constexpr qsizetype Shown = 3;
    QString text = names.first(qMin(Shown, names.size())).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return QStringLiteral("(%1)").arg(text);
}

// "a domain", "3 domains"
QString counted(qsizetype n, const QString& one, const QString& many)
{
    return n == 1 ? QStringLiteral("a %1").arg(one) : QStringLiteral("%1 %2").arg(n).arg(many);
}

} // namespace

LibraryDifferences LibraryDifferences::of(const LibraryData& theirs, const LibraryData& ours)
{
    QMultiHash<QString, const qvryDomain*> byID, byName;
    for (qsizetype i = 1; i < ours.domains.size(); ++i) {
        byID.insert(ours.domains[i].id, &ours.domains[i]);
        byName.insert(ours.domains[i].name.toCaseFolded(), &ours.domains[i]);
    }
    LibraryDifferences found;
    for (qsizetype i = 1; i < theirs.domains.size(); ++i) {
        const qvryDomain& d = theirs.domains[i];
        const QList<const qvryDomain*> matches =
            d.id.isEmpty() ? byName.values(d.name.toCaseFolded()) : byID.values(d.id);
        const bool same = std::any_of(matches.begin(), matches.end(), [&d](const qvryDomain* our) {
            qvryDomain theirsWithOurID = d;
            theirsWithOurID.id = our->id;
            return theirsWithOurID == *our;
        });
        if (matches.isEmpty())
            found.m_lacking.append(nameOrNone(d.name));
        else if (!same)
            found.m_differing.append(nameOrNone(d.name));
    }
    found.m_groups = groupsLacking(ours, theirs);
    found.m_dns = shortcutsLacking(ours.DNS, theirs.DNS);
    found.m_logins = shortcutsLacking(ours.logins, theirs.logins);
    for (const Setting& setting : Settings)
        if (!setting.same(theirs, ours))
            found.m_settings.append(QString::fromLatin1(setting.name));
    return found;
}

bool LibraryDifferences::any() const
{
    return !m_lacking.isEmpty() || !m_differing.isEmpty() || !m_groups.isEmpty() || !m_dns.isEmpty() ||
           !m_logins.isEmpty() || !m_settings.isEmpty();
}

QString LibraryDifferences::keptBecause() const
{
    const QString notInDropbox = QStringLiteral("%1 that the library from Dropbox does not have %2");
    QStringList held;
    if (!m_lacking.isEmpty())
        held << notInDropbox.arg(counted(m_lacking.size(), QStringLiteral("domain"), QStringLiteral("domains")),
                                 namesInBrackets(m_lacking));
    if (!m_differing.isEmpty())
        held << QStringLiteral("%1 whose details differ in the library from Dropbox %2")
                    .arg(counted(m_differing.size(), QStringLiteral("domain"), QStringLiteral("domains")),
                         namesInBrackets(m_differing));
    if (!m_groups.isEmpty())
        held << notInDropbox.arg(counted(m_groups.size(), QStringLiteral("group"), QStringLiteral("groups")),
                                 namesInBrackets(m_groups));
    if (!m_dns.isEmpty())
        held << notInDropbox.arg(counted(m_dns.size(), QStringLiteral("DNS shortcut"), QStringLiteral("DNS shortcuts")),
                                 namesInBrackets(m_dns));
    if (!m_logins.isEmpty())
        held << notInDropbox.arg(counted(m_logins.size(), QStringLiteral("login kind"), QStringLiteral("login kinds")),
                                 namesInBrackets(m_logins));
    if (!m_settings.isEmpty())
        held << (m_settings.size() == 1
                     ? QStringLiteral("a setting that differs in the library from Dropbox %1")
                     : QStringLiteral("%1 settings that differ in the library from Dropbox %2").arg(m_settings.size()))
                    .arg(namesInBrackets(m_settings));
    return QStringLiteral("The library on this computer held %1.").arg(held.join(QStringLiteral(", and ")));
}
