#include "platform/FileDialogs.h"

#include "platform/FolderDialog.h"
#include "platform/UserMessages.h"

#include <QDir>
#include <QFileDialog>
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
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter);
}

QString FileDialogs::saveFile(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter)
{
    QString path;
    if (takeQueued(&path, caption))
        return path;
    return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggestedName), filter);
}

QString FileDialogs::chooseFolder(QWidget* parent, const QString& caption)
{
    QString path;
    if (takeQueued(&path, caption))
        return path;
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
