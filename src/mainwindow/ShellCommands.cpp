#include "mainwindow/ShellCommands.h"

#include "platform/AppError.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"
#include "scanner/winTest.h"
#include "services/winFeedback.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

QString ShellCommands::backupDialogTitle()
{
    return QStringLiteral("QVRY Data Backup");
}

QString ShellCommands::backupDialogPrompt()
{
    return QStringLiteral("Please choose a location to create your QVRY Data Backup.");
}

QString ShellCommands::backupLacksChangesTitle()
{
    return QStringLiteral("The Backup Lacks Your Latest Changes");
}

QString ShellCommands::backupOfTheLibraryOpenHereTitle()
{
    return QStringLiteral("The Backup Holds the Library Open Here");
}

QString ShellCommands::nothingToBackUpTitle()
{
    return QStringLiteral("There Is Nothing to Back Up");
}

namespace {

// What a backup copies, from one look at the library file: its bytes where they read as a library,
// else the library open here; and what the user is told of it.
struct BackupSource
{
    bool fileThere = false;
    bool fromFile = false;
    QByteArray bytes; // empty: nothing to back up
    QString told;     // said once the backup is written from the library open here
    QString failure;  // said when there is nothing to back up
    QString failureTitle;
    UserMessages::Kind failureKind = UserMessages::Kind::Information;
};

BackupSource lookAtTheLibrary(bool hasUnsavedChanges,
                              bool saved,
                              const QString& saveError,
                              const std::function<QByteArray(QString* error)>& libraryInMemory)
{
    BackupSource source;
    const QString file = Paths::libraryFile();
    const QString shown = QDir::toNativeSeparators(file);
    QString unreadable;
    source.fileThere = QFileInfo::exists(file);
    source.fromFile = source.fileThere && LibraryStore::fileHoldsALibrary(file, &source.bytes, &unreadable);
    if (source.fromFile)
        return source;
    QString memoryError;
    source.bytes = libraryInMemory ? libraryInMemory(&memoryError) : QByteArray();
    const QString why = source.fileThere
                            ? QStringLiteral("The library file “%1” could not be read: %2.").arg(shown, unreadable)
                            : QStringLiteral("There is no library file “%1”.").arg(shown);
    if (!source.bytes.isEmpty()) {
        source.told = why + (hasUnsavedChanges ? QStringLiteral(" So the backup holds the library as it is open here, "
                                                                "with the changes not saved.")
                                               : QStringLiteral(" So the backup holds the library as it is open here."));
        return source;
    }
    source.failure = why + QLatin1Char(' ')
                     + (memoryError.isEmpty()
                            ? QStringLiteral("No library was opened or changed here either, so nothing was backed up.")
                            : QStringLiteral("The library open here could not be written out either, so nothing was "
                                             "backed up: %1")
                                  .arg(memoryError));
    if (!saved)
        source.failure += QStringLiteral("\n\n") + saveError;
    const bool failed = source.fileThere || !saved;
    source.failureTitle = failed ? QStringLiteral("Backup Failed") : ShellCommands::nothingToBackUpTitle();
    source.failureKind = failed ? UserMessages::Kind::Error : UserMessages::Kind::Information;
    return source;
}

} // namespace

bool ShellCommands::backupDomainLibrary(QWidget* parent,
                                        bool hasUnsavedChanges,
                                        const std::function<bool(QString* error)>& saveLibrary,
                                        const std::function<QByteArray(QString* error)>& libraryInMemory)
{
    // The save's own message may have been shown already by the autosave, and is then not shown
    // again: the backup says itself what a failed save means for it.
    QString saveError;
    const bool saved = !hasUnsavedChanges || !saveLibrary || saveLibrary(&saveError);

    // What is backed up is read as a library first: a file that cannot be read as one is no backup.
    // Looked at now, to tell at once when there is nothing to back up, and again once the folder is
    // chosen: another computer's save may have come, or the file gone, while the chooser was up.
    const auto nothingToBackUp = [parent](const BackupSource& source) {
        UserMessages::show(parent, source.failureTitle, source.failure, source.failureKind);
        return false;
    };
    BackupSource source = lookAtTheLibrary(hasUnsavedChanges, saved, saveError, libraryInMemory);
    if (source.bytes.isEmpty())
        return nothingToBackUp(source);

    const QString folder =
        FileDialogs::chooseFolder(parent,
                                  backupDialogTitle(),
                                  backupDialogPrompt(),
                                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                  QStringLiteral("Select"));
    if (folder.isEmpty())
        return false;

    const QString target = QDir(folder).filePath(Paths::LibraryFileName);
    // The folder, not the file: where the file is gone, a backup there would be the library file.
    if (QFileInfo(folder).canonicalFilePath()
        == QFileInfo(QFileInfo(Paths::libraryFile()).absolutePath()).canonicalFilePath()) {
        UserMessages::show(parent,
                           QStringLiteral("Choose Another Folder"),
                           QStringLiteral("This folder holds the domain library itself. Please choose another "
                                          "location for the backup."),
                           UserMessages::Kind::Error);
        return false;
    }
    if (QFileInfo::exists(target)) {
        const QString replace = QStringLiteral("&Replace");
        const QString answer = UserMessages::ask(
            parent,
            QStringLiteral("A Backup Already Exists"),
            QStringLiteral("This folder already holds a backup of a domain library. Do you want to replace it?"),
            {replace, QStringLiteral("Cancel")},
            1,
            1);
        if (answer != replace)
            return false;
    }
    source = lookAtTheLibrary(hasUnsavedChanges, saved, saveError, libraryInMemory);
    if (source.bytes.isEmpty())
        return nothingToBackUp(source);

    // An older backup survives a failed copy: made beside it, and given its name only when whole.
    SafeFileWriter out(target, SafeFileWriter::Rights::OwnerOnly, SafeFileWriter::Existing::Replace);
    if (!out.writeAll(source.bytes)) {
        UserMessages::show(parent,
                           QStringLiteral("Backup Failed"),
                           QStringLiteral("The domain library could not be copied to “%1” (%2). Please check that "
                                          "the folder can be written to and has space left.")
                               .arg(QDir::toNativeSeparators(folder), out.cause()),
                           UserMessages::Kind::Error);
        return false;
    }
    if (!source.fromFile)
        UserMessages::show(parent,
                           backupOfTheLibraryOpenHereTitle(),
                           source.told + QStringLiteral(" It is in “%1”.").arg(QDir::toNativeSeparators(folder)),
                           UserMessages::Kind::Information);
    else if (!saved)
        UserMessages::show(
            parent,
            backupLacksChangesTitle(),
            QStringLiteral("The backup in “%1” holds the domain library as its file “%2” holds it now. "
                           "Your latest changes could not be saved first, so they are not in it.\n\n%3")
                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(Paths::libraryFile()), saveError),
            UserMessages::Kind::Warning);
    return true;
}

QString ShellCommands::manualFileName()
{
    return QStringLiteral("Quillory Manual.pdf");
}

QStringList ShellCommands::manualCandidates()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    return {exeDir.filePath(QStringLiteral("../Resources/") + manualFileName()),
            exeDir.filePath(QStringLiteral("../share/quillory/") + manualFileName())};
}

void ShellCommands::openManual(QWidget* parent)
{
    for (const QString& candidate : manualCandidates()) {
        if (QFileInfo(candidate).isFile()) {
            OpenUrl::open(QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath()));
            return;
        }
    }
    UserMessages::show(parent,
                       QStringLiteral("QVRY Manual Could Not Be Found"),
                       QStringLiteral("The Quillory Manual couldn't be found. Please redownload Quillory from the "
                                      "Fernwick website to obtain this file."),
                       UserMessages::Kind::Error);
}

void ShellCommands::provideFeedback(QWidget* mainWindow)
{
    winFeedback::instance()->showWithin(mainWindow);
}

void ShellCommands::scanDomains(winTest* scanner, QWidget* mainWindow)
{
    if (!scanner)
        throw NilObjectError(QStringLiteral("The scanner window does not exist."));
    scanner->setup();
    scanner->startScan();
    scanner->showWithin(mainWindow);
}

void ShellCommands::minimize(QWidget* window)
{
    if (window)
        window->showMinimized();
}
