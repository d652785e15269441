#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QWidget;
class winTest;

// The work of the application-wide menu commands that are more than showing a window, for the
// application object and the main window's handlers to call.
class ShellCommands
{
public:
    // Reset Window Placement: the frame, the list splitter and the sidebar width it restores.
    static constexpr QRect ResetFrame{150, 150, 825, 526};
    static constexpr int ResetSplitterOffset = 170;
    static constexpr int ResetGroupSplitterOffset = 129;
    static constexpr double ResetLayoutDuration = 0.0001;
    static constexpr int ResetLayoutCurve = 0;

    // Backup Domain Library: saves first when there are unsaved changes, then copies the library
    // file (from the folder the Dropbox marker decides now) into a folder the user chooses,
    // under its own name. Cancel: nothing happens. A copy that would replace another file asks
    // first; a failed copy is reported. A save that fails leaves the copy to be made from the file
    // as last saved, and the user is told the backup lacks the latest changes. A backup holds a
    // library that can be read: where the file cannot be read as one (or is gone), the library
    // open here is written instead (libraryInMemory: as a save writes it, enciphered; empty when it
    // holds nothing of the user's), and the user is told so; with neither, nothing is written and
    // the user is told why. Returns true when a backup was written.
    static bool backupDomainLibrary(QWidget* parent,
                                    bool hasUnsavedChanges,
                                    const std::function<bool(QString* error)>& saveLibrary,
                                    const std::function<QByteArray(QString* error)>& libraryInMemory = {});
    static QString backupOfTheLibraryOpenHereTitle(); // "The Backup Holds the Library Open Here"
    static QString nothingToBackUpTitle();            // "There Is Nothing to Back Up"
    static QString backupLacksChangesTitle(); // "The Backup Lacks Your Latest Changes"
    static QString backupDialogTitle();  // "QVRY Data Backup"
    static QString backupDialogPrompt(); // "Please choose a location to create your QVRY Data Backup."

    // The manual: "Quillory Manual.pdf" in the installation's resources folder, opened with the
    // default application; when missing, a beep and "QVRY Manual Could Not Be Found".
    static void openManual(QWidget* parent);
    // Where the manual is looked for, first match wins.
    static QStringList manualCandidates();
    static QString manualFileName(); // "Quillory Manual.pdf"

    // Provide Feedback: the feedback window as a sheet of the main window, not waited for.
    static void provideFeedback(QWidget* mainWindow);

    // Scan Domains: sets the scanner window up, starts a scan and shows the window within the
    // main window until it is hidden.
    static void scanDomains(winTest* scanner, QWidget* mainWindow);

    // Minimize: the main window goes to the task bar.
    static void minimize(QWidget* window);
};
