#include "mainwindow/ShellCommands.h"

#include "platform/AppError.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UserMessages.h"
#include "scanner/winTest.h"
#include "services/winFeedback.h"
#include "store/LibraryFile.h"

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

bool ShellCommands::backupDomainLibrary(QWidget* parent,
                                        bool hasUnsavedChanges,
                                        const std::function<bool(QString* error)>& saveLibrary)
{
    // The save's own message may have been shown already by the autosave, and is then not shown
    // again: the backup says itself what a failed save means for it.
    QString saveError;
    const bool saved = !hasUnsavedChanges || !saveLibrary || saveLibrary(&saveError);

    const QString source = Paths::libraryFile();
    if (!QFileInfo::exists(source)) {
        if (!saved)
            UserMessages::show(parent,
                               QStringLiteral("Backup Failed"),
                               QStringLiteral("The domain library could not be saved, so there is no file to back "
                                              "up.\n\n%1")
                                   .arg(saveError),
                               UserMessages::Kind::Error);
        return false;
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
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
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

    // An older backup survives a failed copy.
    QString why;
    if (!PrivateFiles::copyOver(source, target, LibraryFile::MaxFileSize, &why)) {
        UserMessages::show(parent,
                           QStringLiteral("Backup Failed"),
                           QStringLiteral("The domain library could not be copied to \"%1\" (%2). Please check that "
                                          "the folder can be written to and has space left.")
                               .arg(QDir::toNativeSeparators(folder), why),
                           UserMessages::Kind::Error);
        return false;
    }
    if (!saved)
        UserMessages::show(parent,
                           backupLacksChangesTitle(),
                           QStringLiteral("The backup in \"%1\" holds the domain library as it was last saved. "
                                          "Your latest changes could not be saved first, so they are not in it.\n\n%2")
                               .arg(QDir::toNativeSeparators(folder), saveError),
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
