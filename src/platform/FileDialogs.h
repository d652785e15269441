#pragma once

#include <QString>

class QWidget;

// The program's file choosers, behind one seam: tests queue the next chosen path instead of
// driving a native dialog. An empty result means the user cancelled.
class FileDialogs
{
public:
    static QString openFile(QWidget* parent, const QString& caption, const QString& filter = {});
    // With a default suffix the dialog adds it to a typed name that has no "." before it decides
    // whether the name is taken, so replacing a file is always asked about, by the dialog.
    static QString saveFile(QWidget* parent,
                            const QString& caption,
                            const QString& suggestedName,
                            const QString& filter = {},
                            const QString& defaultSuffix = {});
    // The name the save dialog settles on for a typed path: the suffix added (after a ".") when
    // the file name holds no "." and the path is no folder.
    static QString withDefaultSuffix(const QString& path, const QString& suffix);
    static QString chooseFolder(QWidget* parent, const QString& caption);
    // Where a chooser opens: the folder asked for when it is one, else the home folder (a fresh
    // home has no documents folder: Qt's chooser would show its parent with the missing name in
    // the name field, and no folder to select), else the root.
    static QString startFolder(const QString& wanted);
    // A folder chooser with prompt above the folders, opening in startFolder (or as startFolder()
    // says where that is no folder), its accept button reading acceptCaption.
    static QString chooseFolder(QWidget* parent,
                                const QString& caption,
                                const QString& prompt,
                                const QString& startFolder,
                                const QString& acceptCaption);

    // Qt's file choosers remember their recent folders in the settings of the "QtProject"
    // organisation, ~/.config/QtProject.conf, a file every Qt program shares and writes readable
    // by all, and one Qt opens, locks and replaces without looking at what it is: a named pipe
    // there would keep it waiting for good, a link to a device would have the device replaced.
    // Ours keep them in the preferences folder instead (HistoryFileName, owner-only), and Qt never
    // gets at that file: its settings are pointed at a private folder of this run, into which the
    // history is read before the first chooser and from which it is written back after each,
    // through the program's one reader and writer. A history that is no regular file is left as
    // it is and named in the log, and the choosers go without it until the next start.
    // openHistory runs before each chooser is made, keepHistory once it is gone (QFileDialog
    // writes its settings as it goes).
    static void openHistory();
    static void keepHistory();
    static inline const QString HistoryFileName = QStringLiteral("QtProject.conf");

    // Test seam: the next dialog returns this path at once (an empty text means cancel); a save
    // dialog's default suffix is added to it as the dialog would.
    static void queueAnswer(const QString& path);
    static void clearQueue();
    static int asked(); // how many dialogs were asked for since the last clearQueue()
    // The caption and prompt of the last dialog asked for (the prompt empty where it has none).
    static QStringList lastAsked();
};
