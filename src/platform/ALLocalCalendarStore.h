#pragma once

#include "platform/ALCalendarStore.h"
#include "platform/FileStamp.h"
#include "platform/ICalRecord.h"

#include <QMap>
#include <QPointer>

#include <functional>
#include <mutex>

class ALLocalCalendarWatcher;

// The calendar store of this program: a folder of calendars, each a sub-folder (its name is the
// calendar's uid, its "displayname" file the title) holding one iCalendar file per event or task.
// Other calendar programs and sync tools read the same files. Files are replaced atomically and
// named only after UIDs we generate, never after a UID read from a file.
class ALLocalCalendarStore : public ALCalendarStore
{
public:
    static std::shared_ptr<ALLocalCalendarStore> create(const QString& root);
    ~ALLocalCalendarStore() override;

    QString root() const { return m_root; }
    // Makes a calendar with this title when the folder holds none; false (error filled) when the
    // folder cannot be made.
    bool ensureDefaultCalendar(const QString& folderName, const QString& title, QString* error = nullptr);

    ALCalendarList Calendars() override;
    ALCalendarPtr CalendarWithUID(const QString& uid) override;
    ALCalendarPtr CreateCalendar() override;
    ALCalendarEventList Events(const QDateTime& start, const QDateTime& end) override;
    ALCalendarEventPtr EventWithUID(const QString& uid, const QDateTime& occurrence) override;
    ALCalendarTaskList Tasks() override;
    ALCalendarTaskPtr TaskWithUID(const QString& uid) override;
    // A file holding several of the events is read once and written once.
    void RemoveEvents(QList<ALCalendarEventPtr> events) override;

    // The events of the chosen calendars that touch [start, end], calendar after calendar in the
    // list's order; an empty list means every calendar. A repeating event comes as its occurrences
    // in the window. A null calendar in the list throws std::invalid_argument.
    ALCalendarEventList Events(const QDateTime& start, const QDateTime& end, const QList<ALCalendarPtr>& calendars);
    // The tasks of the chosen calendars, likewise.
    ALCalendarTaskList Tasks(const QList<ALCalendarPtr>& calendars);

    // From now on, what other programs change in the folder reaches the observers (calendars first,
    // then events, then tasks; added, then changed, then deleted), on the application's thread; a
    // call from another thread does nothing. The store's own saves are told once, when they happen.
    void watchForOutsideChanges();

    // What the calendar and item objects of this store call.
    QString calendarTitle(const QString& uid);
    // Its folder is there and can be listed, entered and written to.
    bool calendarEditable(const QString& uid);
    bool saveCalendar(const QString& uid, const QString& title);
    bool removeCalendar(const QString& uid);
    // None (no list) when the calendar is gone or its folder cannot be listed or entered.
    ALCalendarEventList eventsOf(const QString& calendarUid, const QDateTime& start, const QDateTime& end);
    ALCalendarTaskList tasksOf(const QString& calendarUid);
    // Writes the record into its calendar's folder (moving it when its calendar changed).
    bool saveRecord(const ICalHandle& record);
    // False when it was left where it was; the failure is counted (failedChanges).
    bool removeRecord(const ICalHandle& record);
    // Takes the records out of their files, each file read and written once. The list is taken
    // over, and a file's records let go once its cut is planned. Returns how many were left
    // where they were (each failure counted).
    int removeRecords(QList<ICalHandle> records);
    // The record as its file holds it now, or nullptr.
    ICalHandle reread(const ICalHandle& record);

    // Save and Delete of an event or task handed out by store (nothing when it is no local store).
    static void saveItem(const std::shared_ptr<ALCalendarStore>& store, const ICalHandle& record);
    static void deleteItem(const std::shared_ptr<ALCalendarStore>& store, const ICalHandle& record);

    int failedChanges() const override;
    QString lastFailure() const override;
    QStringList unreadFiles() const override;
    QStringList unreadFolders() const override;

    // A calendar uid that can safely name a folder under the root.
    static bool isCalendarName(const QString& uid);

    // For tests: called with the path after every read of a file that is to be changed, before it
    // is written; an empty function ends it. Nothing else ever sets it.
    static void afterReadForTests(std::function<void(const QString& path)> hook);

protected:
    // The first observer starts the watch for other programs' changes.
    void ObserverAdded() override { watchForOutsideChanges(); }

private:
    explicit ALLocalCalendarStore(const QString& root);
    QString calendarPath(const QString& uid) const;
    QStringList calendarNames() const;
    // The items of the calendar's folder; *listed says whether the folder could be listed and
    // entered (the cause kept for unreadFolders when not).
    QList<ICalHandle> records(const QString& calendarUid, ICalRecord::Kind kind, bool* listed = nullptr) const;
    // Takes the records' items (all of this file) out of it, checking that libical reads the rest as
    // before: the file goes when nothing else is left in it. The records are let go before that
    // check, so their reading may be freed first. Items another program took out first count as
    // taken out. A save of another program that comes in between the read and the write is read
    // in turn, and the items cut out of it. False (the cause kept) when the file is left as it is.
    bool cutFromFile(const QString& path, QList<ICalHandle>&& records);
    // Removes the file at path if it is still the one read (*refused says when it is not).
    bool removeAsRead(const QString& path, const FileStamp& readAs, bool* refused);
    // What saving the record writes over its file, read as *readAs: the file's other items are
    // kept byte for byte; nullopt when the file is there but cannot be read as one calendar, which
    // is then left alone.
    std::optional<QByteArray> textToSave(const ICalRecord& record, FileStamp* readAs);
    // Reads a calendar file that is to be changed; *stamp is Absent when there is none. A file
    // that is not read has its cause kept for lastFailure.
    ICalRecord::FileRead readForChange(const QString& path, QByteArray* text, FileStamp* stamp);
    static QString keptChanging(const QString& path);
    // "path (why)" of each.
    static QStringList namedWithWhy(const QMap<QString, QString>& unread);
    std::shared_ptr<ALLocalCalendarStore> self();
    QStringList chosenCalendars(const QList<ALCalendarPtr>& calendars) const;
    void reportOutsideChanges();
    // Our own write or removal at path: known to the watcher, so it is not told a second time.
    void noteOwnChange(const QString& path);
    // Writes bytes over path through the checked writer; a failure's cause is kept for lastFailure.
    // With readAs known, only over that file (or no file, for Absent): another one in its place is
    // left as it is, and *refused set.
    bool writeAtomically(const QString& path,
                         const QByteArray& bytes,
                         const FileStamp& readAs = FileStamp(),
                         bool* refused = nullptr);
    // A save or delete that left its item as it was.
    void noteFailedChange(const QString& fallbackCause);
    void noteFailedChanges(int count, const QString& fallbackCause);
    // Whether the calendar's folder takes changes; when it does not, the system's cause is kept
    // for lastFailure.
    bool canChange(const QString& calendarUid);

    QString m_root;
    // The sync's thread and the window may use one store; every file operation is one step.
    mutable std::recursive_mutex m_mutex;
    // Lives in the thread that started it and goes with the application if that ends first.
    QPointer<ALLocalCalendarWatcher> m_watcher;
    int m_failedChanges = 0;
    QString m_lastFailure;
    QString m_lastWriteError; // of the last write that failed, until a failed change takes it
    // The files the last reading of each calendar folder could not read, and why.
    mutable QMap<QString, QString> m_unreadFiles;
    // The calendar folders whose files the last reading of each could not list or open, and why.
    mutable QMap<QString, QString> m_unreadFolders;
};
