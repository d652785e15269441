/*
 * Writes the library in memory to a new side file named to the second, in a given folder or else
 * in the preferences folder with the home folder as fallback. The last side file kept (path,
 * stamp, SHA-256 digest) is held in one record shared by all keepers. keepAgainIn uses that record
 * to write over the same file while it is unchanged. reloadKeepingChanges keeps the unsaved
 * library aside before calling the caller's reread, then shows the messages its Wording gives for
 * the outcome.
 */
#include "store/UnsavedChangesKeeper.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// Set only after a successful write by keep or keepAgainIn, and read through lastKept(). Every
// instance shares it.
UnsavedChangesKeeper::SideFile s_lastKept;

} // namespace

// An empty folder chooses the preferences folder and turns on the fallback to the home folder in
// keepHere.
UnsavedChangesKeeper::UnsavedChangesKeeper(QString folder)
    : m_homeWhenFull(folder.isEmpty())
    , m_folder(m_homeWhenFull ? Paths::prefsDir() : std::move(folder))
{}

// A keeper given a folder writes only there. One built without a folder tries the preferences
// folder, then the home folder.
QString UnsavedChangesKeeper::keepHere(const QByteArray& libraryBytes, QString* error) const
{
    return m_homeWhenFull ? keepInPrefsOrHome(libraryBytes, error) : keep(libraryBytes, error);
}

// Named to the second, so two keeps within one second share a base, and keep appends a number to
// the later one.
QString UnsavedChangesKeeper::sideFileName(const QDateTime& when)
{
    return QStringLiteral("com.fernwick.qvry.db.unsaved-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString UnsavedChangesKeeper::keep(const QByteArray& libraryBytes, QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    // Empty bytes are refused: a side file would hold nothing to restore.
    if (libraryBytes.isEmpty())
        return fail(QStringLiteral("The library in memory could not be written out."));
    QDir dir(m_folder);
    // The folder is made when missing. An empty folder name fails here with that same sentence.
    if (m_folder.isEmpty() || !PrivateFiles::makeFolder(m_folder))
        return fail(QStringLiteral("The folder “%1” could not be created.").arg(m_folder));

    // The base name is tried first, then base-2, base-3 and so on. Once base-1000 is also taken, n
    // reaches 1001 and keep gives up after 1000 names.
    const QString base = sideFileName(Clock::instance().now());
    QString path = dir.filePath(base);
    for (int n = 2; PrivateFiles::nameTaken(path); ++n) {
        if (n > 1000)
            return fail(QStringLiteral("Too many side files named “%1” already exist.").arg(base));
        path = dir.filePath(base + QLatin1Char('-') + QString::number(n));
    }

    // It holds the same enciphered passwords as the library; never written over another file.
    if (!SafeFileWriter::writeFile(path, libraryBytes, error, SafeFileWriter::Rights::OwnerOnly,
                                   SafeFileWriter::Existing::Refuse))
        return QString();
    // The stamp is taken after the write, so keepAgainIn can tell whether anything touched the
    // file since.
    s_lastKept = {path, FileStamp::of(path), digestOf(libraryBytes)};
    return path;
}

const UnsavedChangesKeeper::SideFile& UnsavedChangesKeeper::lastKept()
{
    return s_lastKept;
}

// SHA-256, separate from LibraryWatcher::digestOf: the two digests are never comparable.
QByteArray UnsavedChangesKeeper::digestOf(const QByteArray& libraryBytes)
{
    return QCryptographicHash::hash(libraryBytes, QCryptographicHash::Sha256);
}

// The preferences folder is tried before the home folder. An empty string means neither can take
// the probe's bytes.
QString UnsavedChangesKeeper::folderTakingSideFiles()
{
    // A folder open to this user may still take no file (a full disk): a side file's worth of bytes
    // is written there and removed.
    for (const QString& folder : {Paths::prefsDir(), Paths::homeDir()})
        if (PrivateFiles::canWriteIn(folder) && PrivateFiles::takesBytes(folder, SideFileProbeBytes))
            return folder;
    return QString();
}

// The reasons from both folders are joined with a space, and error receives them only when neither
// write succeeded.
QString UnsavedChangesKeeper::keepInPrefsOrHome(const QByteArray& libraryBytes, QString* error)
{
    QString why;
    QString path = UnsavedChangesKeeper().keep(libraryBytes, &why);
    const QString home = Paths::homeDir();
    // The home folder is skipped when it is the preferences folder, or when the bytes are empty,
    // since keep would only fail the same way.
    if (path.isEmpty() && !libraryBytes.isEmpty() && QDir(home) != QDir(Paths::prefsDir())) {
        QString whyAtHome;
        path = UnsavedChangesKeeper(home).keep(libraryBytes, &whyAtHome);
        why += QLatin1Char(' ') + whyAtHome;
    }
    if (path.isEmpty() && error)
        *error = why;
    return path;
}

// The earlier file is written over only while its stamp still matches. The replace check looks
// once more just before the rename.
QString UnsavedChangesKeeper::keepAgainIn(const SideFile& earlier, const QByteArray& libraryBytes, QString* error)
{
    // Written over only while it is the file written then: looked at again just before the rename.
    if (!earlier.path.isEmpty() && !libraryBytes.isEmpty() && FileStamp::of(earlier.path) == earlier.stamp) {
        SafeFileWriter writer(earlier.path, SafeFileWriter::Rights::OwnerOnly, SafeFileWriter::Existing::Replace);
        writer.setReplaceCheck([&earlier](const FileStamp& current) { return current == earlier.stamp; });
        QString why;
        if (writer.writeAll(libraryBytes, &why)) {
            s_lastKept = {earlier.path, writer.written(), digestOf(libraryBytes)};
            return earlier.path;
        }
        // Only a refusal (the file changed in between) falls through to a new side file. Any other
        // write failure ends here with its reason.
        if (!writer.replaceRefused()) {
            if (error)
                *error = why;
            return QString();
        }
    }
    return keepInPrefsOrHome(libraryBytes, error);
}

// With nothing unsaved, reread gets an empty path, nothing is shown, and the result is true.
// Otherwise reread is called only after a side file exists. When none can be kept, the result is
// false and reread is never called.
bool UnsavedChangesKeeper::reloadKeepingChanges(bool hasUnsavedChanges,
                                                const std::function<QByteArray()>& currentLibrary,
                                                const std::function<Reread(const QString& sideFile)>& reread,
                                                QWidget* parent,
                                                const Wording& wording,
                                                QString* notKeptError,
                                                const QString& keptAlready) const
{
    if (!hasUnsavedChanges) {
        reread(QString());
        return true;
    }
    QString error;
    // A null currentLibrary gives empty bytes, which keep refuses with its own sentence.
    const QString sideFile =
        !keptAlready.isEmpty() ? keptAlready : keepHere(currentLibrary ? currentLibrary() : QByteArray(), &error);
    if (sideFile.isEmpty()) {
        if (notKeptError)
            *notKeptError = error;
        // An empty notKept wording only suppresses the warning: notKeptError still receives the
        // reason.
        if (!wording.notKept.isEmpty())
            UserMessages::show(parent, wording.title, wording.notKept.arg(error), UserMessages::Kind::Warning);
        return false;
    }
    // Any result other than Read or NotRead shows no message, yet the call still returns true.
    const Reread read = reread(sideFile);
    const QString shown = QDir::toNativeSeparators(sideFile);
    if (read == Reread::Read)
        UserMessages::show(parent, wording.title, wording.kept.arg(shown));
    else if (read == Reread::NotRead)
        UserMessages::show(parent, wording.titleNotRead.isEmpty() ? wording.title : wording.titleNotRead,
                           wording.keptNotRead.arg(shown));
    return true;
}

// Each text holds "%1", which reloadKeepingChanges fills with the path or reason.
// notKeptExplanation("%1") puts "%1" back in place of its own placeholder, so the text stays ready
// for that arg().
UnsavedChangesKeeper::Wording UnsavedChangesKeeper::anotherComputersSave()
{
    return {noticeTitle(),
            keptExplanation(QStringLiteral("%1")),
            keptNotReadExplanation(QStringLiteral("%1")),
            notKeptExplanation(QStringLiteral("%1"))};
}

UnsavedChangesKeeper::Wording UnsavedChangesKeeper::anotherComputersSaveOverTheOnlyCopy()
{
    return {noticeTitle(),
            QStringLiteral("The library has been read again. The library that was open here, which no file that "
                           "can be read held, was kept in the file “%1”, with any changes you had not saved."),
            QStringLiteral("The library file could not be read again, so nothing of the other computer's was taken "
                           "over. The library open here stays as it is, and a copy of it was kept in the file “%1”."),
            QStringLiteral("The library open here, which no file that can be read holds, could not be kept aside, "
                           "so the other computer's save was not read: the library open here stays as it is.\n\n%1")};
}

QString UnsavedChangesKeeper::noticeTitle()
{
    return QStringLiteral("The Domain Library Was Changed on Another Computer");
}

// The path is shown with the platform's separators.
QString UnsavedChangesKeeper::keptExplanation(const QString& sideFile)
{
    return QStringLiteral("The library has been read again. The changes you had not saved on this computer were "
                          "kept in the file “%1”.")
        .arg(QDir::toNativeSeparators(sideFile));
}

QString UnsavedChangesKeeper::keptNotReadExplanation(const QString& sideFile)
{
    return QStringLiteral("The library file could not be read again, so nothing of the other computer's was taken "
                          "over. Your unsaved changes stay open here, and a copy of them was kept in the file “%1”.")
        .arg(QDir::toNativeSeparators(sideFile));
}

// The error is appended after a blank line, exactly as given.
QString UnsavedChangesKeeper::notKeptExplanation(const QString& error)
{
    return QStringLiteral("Your unsaved changes could not be kept aside, so the other computer's save was not read. "
                          "Your changes stay open here, and nothing is saved over that save: it is read, and your "
                          "changes kept in a side file, once a side file can be written.\n\n%1")
        .arg(error);
}
