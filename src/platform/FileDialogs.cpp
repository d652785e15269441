#include "platform/FileDialogs.h"

#include "platform/FileReader.h"
#include "platform/FolderDialog.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {
QStringList s_answers;
int s_asked = 0;
QStringList s_lastAsked;

// A few recent folders and the chooser's state: a larger file is none of theirs.
constexpr qint64 kHistoryLimit = 1 << 20;

// The choosers' history in this run.
struct History
{
    QString kept;                           // the file in the preferences folder
    bool keeping = false;                   // whether it is written back there
    QByteArray written;                     // what that file holds, as read or last written
    std::unique_ptr<QTemporaryDir> scratch; // where Qt reads and writes it
};

History& history()
{
    static History run;
    return run;
}

QString scratchFile(const History& h)
{
    return QDir(h.scratch->path()).filePath(FileDialogs::HistoryFileName);
}

// Around each of Qt's choosers: the history lent to Qt before it is made, kept once it is gone.
class HistoryLent
{
public:
    HistoryLent() { FileDialogs::openHistory(); }
    ~HistoryLent() { FileDialogs::keepHistory(); }
    HistoryLent(const HistoryLent&) = delete;
    HistoryLent& operator=(const HistoryLent&) = delete;
};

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
    const HistoryLent lent;
    return QFileDialog::getOpenFileName(parent, caption, startFolder(QDir::homePath()), filter);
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
    const HistoryLent lent; // gone after the dialog
    // A name alone goes into the home folder; a whole path's folder may be missing (a fresh home
    // has no downloads folder).
    const QFileInfo suggested(QDir::home().filePath(suggestedName));
    const QString folder = startFolder(suggested.path());
    if (defaultSuffix.isEmpty())
        return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(suggested.fileName()), filter);
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // A desktop's own dialog may ask about replacing before the suffix is added (and so never
    // for "name" where "name.csv" exists); Qt's dialog adds it first, then asks.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(suggested.fileName());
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
    const HistoryLent lent;
    return QFileDialog::getExistingDirectory(parent, caption, startFolder(QDir::homePath()));
}

QString FileDialogs::startFolder(const QString& wanted)
{
    for (const QString& folder : {wanted, QDir::homePath()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::rootPath();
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

void FileDialogs::openHistory()
{
    History& h = history();
    const QString kept = QDir(Paths::prefsDir()).filePath(HistoryFileName);
    if (h.kept != kept) {
        // Read once for each preferences folder (a test's HOME moves it), into a new private
        // folder, so that what Qt has cached of the last one is never taken for it.
        h = History();
        h.kept = kept;
        h.scratch = std::make_unique<QTemporaryDir>();
        QString why;
        switch (FileReader::read(kept, kHistoryLimit, &h.written, &why)) {
        case FileReader::Result::Read:
            h.keeping = h.scratch->isValid() && SafeFileWriter::writeFile(scratchFile(h), h.written, &why);
            if (h.scratch->isValid() && !h.keeping)
                qWarning("The file choosers go without their history: %s", qPrintable(why));
            break;
        case FileReader::Result::Missing:
            h.keeping = h.scratch->isValid();
            break;
        case FileReader::Result::NotRead:
            qWarning("The file choosers' history “%s” could not be read: %s. It is left as it is, and the choosers "
                     "go without it until Quillory starts again.",
                     qPrintable(QDir::toNativeSeparators(kept)), qPrintable(why));
            break;
        }
        if (!h.scratch->isValid())
            qWarning("The file choosers keep no history: no private folder could be made for it (%s).",
                     qPrintable(h.scratch->errorString()));
    }
    // Below a device when there is no private folder, where nothing can be made: Qt then
    // neither reads nor writes any history.
    QSettings::setPath(QSettings::NativeFormat,
                       QSettings::UserScope,
                       h.scratch->isValid() ? h.scratch->path() : QStringLiteral("/dev/null/Quillory"));
}

void FileDialogs::keepHistory()
{
    History& h = history();
    QByteArray bytes;
    if (!h.keeping || FileReader::read(scratchFile(h), kHistoryLimit, &bytes) != FileReader::Result::Read
        || bytes == h.written)
        return;
    QString error =
        QStringLiteral("The folder “%1” could not be made.").arg(QDir::toNativeSeparators(Paths::prefsDir()));
    // Owner-only, and never in place of anything but a file.
    if (!Paths::ensurePrefsDir() || !SafeFileWriter::writeFile(h.kept, bytes, &error)) {
        qWarning("The file choosers' history was not kept: %s", qPrintable(error));
        return;
    }
    h.written = bytes;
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
