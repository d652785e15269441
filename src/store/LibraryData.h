#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <variant>

class DomainLibrary;

// Everything the library file holds, as plain values: what the writer stores and what the
// reader found, before it is applied to the running program.
struct LibraryData
{
    QString versionText = QStringLiteral("3");
    double version = 3.0;

    bool checkForUpdate = false;
    bool autoGetWhoIs = false;
    double timeOutWait = 0.0;
    bool iCalSync = false;
    QString theCalendar;
    QString alarmType;
    QString alarmDays;
    QString alarmSound;
    QString alarmEmail;
    bool restrictAccess = false;
    QString restrictPassword;
    QList<qvryDomain> domains{qvryDomain{}}; // element 0 empty, as in DomainLibrary::myDomains
    QStringList DNS{QString()};
    bool requireReLogin = false;
    QString reLoginInterval;
    QString sortBy;
    QStringList logins{QString()};
    QStringList groupNames;
    QStringList groupIDs;
    bool showGroupSidebar = false;
    QString selectedGroup;
    bool playSounds = false;
    bool autoScan = false;
    qint64 autoScanMinutes = 0;
    bool autoScanText = false;
    QString autoScanTextNumber;
    QString autoScanTextCarrier;
    bool autoScanEmail = false;
    QString autoScanEmailAddress;
    // The alert mail account, in this order: host, port, "starttls" or "tls", user, password,
    // sender. Stored enciphered after the last field; empty in files that predate it.
    QStringList alertMail;
    // Why bytes after the last setting could not be read as the alert mail account ("" when
    // they could, or when there were none). The rest of the file is read all the same.
    QString alertMailProblem;

    // Files below 1.9 stop after the records: no shortcut lists, groups or list state.
    bool hasFullLayout() const { return version >= 1.9; }
    bool below21() const;
    bool below30() const { return version < 3.0; }

    // The current settings (Globals) and the library's records, groups and list state.
    static LibraryData fromCurrent(const DomainLibrary& library);

    bool operator==(const LibraryData&) const = default;
};

// One field of the library file. LibraryFields lists them all, in the order the file holds them:
// the writer, the reader and the unlink's comparison of two libraries all walk that one list, so a
// field the file holds says there what it is to the user.
struct LibraryField
{
    // How the field is stored.
    enum class Form
    {
        VersionText,     // short string: the version number as text
        Boolean,
        Double,
        Int32,
        Reserved,        // Int32, always 0
        Text,            // short string of UTF-8, cut to 255 bytes
        EncipheredText,  // short string of cipher bytes
        EncipheredBlock, // block of cipher bytes
        Records,         // enciphered block of the domain records; in files below 1.9, the rest of the file
        DnsList,         // enciphered block: the list joined by its separator
        LoginList,
        Groups,          // plain block: the group names, then their IDs
        AlertMail,       // enciphered block: the account's parts joined
    };
    // What the field is to the user, when the unlink compares two libraries.
    enum class Role
    {
        Setting,   // compared, and named by name when it differs
        Contents,  // the domains, groups and shortcuts: compared by their own rules
        ListState, // the list's own state (sort order, sidebar, selected group): no one's data
        Layout,    // the version mark and the reserved fields: nothing the user keeps
    };
    // The files that hold the field.
    enum class Since
    {
        EveryVersion,
        FullLayout,   // files from 1.9 on; older ones stop after the records
        Version30,  // files from 3.0 on; older ones may end before it
        Appended,   // added after the last field of every earlier version, which may end before it
    };
    using Member = std::variant<std::monostate,
                                bool LibraryData::*,
                                double LibraryData::*,
                                qint64 LibraryData::*,
                                QString LibraryData::*,
                                QStringList LibraryData::*,
                                QList<qvryDomain> LibraryData::*>;

    Form form;
    Role role;
    Since since;
    Member member; // none for the reserved fields and the groups (names and IDs)
    const char* name = nullptr; // a setting's, as the user knows it

    template <class T> T LibraryData::*as() const { return std::get<T LibraryData::*>(member); }
};

// clang-format off
inline constexpr auto LibraryFields = [] {
    using enum LibraryField::Form;
    using enum LibraryField::Role;
    using enum LibraryField::Since;
    return std::to_array<LibraryField>({
        {VersionText,     Layout,    EveryVersion, &LibraryData::versionText},
        {Boolean,         Setting,   EveryVersion, &LibraryData::checkForUpdate,        "the update check"},
        {Boolean,         Setting,   EveryVersion, &LibraryData::autoGetWhoIs,          "automatic WhoIs"},
        {Double,          Setting,   EveryVersion, &LibraryData::timeOutWait,           "the scanner time-out"},
        {Boolean,         Setting,   EveryVersion, &LibraryData::iCalSync,              "the calendar sync"},
        {Text,            Setting,   EveryVersion, &LibraryData::theCalendar,           "the calendar"},
        {Text,            Setting,   EveryVersion, &LibraryData::alarmType,             "the alarm"},
        {Text,            Setting,   EveryVersion, &LibraryData::alarmDays,             "the alarm days"},
        {Text,            Setting,   EveryVersion, &LibraryData::alarmSound,            "the alarm sound"},
        {Text,            Setting,   EveryVersion, &LibraryData::alarmEmail,            "the alarm e-mail"},
        {Boolean,         Setting,   EveryVersion, &LibraryData::restrictAccess,        "the access lock"},
        {EncipheredText,  Setting,   EveryVersion, &LibraryData::restrictPassword,      "the access lock's password"},
        {Reserved,        Layout,    EveryVersion, {}},
        {Reserved,        Layout,    EveryVersion, {}},
        {Reserved,        Layout,    EveryVersion, {}},
        {Reserved,        Layout,    EveryVersion, {}},
        {Reserved,        Layout,    EveryVersion, {}},
        {Records,         Contents,  EveryVersion, &LibraryData::domains},
        {DnsList,         Contents,  FullLayout,   &LibraryData::DNS},
        {Boolean,         Setting,   FullLayout,   &LibraryData::requireReLogin,        "the login again"},
        {EncipheredBlock, Setting,   FullLayout,   &LibraryData::reLoginInterval,       "the login interval"},
        {EncipheredBlock, ListState, FullLayout,   &LibraryData::sortBy},
        {LoginList,       Contents,  FullLayout,   &LibraryData::logins},
        {Groups,          Contents,  FullLayout,   {}},
        {Boolean,         ListState, FullLayout,   &LibraryData::showGroupSidebar},
        {Text,            ListState, FullLayout,   &LibraryData::selectedGroup},
        {Reserved,        Layout,    FullLayout,   {}},
        {Boolean,         Setting,   Version30,    &LibraryData::playSounds,            "the sounds"},
        {Boolean,         Setting,   Version30,    &LibraryData::autoScan,              "the interval scan"},
        {Int32,           Setting,   Version30,    &LibraryData::autoScanMinutes,       "the scan interval"},
        {Boolean,         Setting,   Version30,    &LibraryData::autoScanText,          "the text alerts"},
        {Text,            Setting,   Version30,    &LibraryData::autoScanTextNumber,    "the text alert number"},
        {Text,            Setting,   Version30,    &LibraryData::autoScanTextCarrier,   "the text alert carrier"},
        {Boolean,         Setting,   Version30,    &LibraryData::autoScanEmail,         "the e-mail alerts"},
        {Text,            Setting,   Version30,    &LibraryData::autoScanEmailAddress,  "the e-mail alert address"},
        {AlertMail,       Setting,   Appended,     &LibraryData::alertMail,             "the alert mail account"},
    });
}();
// clang-format on
