#pragma once

#include "platform/CommandTarget.h"
#include "prefs/DropboxLink.h"
#include "prefs/PrefsPassword.h"
#include "store/KeptAside.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class Canvas;
class editFieldSelector;
class prefsToolbar;

// The preferences window: general settings, the Dropbox link, calendar sync and the access lock.
// "Play Sounds", the re-login check box and its interval take effect at once; everything else is
// taken over by an accepted close request, which saves the library. Closing then re-arms the idle
// lock and moves the library into or out of Dropbox. An end of the program (a quit, a signal, the
// session's end) takes the settings over into the library in memory and nothing more: it reads,
// saves, moves and shows nothing, and the end's own save keeps what changed here.
class winPrefs : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    // What the window needs of the main window, which registers itself as the host while it exists.
    // Without a host the window still opens, but its close saves and moves nothing.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual QWidget* dialogParent() const = 0;
        // The settings are out of reach: locked, or the person at the lock screen chose Quit.
        virtual bool isLocked() const = 0;
        virtual bool useDropbox() const = 0;
        virtual void setUseDropbox(bool on) = 0;
        virtual bool writePrefs(QString* error) = 0; // false, with *error filled, when not written
        // The Dropbox link's (DropboxLink::Hooks): before the save that the library from the other
        // place replaces next, what is being typed in place goes into its record; the read of that
        // library keeps what was not saved in a side file first, as every replacement of the library
        // does; a failed unlink reads the linked library back over the one it read here.
        virtual void endOpenEdits() = 0;
        virtual void readPrefs() = 0;
        virtual void readLinkedBack() = 0;
        // The unlink is about to save the library in the preferences folder (LibraryStore::takeLocalFile,
        // and the read of the library there that it may call for: *replaced once read).
        virtual bool takeLocalFile(KeptAside* kept, QString* error, bool* replaced) = 0;
        // How many times a library took the place of the one in memory (DropboxLink::Hooks).
        virtual quint64 libraryReplacements() const = 0;
        // Reads the library first when another computer changed it since this program last read
        // or wrote it; the settings are taken over after, onto what it holds.
        virtual void readChangedLibrary() = 0;
        virtual void applyIdleLock() = 0; // arms or stops the idle lock from the settings
        // A setting the library file holds got a new value: the library has a change to save.
        virtual void markChanged() = 0;
    };
    // The main window registers itself; it unregisters (null) before it goes.
    static void setHost(Host* host);
    static Host* host();

    struct Page
    {
        const char* itemName;
        int width;
        int height;
    };
    // clang-format off
    static constexpr Page Pages[] = {
        {"prefsGeneral",  393, 180},
        {"prefsiCal",     393, 125},
        {"prefsiPhone",   395, 130},
        {"prefsSecurity", 393, 270},
    };
    // clang-format on

    // The open window, or a new one that loads the settings.
    static winPrefs* instance();
    // The open window without making one.
    static winPrefs* current();
    // The Preferences command: shows the window in front, unless the library is locked.
    static void showWindow();
    ~winPrefs() override;

    // The sound folder listed in the alarm sounds.
    static QString soundFolder();
    // Tests: list this folder instead (the empty text goes back to the system's).
    static void useSoundFolderForTests(const QString& folder);
    // Calendar titles never offered for the sync (compared ignoring letter case).
    static const QStringList& excludedCalendarTitles();

    // What the Dropbox link asks of the host as the window closes on a changed "Link to Dropbox",
    // each asked afresh at its step; its questions are asked in parent.
    static DropboxLink::Hooks dropboxHooks(const QPointer<QWidget>& parent);

    static QString passwordProblemTitle();   // "Password Problem"
    static QString passwordMismatchText();   // the fields do not match
    static QString passwordCurrentText();    // the current password is needed and was not right
    static QString passwordEmptyText();      // the lock needs a password
    static QString timeoutProblemTitle();
    static QString timeoutProblemText();

    // The page shown (0 to 3) and the content size, which follows it.
    int currentPage() const;
    QSize contentSize() const;

    // Controls, named as on screen.
    prefsToolbar* prefsToolbar1() const { return m_prefsToolbar1; }
    QStackedWidget* PagePanel1() const { return m_PagePanel1; }
    QCheckBox* btnAutoUpdate() const { return m_btnAutoUpdate; }
    QCheckBox* btnSynciCal() const { return m_btnSynciCal; }
    QGroupBox* grpRequireAuth() const { return m_grpRequireAuth; }
    Canvas* cnvLock() const { return m_cnvLock; }
    QComboBox* popRequireLogin() const { return m_popRequireLogin; }
    QCheckBox* btnRequireLogin() const { return m_btnRequireLogin; }
    QCheckBox* btnRestrict() const { return m_btnRestrict; }
    QLineEdit* fldPasswordCurrent() const { return m_fldPasswordCurrent; }
    QLineEdit* fldPassword() const { return m_fldPassword; }
    QLineEdit* fldPasswordConfirm() const { return m_fldPasswordConfirm; }
    QCheckBox* btnAutoGet() const { return m_btnAutoGet; }
    QLineEdit* fldTimeOutWait() const { return m_fldTimeOutWait; }
    QCheckBox* btnDropbox() const { return m_btnDropbox; }
    QCheckBox* btnStatusItem() const { return m_btnStatusItem; }
    QComboBox* popCalendar() const { return m_popCalendar; }
    editFieldSelector* fldEmail() const { return m_fldEmail; }
    QComboBox* popAudioFile() const { return m_popAudioFile; }
    editFieldSelector* fldDays() const { return m_fldDays; }
    QComboBox* popAlarmType() const { return m_popAlarmType; }

    bool readyToFire = false;
    QStringList audioFiles; // the sound files, one per row of popAudioFile

public Q_SLOTS:
    void prefsToolbar1_Action(QAction* item);
    void btnSynciCal_Action();
    void popRequireLogin_Change();
    void btnRequireLogin_Action();
    void btnRestrict_Action();
    void btnStatusItem_Action();
    void popAudioFile_Change();
    void popAlarmType_Change();

public:
    // True refuses the close (the window stays open, and so does the program when quitting).
    bool Event_CancelClose(bool appQuitting);
    // A quit's close request: false when the window stays open, its refusal in front. A refusal
    // already on the screen refuses the quit too. Accepted, it takes the settings over as an end
    // does (see takeOverAtTheEnd), and leaves the library to the quit's save.
    bool closeForQuit();
    // The program ends without the close, and nobody is asked (a signal, the session's end): the
    // settings changed here go into the library in memory, marked changed, for the end's save;
    // those whose fields cannot be taken as they are (passwords that differ, a time-out that is
    // none), and the Dropbox link, stay as they were, and the log names them (never a value).
    // Nothing is read, saved or shown here.
    void takeOverAtTheEnd();
    // The title of the refusal up now ("Scanner Timeout Problem"); empty while none is.
    QString refusalShown() const { return m_refusing; }
    void Event_Close();
    void Event_EnableMenuItems() override;
    bool _fileClose_Action();
    bool _windowMinimize_Action();
    // A read put another library's settings in effect while the window is open. Every control
    // left alone shows what was read; one the user changed keeps the user's value, in effect at
    // once for those that take effect at once, and taken over by the close for the others.
    void libraryRead();
    // The program ends without the close: the settings changed here that only the close takes
    // over, by their names (never a value), in the order of the pages.
    QStringList changesNotTaken() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    winPrefs();
    // Gives a setting that takes effect at once its new value, and marks the library changed.
    template <class T> void keepSetting(T& setting, const T& value);
    void createControls();
    void btnDropbox_Open();
    void btnStatusItem_Open();
    void popCalendar_Open();
    void popAudioFile_Open();
    // The row of popCalendar a calendar setting chooses (0, "Select a Calendar", for none offered).
    int calendarRow(const QString& setting) const;
    void Event_Open();
    // The time-out as the field shows it, rounded to 15 digits.
    static QString timeoutShown(double seconds);
    // The row of the password in use, shown only while one is set.
    void showPasswordRows();
    // After a read: the settings the close takes over, as libraryRead says of the others.
    void showSettingsRead();
    void showPage(const QString& itemName);
    // The keys that move between the pages and close the window.
    void addKeys();
    // Shows the page of the toolbar button step buttons on (wrapping round), as its click does.
    void stepPage(int step);
    void refuseClose(const QString& itemName, const QString& title, const QString& text, QLineEdit* field);

    // What the close finds in the fields that may refuse it.
    struct Checked
    {
        PrefsPassword::Check lock;
        bool timeoutTyped = false;     // the time-out field differs from what it showed at the open
        std::optional<double> timeout; // what it holds, when that is a time-out
    };
    Checked checkFields() const;
    // Takes the settings over into the library in memory: settingsToTake(), except a lock or a
    // time-out that checked found wrong, which keep the library's. True when a stored value changed.
    bool takeOver(const Checked& checked);
    // The changes an end leaves behind, by name: the Dropbox link, and fields that checked found wrong.
    QStringList notTakenAtTheEnd(const Checked& checked) const;
    static void logNotTaken(const char* when, const QStringList& names);

    // The settings the close takes over, as the window shows them or as the library holds them.
    // (The time-out is the field's text: see m_timeOutAtOpen.)
    struct Settings
    {
        bool iCalSync;
        QString calendar;
        bool autoGet;
        QString alarmType;
        QString alarmDays;
        QString alarmSound;
        QString alarmEmail;
        bool restrict;
        bool autoUpdate;
        bool operator==(const Settings&) const = default;
    };
    Settings shownSettings() const;
    static Settings heldSettings();
    // What the close stores: the window's value of each setting whose control the user changed;
    // every other setting keeps what the library holds now (a re-read meanwhile may have changed
    // it), whatever the control shows for it: a calendar or sound not found here, another letter
    // case, "Select a Calendar" for none it can show (until the user chooses that row).
    Settings settingsToTake() const;

    prefsToolbar* m_prefsToolbar1;
    QStackedWidget* m_PagePanel1;
    QCheckBox* m_btnAutoUpdate;
    QCheckBox* m_btnSynciCal;
    QGroupBox* m_grpRequireAuth;
    Canvas* m_cnvLock;
    QComboBox* m_popRequireLogin;
    QCheckBox* m_btnRequireLogin;
    QCheckBox* m_btnRestrict;
    QLabel* m_lblPasswordCurrent;
    QLineEdit* m_fldPasswordCurrent;
    QLineEdit* m_fldPassword;
    QLineEdit* m_fldPasswordConfirm;
    QCheckBox* m_btnAutoGet;
    QLineEdit* m_fldTimeOutWait;
    QCheckBox* m_btnDropbox;
    QCheckBox* m_btnStatusItem;
    QComboBox* m_popCalendar;
    editFieldSelector* m_fldEmail;
    QComboBox* m_popAudioFile;
    editFieldSelector* m_fldDays;
    QComboBox* m_popAlarmType;
    bool m_accepted = false;   // the close request took the settings over
    bool m_discarded = false;  // closed while the library was locked: nothing is taken over
    bool m_closed = false;
    bool m_closingForTheEnd = false; // closeForQuit's close is running
    QString m_refusing; // the title of the box saying why the close was refused, while it is up
    bool m_calendarCleared = false; // the user chose "Select a Calendar" last
    bool m_dropboxAtOpen = false; // "Link to Dropbox" as the window opened with it
    QString m_intervalAtOpen; // the re-login interval as the library held it
    // The settings that take effect at once as the window showed them at the open (or after a read).
    bool m_playSoundsAtOpen = false;
    bool m_requireLoginAtOpen = false;
    int m_intervalRowAtOpen = 0;
    Settings m_shownAtOpen{};
    QString m_timeOutAtOpen; // the time-out as the field showed it, rounded to 15 digits
};
