#pragma once

#include "platform/FileStamp.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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
    // known, nor when no file is there. Another file of the size of the contents last read as a
    // library or written here (a disk mounted again, those bytes put back, a sync client writing
    // our own save back) is read, and is ours when it holds those contents. Changes nothing:
    // knowOwnBytesBack records such a file.
    static bool needsReread(const QString& path, const FileStamp& now);
    // The file at path (now: as looked at) is not the one known, and holds the contents last read
    // as a library or written here under other numbers: the stamp of the file read and compared.
    // Nothing otherwise. Reads the file when its size is that of those contents; changes nothing.
    static std::optional<FileStamp> ownBytesUnderOtherNumbers(const QString& path, const FileStamp& now);
    // Our own bytes back under other numbers (ownBytesUnderOtherNumbers) are the file known from
    // now on, in Globals.prefFileStamp, with their date. True when it recorded them; done at each
    // tick and before a save, so that neither takes them for another computer's save.
    static bool knowOwnBytesBack(const QString& path, const FileStamp& now);
    // Our read or write left this file in place with these contents, read as a library or written
    // here: Globals.prefFileStamp, a digest of the contents, and its date in Globals.prefModDate.
    static void knowFile(const FileStamp& stamp, QByteArrayView contents);
    // The same with the digest (digestOf) and size of the contents taken already.
    static void knowFile(const FileStamp& stamp, const QByteArray& digest, qint64 size);
    // The digest a file's contents are known by.
    static QByteArray digestOf(QByteArrayView contents);
    // The file at path holds the contents last read as a library or written here (a copy of the
    // library file): it is known from now on. False, knowing nothing, when it holds anything else
    // or cannot be read: a file is ours only by the bytes we read or wrote.
    static bool knowCopyAt(const QString& path);
    // The file at path now is the one known (or our own bytes under other numbers), and holds what
    // a read here read as a library or a save here wrote: the library as last read or saved here.
    // Changes nothing.
    static bool holdsKnownLibrary(const QString& path, const FileStamp& now);
    // Our read found no file there.
    static void knowNoFile();
    // The file known is still as it was, in the library's folder on this computer or in the Dropbox
    // folder, though not at path (the link changed from outside moved the library's place).
    static bool knownFileStandsBesides(const QString& path);
    // Our read found this file but could not read its bytes: the same file under other numbers
    // is read again, as nothing is known of what it holds.
    static void knowUnreadableFile(const FileStamp& stamp);

    // The file known now, to be known again after a step that moved the record and was undone.
    struct KnownFile
    {
        FileStamp stamp;
        QByteArray digest;
        QDateTime modified;
        QByteArray lastDigest; // the contents last read as a library or written (Globals.prefFileLastDigest)
        qint64 lastSize = 0;
    };
    static KnownFile knownFile();
    static void knowAgain(const KnownFile& known);

    // While the library is being read (the login window at the start included), ticks report
    // nothing. The first tick after the last release compares afresh: a change made
    // meanwhile is reported then, unless the read already took the newest file.
    void hold() { ++m_holds; }
    void release();
    bool isHeld() const { return m_holds > 0; }
    // The file reported last is reported again at the next tick: it could not be read yet.
    void reportAgain() { m_lastReportedPath.clear(); }

public Q_SLOTS:
    // One tick: reports libraryChangedOnDisk when the file is not the one Globals.prefFileStamp
    // knows. The same file is reported only once, even when the reader then fails to move
    // Globals.prefFileStamp (a damaged file is not announced every six seconds). A library file
    // found gone is known as none: whatever comes there next is no newer form of it.
    void check();

Q_SIGNALS:
    void libraryChangedOnDisk(const QString& path);
    // The file in the library's place was another (one that could not be read, say), and is again
    // the library as last read or saved here.
    void knownLibraryBack(const QString& path);

private:
    std::function<QString()> m_libraryFolder;
    QTimer* m_timer;
    QString m_lastReportedPath;
    FileStamp m_lastReported;
    int m_holds = 0;
};
