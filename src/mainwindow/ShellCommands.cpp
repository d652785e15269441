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
    const QString source = Paths::libraryFile();
    const QString sourceShown = QDir::toNativeSeparators(source);
    QString unreadable;
    QByteArray bytes;
    const bool fileThere = QFileInfo::exists(source);
    const bool fromFile = fileThere && LibraryStore::fileHoldsALibrary(source, &bytes, &unreadable);
    QString told; // what the user is told once the backup is written
    if (!fromFile) {
        QString memoryError;
        bytes = libraryInMemory ? libraryInMemory(&memoryError) : QByteArray();
        const QString why =
            fileThere ? QStringLiteral("The library file “%1” could not be read: %2.").arg(sourceShown, unreadable)
                      : QStringLiteral("There is no library file “%1”.").arg(sourceShown);
        if (bytes.isEmpty()) {
            QString text = why + QLatin1Char(' ') +
                           (memoryError.isEmpty()
                                ? QStringLiteral("No library was opened or changed here either, so nothing was backed "
                                                 "up.")
                                : QStringLiteral("The library open here could not be written out either, so nothing "
                                                 "was backed up: %1")
                                      .arg(memoryError));
            if (!saved)
                text += QStringLiteral("\n\n") + saveError;
            UserMessages::show(parent,
                               fileThere || !saved ? QStringLiteral("Backup Failed") : nothingToBackUpTitle(),
                               text,
                               fileThere || !saved ? UserMessages::Kind::Error : UserMessages::Kind::Information);
            return false;
        }
        told =
            why + (hasUnsavedChanges ? QStringLiteral(" So the backup holds the library as it is open here, with the "
                                                      "changes not saved.")
                                     : QStringLiteral(" So the backup holds the library as it is open here."));
    }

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
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(QFileInfo(source).absolutePath()).canonicalFilePath()) {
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

    // An older backup survives a failed copy: made beside it, and given its name only when whole.
    SafeFileWriter out(target, SafeFileWriter::Rights::OwnerOnly, SafeFileWriter::Existing::Replace);
    if (!out.writeAll(bytes)) {
        UserMessages::show(parent,
                           QStringLiteral("Backup Failed"),
                           QStringLiteral("The domain library could not be copied to “%1” (%2). Please check that "
                                          "the folder can be written to and has space left.")
                               .arg(QDir::toNativeSeparators(folder), out.cause()),
                           UserMessages::Kind::Error);
        return false;
    }
    if (!fromFile)
        UserMessages::show(parent,
                           backupOfTheLibraryOpenHereTitle(),
                           told + QStringLiteral(" It is in “%1”.").arg(QDir::toNativeSeparators(folder)),
                           UserMessages::Kind::Information);
    else if (!saved)
        UserMessages::show(
            parent,
            backupLacksChangesTitle(),
            QStringLiteral("The backup in “%1” holds the domain library as its file “%2” holds it now. "
                           "Your latest changes could not be saved first, so they are not in it.\n\n%3")
                .arg(QDir::toNativeSeparators(folder), sourceShown, saveError),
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
