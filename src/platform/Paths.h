#pragma once

#include <QString>

// Every folder and file name the program keeps its data in, decided from HOME and the XDG
// variables at each call, so tests can point them at a temporary folder.
class Paths
{
public:
    // $XDG_CONFIG_HOME/Quillory, else ~/.config/Quillory.
    static QString prefsDir();
    // Creates the preferences folder when it is missing; false when that fails.
    static bool ensurePrefsDir();
    static QString homeDir();
    // $XDG_DATA_HOME/Quillory, else ~/.local/share/Quillory.
    static QString dataDir();
    static QString calendarsDir();

    // The library lives in ~/Dropbox/Quillory Library while the marker file exists in the
    // preferences folder; only the marker's existence counts.
    static QString dropboxMarkerFile();
    static QString dropboxLibraryDir();
    // The marker file is there, and counts (see LibraryAtHome).
    static bool dropboxMarkerExists();
    // While one lives, the library is read, saved and watched in the preferences folder although
    // the marker file is still there: unlinking removes the marker only once the library is saved
    // at home, so that a save that fails there leaves the link as it was, with nothing to put back.
    class LibraryAtHome
    {
    public:
        LibraryAtHome() { ++s_libraryAtHome; }
        ~LibraryAtHome() { --s_libraryAtHome; }
        LibraryAtHome(const LibraryAtHome&) = delete;
        LibraryAtHome& operator=(const LibraryAtHome&) = delete;
    };
    // The library folder as the marker file decides it now.
    static QString libraryDir();
    static QString libraryFileIn(const QString& dir);
    static QString libraryTmpFileIn(const QString& dir);
    static QString libraryFile() { return libraryFileIn(libraryDir()); }
    // The backup name, always in the preferences folder.
    static QString libraryBackupFile();

    // The per-machine window file, always in the preferences folder.
    static QString windowFile();
    // quillory.conf, the per-machine settings.
    static QString configFile();

    // The older plain data folder and its two files.
    static QString legacyDataDir();
    static QString legacySettingsFile();
    static QString legacyDomainsFile();

    static inline const QString LibraryFileName = QStringLiteral("com.fernwick.qvry.db");
    static inline const QString LibraryTmpFileName = QStringLiteral("com.fernwick.qvry.db.tmp");
    static inline const QString LibraryBackupFileName = QStringLiteral("com.fernwick.qvry.db.bak");
    static inline const QString WindowFileName = QStringLiteral("com.fernwick.qvry.local");
    static inline const QString DropboxMarkerFileName = QStringLiteral("com.fernwick.qvry.netreg");

private:
    static inline int s_libraryAtHome = 0;
};
