/*
 * Reports what other programs changed in the calendar folder. A scan walks the calendar-named
 * subfolders and records two things: a stamp of each folder's title file, and, for each .ics file,
 * its time, size and the uids of the events and tasks libical finds in it. rescan compares a fresh
 * scan with the known state, reports by uid, and takes the scan as the new known state. absorb and
 * absorbAll update the known state without reporting, so the store's own writes are not reported
 * back. Every watcher signal restarts one single-shot timer, so a burst of changes ends in one
 * folderChanged.
 */
#include "platform/ALLocalCalendarWatcher.h"

#include "platform/ALLocalCalendarStore.h"
#include "platform/ICalFileText.h"
#include "platform/ICalRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <libical/ical.h>

namespace {

const QString DisplayNameFile = QStringLiteral("displayname");
const QString ItemSuffix = QStringLiteral(".ics");
// Long enough to gather a sync tool's burst of writes into one report.
constexpr int SettleMs = 150;

// Compares two maps key by key. A key found only in after is added, a key in both with a different
// value is changed, and a key found only in before is deleted. For example, before {a:1, b:2} and
// after {b:3, c:4} give added c, changed b, deleted a, each list in key order.
ALLocalCalendarWatcher::Changes compare(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    ALLocalCalendarWatcher::Changes changes;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            changes.added << it.key();
        else if (before.value(it.key()) != it.value())
            changes.changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changes.deleted << it.key();
    return changes;
}

} // namespace

ALLocalCalendarWatcher::ALLocalCalendarWatcher(const QString& root, QObject* parent)
    : QObject(parent)
    , m_root(root)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    // start() restarts a running timer, so changes 100 ms apart keep pushing the timeout back;
    // folderChanged comes 150 ms after the last one.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &ALLocalCalendarWatcher::folderChanged);
}

// Empty when the folder has no title file; watchPaths then leaves the title file unwatched.
QString ALLocalCalendarWatcher::titleStamp(const QString& folder)
{
    const QFileInfo title(QDir(folder).filePath(DisplayNameFile));
    return title.exists() ? title.lastModified().toString(Qt::ISODateWithMs) + u'/' + QString::number(title.size())
                          : QString();
}

ALLocalCalendarWatcher::FileState ALLocalCalendarWatcher::readFile(const QString& path, const FileState* known)
{
    const QFileInfo info(path);
    FileState state;
    state.modified = info.lastModified();
    state.size = info.size();
    // Same time and size as the known entry: its uids are reused and the file is not parsed again.
    if (known && known->modified == state.modified && known->size == state.size)
        return *known;
    // A file the store does not read is not read here either.
    QByteArray text;
    if (ICalRecord::readFileText(path, &text) != ICalRecord::FileRead::Read)
        return state;
    icalcomponent* root = icalparser_parse_string(ICalFileText::withCrLf(text).constData());
    if (!root)
        return state;
    // Each UID once, however many thousand items a file holds.
    QSet<QString> seenEvents, seenTasks;
    const auto collect = [&](icalcomponent* c) {
        const char* uid = icalcomponent_get_uid(c);
        if (!uid || !*uid)
            return;
        const bool task = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
        const QString text = QString::fromUtf8(uid);
        QSet<QString>& seen = task ? seenTasks : seenEvents;
        if (seen.contains(text))
            return;
        seen.insert(text);
        (task ? state.tasks : state.events) << text;
    };
    // A file whose root is itself an event or task holds just that one; otherwise the root's child
    // events and tasks are taken.
    const icalcomponent_kind kind = icalcomponent_isa(root);
    if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT) {
        collect(root);
    } else {
        for (icalcomponent_kind wanted : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
            for (icalcomponent* c = icalcomponent_get_first_component(root, wanted); c;
                 c = icalcomponent_get_next_component(root, wanted))
                collect(c);
    }
    // The uids were copied into QStrings by collect, so the tree can be freed here.
    icalcomponent_free(root);
    return state;
}

ALLocalCalendarWatcher::State ALLocalCalendarWatcher::scan(const State& known) const
{
    State state;
    const QDir root(m_root);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!ALLocalCalendarStore::isCalendarName(name))
            continue;
        const QDir folder(root.filePath(name));
        state.calendars.insert(name, titleStamp(folder.path()));
        for (const QString& file : folder.entryList({QStringLiteral("*") + ItemSuffix}, QDir::Files, QDir::Name)) {
            const QString path = folder.filePath(file);
            // The pointer refers into known, which this scan does not change, so it stays valid
            // while readFile uses it.
            const auto before = known.files.constFind(path);
            state.files.insert(path, readFile(path, before == known.files.cend() ? nullptr : &before.value()));
        }
    }
    return state;
}

// Brings the watched set in line with the state: the root, each calendar folder, each title file
// that exists and each item file. Paths no longer wanted are removed, and wanted paths are added
// only if not yet watched and still on disk.
void ALLocalCalendarWatcher::watchPaths(const State& state)
{
    QStringList wanted{m_root};
    for (auto it = state.calendars.cbegin(); it != state.calendars.cend(); ++it) {
        const QString folder = QDir(m_root).filePath(it.key());
        wanted << folder;
        if (!it.value().isEmpty())
            wanted << QDir(folder).filePath(DisplayNameFile);
    }
    // Files too: a program that writes a file in place changes no folder.
    wanted << state.files.keys();
    const QSet<QString> want(wanted.cbegin(), wanted.cend());
    QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList gone;
    for (const QString& path : std::as_const(watched))
        if (!want.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    const QSet<QString> have(watched.cbegin(), watched.cend());
    QStringList added;
    for (const QString& path : std::as_const(wanted))
        if (!have.contains(path) && QFileInfo::exists(path))
            added << path;
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void ALLocalCalendarWatcher::absorbAll()
{
    m_known = scan(m_known);
    watchPaths(m_known);
}

void ALLocalCalendarWatcher::absorb(const QString& path)
{
    const QFileInfo info(path);
    const QString parent = QDir::cleanPath(info.absolutePath());
    // A path directly under the root is a calendar folder.
    if (parent == QDir::cleanPath(QFileInfo(m_root).absoluteFilePath())) {
        // A calendar folder made or removed: its title and (for a removed one) its files.
        const QString name = info.fileName();
        if (info.isDir()) {
            m_known.calendars.insert(name, titleStamp(path));
        } else {
            m_known.calendars.remove(name);
            // The trailing slash keeps the removal of folder "a" from dropping the files of a
            // folder "ab".
            const QString prefix = QDir(m_root).filePath(name) + QLatin1Char('/');
            for (auto it = m_known.files.begin(); it != m_known.files.end();)
                it = it.key().startsWith(prefix) ? m_known.files.erase(it) : std::next(it);
        }
        return;
    }
    const QString calendar = QFileInfo(parent).fileName();
    if (info.fileName() == DisplayNameFile) {
        m_known.calendars.insert(calendar, titleStamp(parent));
        return;
    }
    // The key is rebuilt from m_root the way scan builds it, so it matches scan's keys whatever
    // form path came in.
    const QString key = QDir(QDir(m_root).filePath(calendar)).filePath(info.fileName());
    if (!info.exists()) {
        m_known.files.remove(key);
        return;
    }
    const auto before = m_known.files.constFind(key);
    m_known.files.insert(key, readFile(key, before == m_known.files.cend() ? nullptr : &before.value()));
}

ALLocalCalendarWatcher::Report ALLocalCalendarWatcher::rescan()
{
    const State now = scan(m_known);
    // Maps each uid to one "path@time/size;" entry per file holding it. A rewrite of the file, or
    // a move of the uid to another file, changes the string and so reports the uid as changed. For
    // example, a file at 300 bytes rewritten to 310 marks every uid in it as changed, even one
    // whose own component is unchanged.
    const auto uidStamps = [](const State& state, bool tasks) {
        QMap<QString, QString> result;
        for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
            const QString stamp = it.key() + u'@' + it.value().modified.toString(Qt::ISODateWithMs) + u'/' +
                                  QString::number(it.value().size) + u';';
            for (const QString& uid : tasks ? it.value().tasks : it.value().events)
                result[uid] += stamp;
        }
        return result;
    };
    Report report;
    // Calendars are compared by title stamp, so a rewritten title file reports its calendar as
    // changed.
    report.calendars = compare(m_known.calendars, now.calendars);
    report.events = compare(uidStamps(m_known, false), uidStamps(now, false));
    report.tasks = compare(uidStamps(m_known, true), uidStamps(now, true));
    // The new scan becomes the state the next rescan is measured from, and the watched paths
    // follow it.
    m_known = now;
    watchPaths(m_known);
    return report;
}
