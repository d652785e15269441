#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Watches the local calendar folder for what other programs do to it (a sync tool, an editor, a
// file manager) and tells, against the state it knew, which calendars, events and tasks were
// added, changed or deleted, by uid. It is not thread-safe: its owner serialises the calls, and
// only the thread it lives in may rescan.
class ALLocalCalendarWatcher : public QObject
{
    Q_OBJECT

public:
    struct Changes
    {
        QStringList added, changed, deleted;
    };
    struct Report
    {
        Changes calendars, events, tasks;
    };

    explicit ALLocalCalendarWatcher(const QString& root, QObject* parent = nullptr);

    // Takes what is on disk now as known, without reporting it.
    void absorbAll();
    // The same for one file or calendar folder that the store has just written or removed itself.
    void absorb(const QString& path);
    // What changed since the known state; that becomes the known state.
    Report rescan();

signals:
    // Something changed on disk; one signal for a burst of changes.
    void folderChanged();

private:
    struct FileState
    {
        QDateTime modified;
        qint64 size = -1;
        QStringList events, tasks; // uids of the file's components
    };
    struct State
    {
        QMap<QString, QString> calendars; // folder name → stamp of its title file
        QMap<QString, FileState> files;   // path of a calendar file → what it held
    };

    State scan(const State& known) const;
    static FileState readFile(const QString& path, const FileState* known);
    static QString titleStamp(const QString& folder);
    void watchPaths(const State& state);

    QString m_root;
    State m_known;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
