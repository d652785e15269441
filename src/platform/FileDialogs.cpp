#include "platform/FileDialogs.h"

#include "platform/FolderDialog.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {
QStringList s_answers;
int s_asked = 0;
QStringList s_lastAsked;

bool takeQueued(QString* path, const QString& caption, const QString& prompt = {})
{
    ++s_asked;
    s_lastAsked = {caption, prompt};
    if (s_answers.isEmpty())
        return UserMessages::testMode(); // never block a test on a real dialog
    *path = s_answers.takeFirst();
    return true;
}
} // namespace

QString FileDialogs::openFile(QWidget* parent, const QString& caption, const QString& filter)
{
    QString path;
    if (takeQueued(&path, caption))
        return path;
    keepHistoryPrivate();
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter);
}

QString FileDialogs::saveFile(QWidget* parent,
                              const QString& caption,
                              const QString& suggestedName,
                              const QString& filter,
                              const QString& defaultSuffix)
{
    QString path;
    if (takeQueued(&path, caption))
        return path.isEmpty() ? path : withDefaultSuffix(path, defaultSuffix);
    keepHistoryPrivate();
    if (defaultSuffix.isEmpty())
        return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggestedName), filter);
    QFileDialog dialog(parent, caption, QDir::homePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // A desktop's own dialog may ask about replacing before the suffix is added (and so never
    // for "name" where "name.csv" exists); Qt's dialog adds it first, then asks.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString FileDialogs::withDefaultSuffix(const QString& path, const QString& suffix)
{
    if (suffix.isEmpty() || path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (info.isDir() || info.fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString FileDialogs::chooseFolder(QWidget* parent, const QString& caption)
{
    QString path;
    if (takeQueued(&path, caption))
        return path;
    keepHistoryPrivate();
    return QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
}

QString FileDialogs::chooseFolder(QWidget* parent,
                                  const QString& caption,
                                  const QString& prompt,
                                  const QString& startFolder,
                                  const QString& acceptCaption)
{
    QString path;
    if (takeQueued(&path, caption, prompt))
        return path;
    FolderDialog dialog(parent, caption, prompt, startFolder, acceptCaption);
    dialog.exec();
    return dialog.chosenFolder();
}

void FileDialogs::keepHistoryPrivate()
{
    const QString folder = Paths::prefsDir();
    // Made here, owner-only: QSettings would make a missing folder, and a new file, readable by
    // all. It replaces a file that is there keeping the file's mode.
    if (Paths::ensurePrefsDir()) {
        QFile history(QDir(folder).filePath(HistoryFileName));
        if (!history.exists())
            (void)history.open(QIODevice::WriteOnly | QIODevice::NewOnly, PrivateFiles::FileMode);
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

void FileDialogs::queueAnswer(const QString& path)
{
    s_answers.append(path);
}

void FileDialogs::clearQueue()
{
    s_answers.clear();
    s_asked = 0;
    s_lastAsked.clear();
}

int FileDialogs::asked()
{
    return s_asked;
}

QStringList FileDialogs::lastAsked()
{
    return s_lastAsked;
}
