#pragma once

#include "platform/FileStamp.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// Notices that the library file was replaced by someone else (typically a synced folder
// bringing another computer's save) by comparing it with Globals.prefFileStamp, the file as our
// own last read or write left it. It only reports; the window re-reads the library.
class LibraryWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int PeriodMs = 6000;

    // Watches the library folder as Paths decides it from the Dropbox marker, anew at every
    // tick, because linking to Dropbox moves the library.
    explicit LibraryWatcher(QObject* parent = nullptr);
    // The same with another rule for the folder.
    explicit LibraryWatcher(std::function<QString()> libraryFolder, QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Starts the repeating timer and makes it the program's watcher (Globals.tmrSendUpdate).
    void start();
    QTimer* timer() const { return m_timer; }

    // The library file in the folder chosen now.
    QString watchedFile() const;

    // True when the file found now at path must be read before anything is saved over it: a file
    // that is not the one our last read or write left (Globals.prefFileStamp: another file, size or
    // time, earlier or later), or any file where the last read found none. Nothing while nothing is
    // known, nor when no file is there. A file of the same size and time that differs only in its
    // device or inode (a mount that numbers its files anew, a disk mounted again) is read and is
    // ours when its contents are those last read or written here: it is then known as it is now.
    static bool needsReread(const QString& path, const FileStamp& now);
    // Our read or write left this file in place with these contents: Globals.prefFileStamp, a
    // digest of the contents, and its date in Globals.prefModDate.
    static void knowFile(const FileStamp& stamp, QByteArrayView contents);
    // Reads the file at path and knows it as knowFile does, by the numbers of the file opened.
    // False when it could not be read: it is then known without its contents (or as no file).
    static bool knowFileAt(const QString& path);
    // Our read found no file there.
    static void knowNoFile();
    // Our read found this file but could not read its bytes: the same file under other numbers
    // is read again, as nothing is known of what it holds.
    static void knowUnreadableFile(const FileStamp& stamp);

    // The file known now, to be known again after a step that moved the record and was undone.
    struct KnownFile
    {
        FileStamp stamp;
        QByteArray digest;
        QDateTime modified;
    };
    static KnownFile knownFile();
    static void knowAgain(const KnownFile& known);

    // While the library is being read (and the reader waits on a question or the login window),
    // ticks report nothing. The first tick after the last release compares afresh: a change made
    // meanwhile is reported then, unless the read already took the newest file.
    void hold() { ++m_holds; }
    void release();
    bool isHeld() const { return m_holds > 0; }
    // The file reported last is reported again at the next tick: it could not be read yet.
    void reportAgain() { m_lastReportedPath.clear(); }

public Q_SLOTS:
    // One tick: reports libraryChangedOnDisk when the file is not the one Globals.prefFileStamp
    // knows. The same file is reported only once, even when the reader then fails to move
    // Globals.prefFileStamp (a damaged file is not announced every six seconds).
    void check();

Q_SIGNALS:
    void libraryChangedOnDisk(const QString& path);

private:
    std::function<QString()> m_libraryFolder;
    QTimer* m_timer;
    QString m_lastReportedPath;
    FileStamp m_lastReported;
    int m_holds = 0;
};
