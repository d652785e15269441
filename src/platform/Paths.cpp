/*
 * Builds each data path afresh at every call from the environment and the home folder. Preferences
 * and data sit under the XDG config and data folders, or under their home-relative defaults. The
 * library folder switches to the Dropbox one only while the marker file exists and no
 * LibraryAtHome object lives. The backup, window and config files always stay in the preferences
 * folder.
 */
#include "platform/Paths.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString xdgDir(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // For example, with XDG_CONFIG_HOME unset or set to a relative cfg, and the home folder
    // /home/u, prefsDir yields /home/u/.config/Quillory.
    return QDir(Paths::homeDir()).filePath(fallbackBelowHome);
}

} // namespace

QString Paths::homeDir()
{
    return QDir::homePath();
}

QString Paths::prefsDir()
{
    return QDir(xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config"))).filePath(QStringLiteral("Quillory"));
}

bool Paths::ensurePrefsDir()
{
    return PrivateFiles::makeFolder(prefsDir());
}

QString Paths::dataDir()
{
    return QDir(xdgDir("XDG_DATA_HOME", QStringLiteral(".local/share"))).filePath(QStringLiteral("Quillory"));
}

QString Paths::calendarsDir()
{
    return QDir(dataDir()).filePath(QStringLiteral("calendars"));
}

QString Paths::dropboxMarkerFile()
{
    return QDir(prefsDir()).filePath(DropboxMarkerFileName);
}

QString Paths::dropboxLibraryDir()
{
    return QDir(homeDir()).filePath(QStringLiteral("Dropbox/Quillory Library"));
}

bool Paths::dropboxMarkerExists()
{
    // A live LibraryAtHome count above zero hides the marker, which keeps the library in the
    // preferences folder while unlinking.
    return s_libraryAtHome == 0 && QFileInfo::exists(dropboxMarkerFile());
}

QString Paths::libraryDir()
{
    return dropboxMarkerExists() ? dropboxLibraryDir() : prefsDir();
}

QString Paths::libraryFileIn(const QString& dir)
{
    return QDir(dir).filePath(LibraryFileName);
}

QString Paths::libraryTmpFileIn(const QString& dir)
{
    return QDir(dir).filePath(LibraryTmpFileName);
}

QString Paths::libraryBackupFile()
{
    return QDir(prefsDir()).filePath(LibraryBackupFileName);
}

QString Paths::windowFile()
{
    return QDir(prefsDir()).filePath(WindowFileName);
}

QString Paths::configFile()
{
    return QDir(prefsDir()).filePath(QStringLiteral("quillory.conf"));
}

QString Paths::legacyDataDir()
{
    return QDir(prefsDir()).filePath(QStringLiteral("Quillory Data"));
}

QString Paths::legacySettingsFile()
{
    return QDir(legacyDataDir()).filePath(QStringLiteral(".data"));
}

QString Paths::legacyDomainsFile()
{
    return QDir(legacyDataDir()).filePath(QStringLiteral(".vxdma"));
}
