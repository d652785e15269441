#include "platform/FileDialogs.h"

#include "platform/UserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace {
QStringList s_answers;
int s_asked = 0;

bool takeQueued(QString* path)
{
    ++s_asked;
    if (s_answers.isEmpty())
        return UserMessages::testMode(); // never block a test on a real dialog
    *path = s_answers.takeFirst();
    return true;
}
} // namespace

QString FileDialogs::openFile(QWidget* parent, const QString& caption, const QString& filter)
{
    QString path;
    if (takeQueued(&path))
        return path;
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter);
}

QString FileDialogs::saveFile(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter)
{
    QString path;
    if (takeQueued(&path))
        return path;
    return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggestedName), filter);
}

QString FileDialogs::chooseFolder(QWidget* parent, const QString& caption)
{
    QString path;
    if (takeQueued(&path))
        return path;
    return QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
}

QString FileDialogs::chooseFolder(QWidget* parent,
                                  const QString& caption,
                                  const QString& startFolder,
                                  const QString& acceptCaption)
{
    QString path;
    if (takeQueued(&path))
        return path;
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, acceptCaption);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void FileDialogs::queueAnswer(const QString& path)
{
    s_answers.append(path);
}

void FileDialogs::clearQueue()
{
    s_answers.clear();
    s_asked = 0;
}

int FileDialogs::asked()
{
    return s_asked;
}
