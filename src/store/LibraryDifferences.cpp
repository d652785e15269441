/*
 * Compares two LibraryData values along LibraryFields and collects what the first argument,
 * theirs, holds that ours does not: missing or differing domains, groups, DNS and login shortcuts,
 * and the names of differing settings. of fills the lists in one pass, settings by value and
 * contents through compareContents, ignoring list state and layout. any tells whether anything was
 * found; keptBecause turns the lists into one sentence that speaks of theirs as the library on
 * this computer.
 */
#include "store/LibraryDifferences.h"

#include "store/LibraryData.h"

#include <QMultiHash>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace {

// The alert mail account as the reader takes it over: a file from before the account was kept
// holds none, which is the empty account on port 465.
QStringList alertAccount(const QStringList& parts)
{
    // Missing parts read as empty, so the empty list gives "", "465", "tls", "", "", "": a file
    // without an account equals an empty account on port 465. A port that is not positive, like
    // "0" or "abc", becomes 465; any third part but "starttls" becomes "tls".
    const auto mail = [&parts](int i) {
        return parts.value(i);
    };
    const qint64 port = mail(1).toLongLong();
    return {mail(0),
            QString::number(port > 0 ? port : 465),
            mail(2) == QLatin1String("starttls") ? QStringLiteral("starttls") : QStringLiteral("tls"),
            mail(3),
            mail(4),
            mail(5)};
}

// Whether a setting holds the same in both libraries.
bool sameSetting(const LibraryField& field, const LibraryData& a, const LibraryData& b)
{
    // Every other setting is compared by its member's own ==, so doubles must match exactly; a
    // member-less field counts as the same.
    if (field.form == LibraryField::Form::AlertMail)
        return alertAccount(a.*field.as<QStringList>()) == alertAccount(b.*field.as<QStringList>());
    return std::visit(
        [&a, &b](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::monostate>)
                return true;
            else
                return a.*member == b.*member;
        },
        field.member);
}

QString nameOrNone(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("one with no name") : name;
}

QStringList groupsLacking(const LibraryData& ours, const LibraryData& theirs)
{
    QStringList lacking;
    // A group of theirs counts as found only when one of ours has the same name and, at the same
    // index, the same ID; a missing ID reads as empty.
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
    // Exact, case-sensitive matching; a shortcut repeated in theirs is listed once.
    for (const QString& shortcut : theirs)
        if (!shortcut.isEmpty() && !ours.contains(shortcut) && !lacking.contains(shortcut))
            lacking.append(shortcut);
    return lacking;
}

// "(a.com, b.com, c.com and 2 more)"
QString namesInBrackets(const QStringList& names)
{
    // qMin keeps first() within the list: five names give "a, b, c and 2 more", two give "a, b".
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
    LibraryDifferences found;
    // Setting names come from the table, so a named setting added there is compared and reported
    // with no change here.
    for (const LibraryField& field : LibraryFields) {
        switch (field.role) {
        case LibraryField::Role::Setting:
            if (!sameSetting(field, theirs, ours))
                found.m_settings.append(QString::fromLatin1(field.name));
            break;
        case LibraryField::Role::Contents:
            found.compareContents(field, theirs, ours);
            break;
        case LibraryField::Role::ListState:
        case LibraryField::Role::Layout:
            break;
        }
    }
    return found;
}

void LibraryDifferences::compareContents(const LibraryField& field, const LibraryData& theirs, const LibraryData& ours)
{
    using Form = LibraryField::Form;
    switch (field.form) {
    case Form::Records:
        compareDomains(theirs.*field.as<QList<qvryDomain>>(), ours.*field.as<QList<qvryDomain>>());
        break;
    case Form::Groups:
        m_groups = groupsLacking(ours, theirs);
        break;
    case Form::DnsList:
        m_dns = shortcutsLacking(ours.*field.as<QStringList>(), theirs.*field.as<QStringList>());
        break;
    case Form::LoginList:
        m_logins = shortcutsLacking(ours.*field.as<QStringList>(), theirs.*field.as<QStringList>());
        break;
    case Form::VersionText:
    case Form::Boolean:
    case Form::Double:
    case Form::Int32:
    case Form::Reserved:
    case Form::Text:
    case Form::EncipheredText:
    case Form::EncipheredBlock:
    case Form::AlertMail:
        break; // no contents (LibraryData's list says so)
    }
}

void LibraryDifferences::compareDomains(const QList<qvryDomain>& theirs, const QList<qvryDomain>& ours)
{
    // Element 0 of each list is the empty one and is skipped. QMultiHash keeps duplicates, so two
    // of ours with one ID are both candidates.
    QMultiHash<QString, const qvryDomain*> byID, byName;
    for (qsizetype i = 1; i < ours.size(); ++i) {
        byID.insert(ours[i].id, &ours[i]);
        byName.insert(ours[i].name.toCaseFolded(), &ours[i]);
    }
    for (qsizetype i = 1; i < theirs.size(); ++i) {
        const qvryDomain& d = theirs[i];
        // With an ID, theirs is looked up only by ID; without, only by case-folded name.
        const QList<const qvryDomain*> matches =
            d.id.isEmpty() ? byName.values(d.name.toCaseFolded()) : byID.values(d.id);
        // Theirs takes the candidate's ID before comparing, so an ID alone never makes a
        // difference: theirs without ID and ours with ID "7", otherwise equal, give no entry.
        const bool same = std::any_of(matches.begin(), matches.end(), [&d](const qvryDomain* our) {
            qvryDomain theirsWithOurID = d;
            theirsWithOurID.id = our->id;
            return theirsWithOurID == *our;
        });
        // No candidate: lacking; candidates but none equal: differing.
        if (matches.isEmpty())
            m_lacking.append(nameOrNone(d.name));
        else if (!same)
            m_differing.append(nameOrNone(d.name));
    }
}

bool LibraryDifferences::any() const
{
    return !m_lacking.isEmpty() || !m_differing.isEmpty() || !m_groups.isEmpty() || !m_dns.isEmpty() ||
           !m_logins.isEmpty() || !m_settings.isEmpty();
}

QString LibraryDifferences::keptBecause() const
{
    // Each non-empty list adds one clause, in this fixed order, and the clauses are joined with ",
    // and ".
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
    // With one setting the text has only %1, which takes the names; with more, the first arg fills
    // the count and the second the names, as in "2 settings that differ … (the sounds, the
    // calendar)".
    if (!m_settings.isEmpty())
        held << (m_settings.size() == 1
                     ? QStringLiteral("a setting that differs in the library from Dropbox %1")
                     : QStringLiteral("%1 settings that differ in the library from Dropbox %2").arg(m_settings.size()))
                    .arg(namesInBrackets(m_settings));
    return QStringLiteral("The library on this computer held %1.").arg(held.join(QStringLiteral(", and ")));
}
