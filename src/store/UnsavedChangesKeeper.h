#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

// When another computer replaced the library while this one had unsaved changes, re-reading
// would silently drop them. The keeper first writes this computer's library, as it stands in
// memory, to a side file in the preferences folder (never synced), then lets the re-read go
// ahead and tells the user where the side file is.
class UnsavedChangesKeeper
{
public:
    // Side files go to the preferences folder, or, where nothing can be written there, the home
    // folder (keepInPrefsOrHome); to folder alone when one is given.
    explicit UnsavedChangesKeeper(QString folder = QString());

    // "com.fernwick.qvry.db.unsaved-YYYYMMDD-HHMMSS", from the program's clock.
    static QString sideFileName(const QDateTime& when);

    // Writes libraryBytes to a new side file in the keeper's own folder (owner-only, written
    // atomically, never over an existing file). Returns its path, or an empty text with *error filled.
    [[nodiscard]] QString keep(const QByteArray& libraryBytes, QString* error = nullptr) const;
    // The same for the end of a run, where the side file may be the last copy of the library
    // there is: in the preferences folder, or, when nothing can be written there (read-only, full,
    // gone), in the home folder, where the user finds it too. Both causes in *error when neither
    // could be written.
    [[nodiscard]] static QString keepInPrefsOrHome(const QByteArray& libraryBytes, QString* error = nullptr);

    // The folder keepInPrefsOrHome would write a side file in now, found by writing there: the
    // preferences folder, else the home folder; empty when neither takes one (read-only, full).
    static QString folderTakingSideFiles();
    // What folderTakingSideFiles writes to find a folder that takes a side file.
    static constexpr qint64 SideFileProbeBytes = 64 * 1024;
    // The last side file written in this run: its path, the file as it was written, and the digest
    // of the bytes written (digestOf). A path that is empty: none yet.
    struct SideFile
    {
        QString path;
        FileStamp stamp;
        QByteArray digest;
    };
    static const SideFile& lastKept();
    // The library kept again in the side file written before (earlier), over it, while that file
    // is still as it was written; otherwise in a new one, as keepInPrefsOrHome keeps it. Its path;
    // empty with *error filled when it could not be written.
    [[nodiscard]] static QString keepAgainIn(const SideFile& earlier,
                                             const QByteArray& libraryBytes,
                                             QString* error = nullptr);
    static QByteArray digestOf(const QByteArray& libraryBytes);

    // What the user is told about a read that kept the changes aside: a title, and the
    // explanations when the library was read, when it could not be read, and when the side file
    // could not be written (each with "%1": the side file, or the cause). Another computer's save
    // read is the usual case.
    struct Wording
    {
        QString title;
        QString kept;
        QString keptNotRead;
        QString notKept; // empty: nothing is shown, the caller says it (notKeptError)
        QString titleNotRead = {}; // the title over keptNotRead; empty: title
    };
    static Wording anotherComputersSave();
    // The same when the library open here was in no file that could be read (the file last read
    // here was replaced by bytes that cannot be read, or is gone): the whole library is kept.
    static Wording anotherComputersSaveOverTheOnlyCopy();

    // What the re-read did: read the file, left the library in memory as it was (the file could
    // not be read), or told the user itself what became of the library and of the side file (a
    // new library started in its place).
    enum class Reread
    {
        Read,
        NotRead,
        Told
    };
    // The watcher's re-read with the policy applied. Without unsaved changes it just calls
    // reread (with no side file). With them, it keeps currentLibrary() in a side file, calls
    // reread with its path and tells the user the side file's name, and whether the library was
    // read, unless the read told them. When the side file cannot be written nothing is read and
    // the user is told (or *notKeptError says why), so the local changes survive. keptAlready: a
    // side file written before that holds the library as it is now; it is the one named, and no
    // second copy is written. Returns true when reread was called.
    bool reloadKeepingChanges(bool hasUnsavedChanges,
                              const std::function<QByteArray()>& currentLibrary,
                              const std::function<Reread(const QString& sideFile)>& reread,
                              QWidget* parent,
                              const Wording& wording = anotherComputersSave(),
                              QString* notKeptError = nullptr,
                              const QString& keptAlready = QString()) const;

    static QString noticeTitle();
    static QString keptExplanation(const QString& sideFile);
    static QString keptNotReadExplanation(const QString& sideFile);
    static QString notKeptExplanation(const QString& error);

private:
    // Where reloadKeepingChanges keeps: the keeper's folder, or the preferences folder then home.
    QString keepHere(const QByteArray& libraryBytes, QString* error) const;

    bool m_homeWhenFull = false; // no folder given: the preferences folder, then home
    QString m_folder;
};
