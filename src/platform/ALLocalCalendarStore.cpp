#include "platform/ALLocalCalendarStore.h"

#include "platform/ALLocalCalendar.h"
#include "platform/ALLocalCalendarEvent.h"
#include "platform/ALLocalCalendarTask.h"
#include "platform/ALLocalCalendarWatcher.h"
#include "platform/Clock.h"
#include "platform/ICalSeries.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString DisplayNameFile = QStringLiteral("displayname");
const QString ItemSuffix = QStringLiteral(".ics");
// How often a file another program keeps changing is read again for a change to it, before it
// is left as that program leaves it.
constexpr int ReadsBeforeLeaving = 5;
// A calendar's title file holds one line; anything far longer is not a title.
constexpr qint64 MaxTitleFileSize = qint64(1) << 20;

std::function<void(const QString&)> s_afterReadForTests;

// The system's words for the last failed call, or for a path that is not a folder.
QString systemCause()
{
    return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : ENOTDIR));
}

// Why what the folder at path holds cannot be listed or its files opened, in the system's words;
// empty when it can (or when the folder is gone, holding nothing). Listing takes the right to read
// the folder, opening a file in it the right to enter it; a folder that lacks either lists as
// empty to QDir, saying nothing.
QString whyFolderNotRead(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    errno = 0;
    DIR* listing = ::opendir(name.constData());
    if (listing)
        ::closedir(listing);
    struct stat entered;
    if (listing && ::stat((name + "/.").constData(), &entered) == 0)
        return QString();
    return errno == ENOENT ? QString() : systemCause();
}

} // namespace

void ALLocalCalendarStore::afterReadForTests(std::function<void(const QString&)> hook)
{
    s_afterReadForTests = std::move(hook);
}

ICalRecord::FileRead ALLocalCalendarStore::readForChange(const QString& path, QByteArray* text, FileStamp* stamp)
{
    QString why;
    const ICalRecord::FileRead read = ICalRecord::readFileText(path, text, stamp, &why);
    if (read == ICalRecord::FileRead::NotRead)
        m_lastWriteError = QStringLiteral("%1: %2").arg(path, why);
    if (read == ICalRecord::FileRead::Missing)
        *stamp = FileStamp::absent();
    if (s_afterReadForTests)
        s_afterReadForTests(path);
    return read;
}

bool ALLocalCalendarStore::writeAtomically(const QString& path,
                                           const QByteArray& bytes,
                                           const FileStamp& readAs,
                                           bool* refused)
{
    // Calendar entries are the user's own business: a new file is readable by the user alone. A
    // file rewritten keeps its rights: it may be another program's, which decides who reads it.
    SafeFileWriter file(path, SafeFileWriter::Rights::KeepReplaced);
    // Another program's save that came in since the read is not written over.
    if (readAs.isKnown())
        file.setReplaceCheck([readAs](const FileStamp& current) { return current == readAs; });
    QString error;
    if (file.writeAll(bytes, &error))
        return true;
    if (refused)
        *refused = file.replaceRefused();
    // A refused write is the caller's to read again and try once more.
    if (!file.replaceRefused()) {
        qWarning("%s", qPrintable(error));
        m_lastWriteError = file.cause();
    }
    return false;
}

QString ALLocalCalendarStore::keptChanging(const QString& path)
{
    return QStringLiteral("the calendar file %1 was left as it is: another program changed it each time it was "
                          "about to be written")
        .arg(path);
}

void ALLocalCalendarStore::noteFailedChange(const QString& fallbackCause)
{
    noteFailedChanges(1, fallbackCause);
}

void ALLocalCalendarStore::noteFailedChanges(int count, const QString& fallbackCause)
{
    std::lock_guard lock(m_mutex);
    m_failedChanges += count;
    m_lastFailure = m_lastWriteError.isEmpty() ? fallbackCause : m_lastWriteError;
    m_lastWriteError.clear();
}

int ALLocalCalendarStore::failedChanges() const
{
    std::lock_guard lock(m_mutex);
    return m_failedChanges;
}

QString ALLocalCalendarStore::lastFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFailure;
}

QStringList ALLocalCalendarStore::unreadFiles() const
{
    std::lock_guard lock(m_mutex);
    return namedWithWhy(m_unreadFiles);
}

QStringList ALLocalCalendarStore::unreadFolders() const
{
    std::lock_guard lock(m_mutex);
    return namedWithWhy(m_unreadFolders);
}

QStringList ALLocalCalendarStore::namedWithWhy(const QMap<QString, QString>& unread)
{
    QStringList named;
    for (auto it = unread.cbegin(); it != unread.cend(); ++it)
        named << QStringLiteral("%1 (%2)").arg(it.key(), it.value());
    return named;
}

bool ALLocalCalendarStore::canChange(const QString& calendarUid)
{
    if (calendarEditable(calendarUid))
        return true;
    if (!isCalendarName(calendarUid))
        return false;
    const QString dir = calendarPath(calendarUid);
    if (const QString why = whyFolderNotRead(dir); !why.isEmpty()) {
        m_lastWriteError = QStringLiteral("%1: %2").arg(dir, why);
        return false;
    }
    errno = 0;
    if (::access(QFile::encodeName(dir).constData(), W_OK) != 0 && errno != 0)
        m_lastWriteError = QStringLiteral("%1: %2").arg(dir, systemCause());
    return false;
}

ALLocalCalendarStore::ALLocalCalendarStore(const QString& root)
    : m_root(root)
{}

std::shared_ptr<ALLocalCalendarStore> ALLocalCalendarStore::create(const QString& root)
{
    return std::shared_ptr<ALLocalCalendarStore>(new ALLocalCalendarStore(root));
}

ALLocalCalendarStore::~ALLocalCalendarStore()
{
    delete m_watcher.data();
}

std::shared_ptr<ALLocalCalendarStore> ALLocalCalendarStore::self()
{
    return std::static_pointer_cast<ALLocalCalendarStore>(shared_from_this());
}

bool ALLocalCalendarStore::isCalendarName(const QString& uid)
{
    return !uid.isEmpty() && !uid.startsWith(QLatin1Char('.')) && !uid.contains(QLatin1Char('/'))
           && !uid.contains(QChar(0));
}

QString ALLocalCalendarStore::calendarPath(const QString& uid) const
{
    return QDir(m_root).filePath(uid);
}

QStringList ALLocalCalendarStore::calendarNames() const
{
    QStringList names;
    const QDir root(m_root);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (isCalendarName(name))
            names << name;
    return names;
}

bool ALLocalCalendarStore::ensureDefaultCalendar(const QString& folderName, const QString& title, QString* error)
{
    std::lock_guard lock(m_mutex);
    const auto failed = [error](const QString& what, const QString& cause) {
        if (error)
            *error = QStringLiteral("%1 could not be made: %2.").arg(what, cause);
        return false;
    };
    errno = 0;
    if (!PrivateFiles::makeFolder(m_root))
        return failed(QStringLiteral("The calendar folder %1").arg(m_root), systemCause());
    // A folder whose calendars cannot be listed may hold ours already, with a title the user gave
    // it: nothing is made or written there.
    if (const QString why = whyFolderNotRead(m_root); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("The calendar folder %1 could not be read: %2.").arg(m_root, why);
        return false;
    }
    if (!calendarNames().isEmpty())
        return true;
    // A calendar is its folder and its title together: a folder left without its title would
    // be taken for a calendar named after the folder at the next start.
    const QString folder = calendarPath(folderName);
    errno = 0;
    if (!isCalendarName(folderName) || !PrivateFiles::makeFolder(folder))
        return failed(QStringLiteral("The calendar %1").arg(folder), systemCause());
    if (!saveCalendar(folderName, title)) {
        const QString cause = m_lastWriteError;
        m_lastWriteError.clear();
        QDir(m_root).rmdir(folderName); // empty: nothing else was there
        return failed(QStringLiteral("The calendar %1").arg(folder), cause);
    }
    return true;
}

ALCalendarList ALLocalCalendarStore::Calendars()
{
    std::lock_guard lock(m_mutex);
    if (!QFileInfo(m_root).isDir())
        return std::nullopt;
    QList<ALCalendarPtr> calendars;
    for (const QString& name : calendarNames())
        calendars << ALLocalCalendar::_CreateCalendar(name, self());
    return calendars;
}

ALCalendarPtr ALLocalCalendarStore::CalendarWithUID(const QString& uid)
{
    std::lock_guard lock(m_mutex);
    if (!isCalendarName(uid) || !QFileInfo(calendarPath(uid)).isDir())
        return nullptr;
    return ALLocalCalendar::_CreateCalendar(uid, self());
}

ALCalendarPtr ALLocalCalendarStore::CreateCalendar()
{
    return ALLocalCalendar::_CreateCalendar(QUuid::createUuid().toString(QUuid::WithoutBraces), self());
}

ALCalendarEventList ALLocalCalendarStore::Events(const QDateTime& start, const QDateTime& end)
{
    return Events(start, end, {});
}

ALCalendarEventPtr ALLocalCalendarStore::EventWithUID(const QString& uid, const QDateTime& occurrence)
{
    std::lock_guard lock(m_mutex);
    for (const QString& name : calendarNames()) {
        for (const ICalHandle& record : records(name, ICalRecord::Kind::Event)) {
            if (record->text(ICalRecord::Text::Uid) != uid)
                continue;
            const QDateTime id = record->recurrenceId();
            if (occurrence.isValid() && id.isValid() && id != occurrence)
                continue;
            return ALLocalCalendarEvent::_CreateEvent(record, self());
        }
    }
    return nullptr;
}

ALCalendarTaskList ALLocalCalendarStore::Tasks()
{
    return Tasks({});
}

ALCalendarTaskPtr ALLocalCalendarStore::TaskWithUID(const QString& uid)
{
    std::lock_guard lock(m_mutex);
    for (const QString& name : calendarNames())
        for (const ICalHandle& record : records(name, ICalRecord::Kind::Task))
            if (record->text(ICalRecord::Text::Uid) == uid)
                return ALLocalCalendarTask::_CreateTask(record, self());
    return nullptr;
}

QString ALLocalCalendarStore::calendarTitle(const QString& uid)
{
    std::lock_guard lock(m_mutex);
    QByteArray text;
    if (isCalendarName(uid) &&
        ICalRecord::readFileText(
            QDir(calendarPath(uid)).filePath(DisplayNameFile), &text, nullptr, nullptr, MaxTitleFileSize) ==
            ICalRecord::FileRead::Read) {
        // The first line, whether a line break or the end of the file ends it (calendar programs
        // that share these folders write the title without a line break after it).
        if (const qsizetype lineEnd = text.indexOf('\n'); lineEnd >= 0)
            text.truncate(lineEnd);
        const QString title = QString::fromUtf8(text.left(4095)).trimmed();
        if (!title.isEmpty())
            return title;
    }
    return uid;
}

bool ALLocalCalendarStore::calendarEditable(const QString& uid)
{
    // A folder that cannot be listed (or entered) may hold items unseen, our events of an earlier
    // sync among them: nothing new goes in beside them.
    const QFileInfo dir(calendarPath(uid));
    return isCalendarName(uid) && dir.isDir() && dir.isWritable() && whyFolderNotRead(dir.filePath()).isEmpty();
}

bool ALLocalCalendarStore::saveCalendar(const QString& uid, const QString& title)
{
    std::lock_guard lock(m_mutex);
    if (!isCalendarName(uid) || !PrivateFiles::makeFolder(calendarPath(uid)))
        return false;
    const bool saved = writeAtomically(QDir(calendarPath(uid)).filePath(DisplayNameFile), title.toUtf8() + '\n');
    noteOwnChange(calendarPath(uid));
    if (saved)
        NotifyCalendarChanged(uid);
    return saved;
}

bool ALLocalCalendarStore::removeCalendar(const QString& uid)
{
    std::lock_guard lock(m_mutex);
    if (!isCalendarName(uid) || !calendarEditable(uid))
        return false;
    // Only a folder of ours goes: calendar files and its title, nothing a user or another program put there.
    QDir dir(calendarPath(uid));
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry != DisplayNameFile && !(entry.endsWith(ItemSuffix) && QFileInfo(dir.filePath(entry)).isFile()))
            return false;
    for (const QString& entry : entries)
        if (!dir.remove(entry))
            return false;
    const bool removed = QDir(m_root).rmdir(uid);
    noteOwnChange(calendarPath(uid));
    if (removed)
        NotifyCalendarDeleted(uid);
    return removed;
}

QList<ICalHandle> ALLocalCalendarStore::records(const QString& calendarUid, ICalRecord::Kind kind, bool* listed) const
{
    QList<ICalHandle> found;
    const QDir dir(calendarPath(calendarUid));
    m_unreadFiles.removeIf([&dir](const auto& file) { return QFileInfo(file.key()).path() == dir.path(); });
    m_unreadFolders.remove(dir.path());
    if (const QString why = whyFolderNotRead(dir.path()); !why.isEmpty()) {
        m_unreadFolders.insert(dir.path(), why);
        if (listed)
            *listed = false;
        return found;
    }
    if (listed)
        *listed = true;
    for (const QString& name : dir.entryList({QStringLiteral("*") + ItemSuffix}, QDir::Files, QDir::Name)) {
        QString notRead;
        for (const ICalHandle& record : ICalRecord::readFileAll(dir.filePath(name), calendarUid, &notRead))
            if (record->kind() == kind)
                found << record;
        if (!notRead.isEmpty())
            m_unreadFiles.insert(dir.filePath(name), notRead);
    }
    return found;
}

ALCalendarEventList ALLocalCalendarStore::eventsOf(const QString& calendarUid,
                                                   const QDateTime& start,
                                                   const QDateTime& end)
{
    std::lock_guard lock(m_mutex);
    if (!isCalendarName(calendarUid) || !QFileInfo(calendarPath(calendarUid)).isDir())
        return std::nullopt;
    bool listed = false;
    const QList<ICalHandle> found = records(calendarUid, ICalRecord::Kind::Event, &listed);
    if (!listed)
        return std::nullopt;
    QList<ALCalendarEventPtr> events;
    QSet<QString> seriesDone; // a file's series is one, whichever of its events was read
    for (const ICalHandle& record : found) {
        if (ICalSeries::isSeries(*record)) {
            const QString series = record->path + QChar(0) + record->text(ICalRecord::Text::Uid);
            if (!seriesDone.contains(series)) {
                seriesDone.insert(series);
                for (const ICalHandle& occurrence : ICalSeries::occurrences(*record, start, end))
                    events << ALLocalCalendarEvent::_CreateEvent(occurrence, self());
            }
            continue;
        }
        const QDateTime first = record->date(ICalRecord::Date::Start);
        if (!first.isValid())
            continue;
        QDateTime last = record->date(ICalRecord::Date::End);
        if (!last.isValid() || last < first)
            last = first;
        if ((!end.isValid() || first <= end) && (!start.isValid() || last >= start))
            events << ALLocalCalendarEvent::_CreateEvent(record, self());
    }
    return events;
}

ALCalendarTaskList ALLocalCalendarStore::tasksOf(const QString& calendarUid)
{
    std::lock_guard lock(m_mutex);
    if (!isCalendarName(calendarUid) || !QFileInfo(calendarPath(calendarUid)).isDir())
        return std::nullopt;
    bool listed = false;
    const QList<ICalHandle> found = records(calendarUid, ICalRecord::Kind::Task, &listed);
    if (!listed)
        return std::nullopt;
    QList<ALCalendarTaskPtr> tasks;
    for (const ICalHandle& record : found)
        tasks << ALLocalCalendarTask::_CreateTask(record, self());
    return tasks;
}

bool ALLocalCalendarStore::saveRecord(const ICalHandle& record)
{
    std::lock_guard lock(m_mutex);
    if (!record || !canChange(record->calendarUid))
        return false;
    const QString dir = calendarPath(record->calendarUid);
    const bool isNew = record->path.isEmpty();
    const bool sameFolder = !isNew && QFileInfo(record->path).absolutePath() == QFileInfo(dir).absoluteFilePath();
    const QString target =
        sameFolder ? record->path
                   : QDir(dir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ItemSuffix);
    // A new file is ours alone; into a file of its own or another program's the record goes as
    // that file is now, read again whenever another program's save comes in before ours.
    for (int read = 0;; ++read) {
        FileStamp readAs;
        const std::optional<QByteArray> text = sameFolder ? textToSave(*record, &readAs) : record->serialize();
        bool refused = false;
        if (text && writeAtomically(target, *text, readAs, &refused))
            break;
        if (!refused)
            return false;
        if (read + 1 == ReadsBeforeLeaving) {
            m_lastWriteError = keptChanging(target);
            return false;
        }
    }
    noteOwnChange(target);
    if (!isNew && !sameFolder) {
        // Moved to another calendar: it leaves its old file, whose other items stay there.
        if (!cutFromFile(record->path, {record}))
            m_lastWriteError.clear(); // the move is made; the old file still holds a copy
        noteOwnChange(record->path);
    }
    record->path = target;
    const QString uid = record->text(ICalRecord::Text::Uid);
    const bool event = record->kind() == ICalRecord::Kind::Event;
    if (isNew)
        event ? NotifyEventAdded(uid) : NotifyTaskAdded(uid);
    else
        event ? NotifyEventChanged(uid) : NotifyTaskChanged(uid);
    return true;
}

bool ALLocalCalendarStore::removeRecord(const ICalHandle& record)
{
    return record && removeRecords({record}) == 0;
}

int ALLocalCalendarStore::removeRecords(QList<ICalHandle> records)
{
    std::lock_guard lock(m_mutex);
    int failed = 0;
    while (!records.isEmpty()) {
        ICalHandle first = records.takeFirst();
        if (!first)
            continue;
        const QString path = first->path;
        QList<ICalHandle> ofFile{std::move(first)};
        for (qsizetype i = 0; i < records.size();) {
            if (!records.at(i) || records.at(i)->path != path) {
                ++i;
                continue;
            }
            ICalHandle same = records.takeAt(i);
            if (!ofFile.contains(same)) // an item named twice goes once
                ofFile << std::move(same);
        }
        // Only files this store read out of a calendar folder are changed.
        bool allowed = !path.isEmpty();
        struct Gone
        {
            std::weak_ptr<ICalRecord> record;
            QString uid;
            bool event;
        };
        QList<Gone> gone;
        for (const ICalHandle& record : std::as_const(ofFile)) {
            allowed = allowed && canChange(record->calendarUid)
                      && QFileInfo(path).absolutePath() == QFileInfo(calendarPath(record->calendarUid)).absoluteFilePath();
            gone.append({record, record->text(ICalRecord::Text::Uid), record->kind() == ICalRecord::Kind::Event});
        }
        if (!allowed || !cutFromFile(path, std::move(ofFile))) {
            noteFailedChanges(int(gone.size()), QStringLiteral("the calendar file could not be changed"));
            failed += int(gone.size());
            continue;
        }
        noteOwnChange(path);
        for (const Gone& item : std::as_const(gone)) {
            if (const ICalHandle record = item.record.lock())
                record->path.clear();
            item.event ? NotifyEventDeleted(item.uid) : NotifyTaskDeleted(item.uid);
        }
    }
    return failed;
}

void ALLocalCalendarStore::RemoveEvents(QList<ALCalendarEventPtr> events)
{
    QList<ICalHandle> records;
    for (const ALCalendarEventPtr& event : std::as_const(events)) {
        const auto local = std::dynamic_pointer_cast<ALLocalCalendarEvent>(event);
        if (local && local->store().get() == this) {
            // An occurrence cut out of a series is refused, as its Delete refuses it.
            if (!local->handle()->isOccurrence())
                records << local->handle();
        } else if (event) {
            event->Delete();
        }
    }
    events.clear();
    removeRecords(std::move(records));
}

std::optional<QByteArray> ALLocalCalendarStore::textToSave(const ICalRecord& record, FileStamp* readAs)
{
    // The other items of its file as they are now, not as they were when this one was read; a
    // file gone since is written anew.
    QByteArray text;
    switch (readForChange(record.path, &text, readAs)) {
    case ICalRecord::FileRead::Read:
        return record.textReplacing(text);
    case ICalRecord::FileRead::Missing:
        return record.serialize();
    case ICalRecord::FileRead::NotRead:
        break;
    }
    return std::nullopt;
}

bool ALLocalCalendarStore::cutFromFile(const QString& path, QList<ICalHandle>&& records)
{
    // A file of another program may hold more than these items: only they go, the rest stays.
    for (int read = 0; read < ReadsBeforeLeaving; ++read) {
        QByteArray text;
        FileStamp readAs;
        switch (readForChange(path, &text, &readAs)) {
        case ICalRecord::FileRead::Read:
            break;
        case ICalRecord::FileRead::Missing:
            return true; // gone with every item in it
        case ICalRecord::FileRead::NotRead:
            return false;
        }
        std::optional<ICalRecord::Cut> cut = ICalRecord::cutOut(text, records);
        // What the records were read from, and the text, may go before what is left is read back;
        // a later read finds the items by what the file had of them.
        records.clear();
        text.clear();
        if (!cut || !ICalRecord::readsAsPlanned(*cut)) {
            // Another program's version of an item stands where it was read; or the file is
            // written so that cutting an item out could change what it says of another.
            m_lastWriteError = QStringLiteral("the calendar file %1 was left as it is").arg(path);
            return false;
        }
        if (cut->itemsAlone.isEmpty())
            return true; // another program took them out first
        bool refused = false;
        if (cut->othersLeft ? writeAtomically(path, cut->rest, readAs, &refused) : removeAsRead(path, readAs, &refused))
            return true;
        if (!refused)
            return false;
        for (const QByteArray& alone : std::as_const(cut->itemsAlone))
            if (const ICalHandle item = ICalRecord::parse(alone, path, QString()))
                records << item;
    }
    m_lastWriteError = keptChanging(path);
    return false;
}

bool ALLocalCalendarStore::removeAsRead(const QString& path, const FileStamp& readAs, bool* refused)
{
    *refused = FileStamp::of(path) != readAs;
    if (*refused)
        return false;
    QFile file(path);
    if (file.remove())
        return true;
    m_lastWriteError = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

ICalHandle ALLocalCalendarStore::reread(const ICalHandle& record)
{
    std::lock_guard lock(m_mutex);
    if (!record || record->path.isEmpty())
        return nullptr;
    // The same item of its file, which may hold others beside it; an occurrence of a repeating
    // event is taken anew from its series.
    const QList<ICalHandle> items = ICalRecord::readFileAll(record->path, record->calendarUid);
    for (const ICalHandle& fresh : items) {
        if (fresh->kind() != record->kind() || fresh->text(ICalRecord::Text::Uid) != record->text(ICalRecord::Text::Uid))
            continue;
        if (record->isOccurrence()) {
            if (!fresh->recurrenceId().isValid()) // the series itself, not one of its moved days
                return ICalSeries::occurrence(*fresh, record->recurrenceId());
            continue;
        }
        if (fresh->recurrenceId() == record->recurrenceId())
            return fresh;
    }
    return nullptr;
}

void ALLocalCalendarStore::saveItem(const std::shared_ptr<ALCalendarStore>& store, const ICalHandle& record)
{
    // An occurrence cut out of a series is refused: its file holds the whole series.
    if (const auto local = std::dynamic_pointer_cast<ALLocalCalendarStore>(store);
        local && record && !record->isOccurrence()) {
        record->touch(Clock::instance().now());
        if (!local->saveRecord(record))
            local->noteFailedChange(QStringLiteral("the calendar file could not be written"));
    }
}

void ALLocalCalendarStore::deleteItem(const std::shared_ptr<ALCalendarStore>& store, const ICalHandle& record)
{
    // A removal that fails is counted where it fails.
    if (const auto local = std::dynamic_pointer_cast<ALLocalCalendarStore>(store); local && record && !record->isOccurrence())
        local->removeRecord(record);
}

QStringList ALLocalCalendarStore::chosenCalendars(const QList<ALCalendarPtr>& calendars) const
{
    if (calendars.isEmpty())
        return calendarNames();
    QStringList names;
    for (const ALCalendarPtr& calendar : calendars) {
        if (!calendar)
            throw std::invalid_argument("calendar is null");
        if (const QString uid = calendar->uid(); !names.contains(uid))
            names << uid;
    }
    return names;
}

ALCalendarEventList ALLocalCalendarStore::Events(const QDateTime& start,
                                                 const QDateTime& end,
                                                 const QList<ALCalendarPtr>& calendars)
{
    std::lock_guard lock(m_mutex);
    QList<ALCalendarEventPtr> events;
    for (const QString& name : chosenCalendars(calendars))
        if (const ALCalendarEventList some = eventsOf(name, start, end))
            events << *some;
    return events;
}

ALCalendarTaskList ALLocalCalendarStore::Tasks(const QList<ALCalendarPtr>& calendars)
{
    std::lock_guard lock(m_mutex);
    QList<ALCalendarTaskPtr> tasks;
    for (const QString& name : chosenCalendars(calendars))
        if (const ALCalendarTaskList some = tasksOf(name))
            tasks << *some;
    return tasks;
}

void ALLocalCalendarStore::watchForOutsideChanges()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    std::lock_guard lock(m_mutex);
    if (m_watcher)
        return;
    m_watcher = new ALLocalCalendarWatcher(m_root, QCoreApplication::instance());
    m_watcher->absorbAll();
    const std::weak_ptr<ALLocalCalendarStore> store = self();
    QObject::connect(m_watcher, &ALLocalCalendarWatcher::folderChanged, m_watcher, [store] {
        if (const auto alive = store.lock())
            alive->reportOutsideChanges();
    });
}

void ALLocalCalendarStore::reportOutsideChanges()
{
    ALLocalCalendarWatcher::Report report;
    {
        std::lock_guard lock(m_mutex);
        if (!m_watcher)
            return;
        report = m_watcher->rescan();
    }
    for (const QString& uid : std::as_const(report.calendars.added))
        NotifyCalendarAdded(uid);
    for (const QString& uid : std::as_const(report.calendars.changed))
        NotifyCalendarChanged(uid);
    for (const QString& uid : std::as_const(report.calendars.deleted))
        NotifyCalendarDeleted(uid);
    for (const QString& uid : std::as_const(report.events.added))
        NotifyEventAdded(uid);
    for (const QString& uid : std::as_const(report.events.changed))
        NotifyEventChanged(uid);
    for (const QString& uid : std::as_const(report.events.deleted))
        NotifyEventDeleted(uid);
    for (const QString& uid : std::as_const(report.tasks.added))
        NotifyTaskAdded(uid);
    for (const QString& uid : std::as_const(report.tasks.changed))
        NotifyTaskChanged(uid);
    for (const QString& uid : std::as_const(report.tasks.deleted))
        NotifyTaskDeleted(uid);
}

void ALLocalCalendarStore::noteOwnChange(const QString& path)
{
    if (m_watcher)
        m_watcher->absorb(path);
}
