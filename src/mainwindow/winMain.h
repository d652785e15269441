#pragma once

#include "platform/CommandTarget.h"
#include "store/DomainLibrary.h"
#include "whois/WhoisLookup.h"
#include "whois/WhoisRecordWriter.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AutoButton;
class Canvas;
class ClickLabel;
class dclistbox;
class DetailFtpTest;
class DetailPane;
class DetailShortcutMenus;
class DetailGrids;
class DomainListController;
class GroupsSidebarController;
class NoticeArea;
class editFieldSelector;
class FtpClient;
class ListBox;
class MainToolbar;
class ModeTimer;
class ProgressWheel;
class QCheckBox;
class QColor;
class QGroupBox;
class QLabel;
class QMimeData;
class QPainter;
class QTabWidget;
class QTextEdit;
class SearchField;
class SearchScopeMenu;
class ShellCommand;
class Splitter;
class WindowToolbar;
class winMainRun;
class WhoisUpdateQueue;
struct ListBoxGraphics;

// The main window: the groups sidebar, the domain list, the detail pane of the selected domain and
// the toolbar, and the home of what the rest of the program shares: the library in memory, the
// list state, the unsaved-changes flags and the last WHOIS answer. There is one for the whole run.
//
// The window is a hub. It owns the controls (each reached through the accessor of its name) and
// their event handlers (control_Event); each handler hands its work to the part of the program
// that does it. Geometry is the form's, in pixels of the content area under the toolbar.
class winMain : public QMainWindow, public CommandTarget
{
    Q_OBJECT

private:
    // First of the members, so the names below that refer into it bind to a built library.
    DomainLibrary m_library;

public:
    // The content area's size as designed, and the smallest the user can make it.
    static constexpr int DesignWidth = 825;
    static constexpr int DesignHeight = 536;
    static constexpr int MinimumWidth = 679;
    static constexpr int MinimumHeight = 492;

    // The one main window, created, shown and opened (Event_Open) on the first call. A window
    // hidden by a close request is still the one returned.
    static winMain* instance();
    // The current one without creating it (null before the first instance()).
    static winMain* existing();

    // Builds the window with all its controls, at the design size and centred; the first one
    // made becomes the instance. Opening (Event_Open) is left to the caller.
    explicit winMain(QWidget* parent = nullptr);
    ~winMain() override;

    // ---- The library and the groups (records, IDs, groups, sortBy, selectedGroup) ----
    DomainLibrary& library() { return m_library; }
    const DomainLibrary& library() const { return m_library; }

    // The library's own sidebar state, under the window's names.
    bool& showGroupSidebar = m_library.showGroupSidebar;
    int& groupSplitterOffset = m_library.groupSplitterOffset; // width of the groups sidebar
    int mGroupRow = 0;                                        // sidebar row under a drag of domain rows

    // ---- Domain list state ----
    bool listFocus = false;
    bool showingMenu = false;
    bool showingGroupsPopup = false;
    int inactiveDomains = 0;

    // ---- Edit guards and unsaved-changes flags ----
    bool dontSaveData = false;
    bool userChanged = false; // false while the program itself fills controls
    // The library's own flags, under the window's names (the store reads and clears them).
    bool& changed = m_library.changed;
    bool& changedLocal = m_library.changedLocal; // the frame or a splitter moved since the window file was written
    bool& useDropbox = m_library.useDropbox;     // the library lives in the Dropbox folder (the store decides)

    // ---- WHOIS ----
    bool showingWHOIS = false;
    QString whoIsTitle;
    QString whoIsText;
    bool runningAutoUpate = false;
    QStringList domainsToUpdate;

    // ---- Up-time scanner ----
    bool showActiveClickGuide = false;
    bool showClickGuide = false;
    QPointer<QWidget> w; // the scanner window, made hidden at open and kept for the run
    QString nextScan;
    QStringList scannerLog;

    // ---- Passwords and clipboard ----
    bool showPasswords = false;

    // ---- Pressed looks ----
    bool clickingCal = false;
    bool clickingEmail = false;

    // ---- Controls, in creation order (also their drawing order, back to front) ----
    ListBox* boxDomains() const { return m_boxDomains; }
    ClickLabel* fldInactiveDomains() const { return m_fldInactiveDomains; }
    QGroupBox* groupFTP() const { return m_groupFTP; }
    QLabel* lblServer() const { return m_lblServer; }
    editFieldSelector* fldServer() const { return m_fldServer; }
    ProgressWheel* ProgressWheel1() const { return m_ProgressWheel1; }
    QLabel* lblUsername() const { return m_lblUsername; }
    editFieldSelector* fldUsername() const { return m_fldUsername; }
    QLabel* lblPassword() const { return m_lblPassword; }
    editFieldSelector* fldPassword() const { return m_fldPassword; }
    Canvas* btnFTPAction() const { return m_btnFTPAction; }
    QGroupBox* groupDomain() const { return m_groupDomain; }
    QLabel* lblRegistrar() const { return m_lblRegistrar; }
    editFieldSelector* fldRegistrar() const { return m_fldRegistrar; }
    ProgressWheel* spnGettingWhoIs() const { return m_spnGettingWhoIs; }
    QLabel* lblExpires() const { return m_lblExpires; }
    editFieldSelector* fldExpires() const { return m_fldExpires; }
    QLabel* fldDateProblem() const { return m_fldDateProblem; }
    QLabel* fldGettingWhoIs() const { return m_fldGettingWhoIs; }
    AutoButton* btnCalendar() const { return m_btnCalendar; }
    QGroupBox* groupEmail() const { return m_groupEmail; }
    dclistbox* boxEmails() const { return m_boxEmails; }
    Canvas* emailActionBar() const { return m_emailActionBar; }
    AutoButton* btnEmailThis() const { return m_btnEmailThis; }
    ClickLabel* btnDeleteGroup() const { return m_btnDeleteGroup; }
    ClickLabel* btnAddGroup() const { return m_btnAddGroup; }
    ModeTimer* tmrWrite() const { return m_tmrWrite; }
    ShellCommand* whoIsShell() const { return m_whoIsShell; }
    ModeTimer* tmrShowPopup() const { return m_tmrShowPopup; }
    ModeTimer* tmrSetEmailString() const { return m_tmrSetEmailString; }
    ModeTimer* tmrWhoIsTimeout() const { return m_tmrWhoIsTimeout; }
    Splitter* Splitter1() const { return m_Splitter1; }
    Canvas* cnvLock() const { return m_cnvLock; }
    Splitter* Splitter2() const { return m_Splitter2; }
    ModeTimer* tmrSetLoginsString() const { return m_tmrSetLoginsString; }
    ModeTimer* tmrSetSubDomainsString() const { return m_tmrSetSubDomainsString; }
    ModeTimer* tmrSetDNSString() const { return m_tmrSetDNSString; }
    ModeTimer* tmrSetDBString() const { return m_tmrSetDBString; }
    ModeTimer* tmrShowLoginPopup() const { return m_tmrShowLoginPopup; }
    SearchField* fldSearch() const { return m_fldSearch; }
    SearchScopeMenu* popSearch() const { return m_popSearch; }
    QTabWidget* tabPanel1() const { return m_tabPanel1; }
    QTextEdit* fldNotes() const { return m_fldNotes; }
    dclistbox* boxDNS() const { return m_boxDNS; }
    dclistbox* boxLogins() const { return m_boxLogins; }
    dclistbox* boxSubDomains() const { return m_boxSubDomains; }
    dclistbox* boxOwner() const { return m_boxOwner; }
    dclistbox* boxDB() const { return m_boxDB; }
    Canvas* loginsActionBar() const { return m_loginsActionBar; }
    ClickLabel* btnDeleteLogin() const { return m_btnDeleteLogin; }
    ClickLabel* btnAddLogin() const { return m_btnAddLogin; }
    Canvas* subdomainsActionBar() const { return m_subdomainsActionBar; }
    ClickLabel* btnDeleteGroup11() const { return m_btnDeleteGroup11; }
    ClickLabel* btnAddGroup11() const { return m_btnAddGroup11; }
    Canvas* DNSActionBar() const { return m_DNSActionBar; }
    ClickLabel* btnDeleteDNS() const { return m_btnDeleteDNS; }
    ClickLabel* btnAddDNS() const { return m_btnAddDNS; }
    Canvas* DBActionBar() const { return m_DBActionBar; }
    ClickLabel* btnDeleteDB() const { return m_btnDeleteDB; }
    ClickLabel* btnAddDB() const { return m_btnAddDB; }
    Canvas* bar() const { return m_bar; }
    Canvas* btnAction() const { return m_btnAction; }
    ClickLabel* btnAddDomain() const { return m_btnAddDomain; }
    ClickLabel* btnDeleteDomain() const { return m_btnDeleteDomain; }
    QLabel* fldDomainCount() const { return m_fldDomainCount; }
    Canvas* cnvFTPCheck() const { return m_cnvFTPCheck; }
    Canvas* cnvDomainsHeader() const { return m_cnvDomainsHeader; }
    Canvas* cnvGroupsPopup() const { return m_cnvGroupsPopup; }
    ClickLabel* fldGroup() const { return m_fldGroup; }
    ProgressWheel* spnAutoUpdate() const { return m_spnAutoUpdate; }
    ListBox* boxGroups() const { return m_boxGroups; }
    Canvas* cnvGroupHeader() const { return m_cnvGroupHeader; }
    QLabel* lblGroups() const { return m_lblGroups; }
    Canvas* groupBar() const { return m_groupBar; }
    ClickLabel* btnDeleteGroup13() const { return m_btnDeleteGroup13; }
    ClickLabel* btnAddGroup13() const { return m_btnAddGroup13; }
    Splitter* mySplitter() const { return m_mySplitter; }
    FtpClient* FTPTester() const { return m_FTPTester; }
    Canvas* cnvAutoscanButton() const { return m_cnvAutoscanButton; }
    QCheckBox* btnAutoUpdateDomainInfo() const { return m_btnAutoUpdateDomainInfo; }
    ModeTimer* tmrSetup() const { return m_tmrSetup; }
    ShellCommand* whoIsShellAutoUpdate() const { return m_whoIsShellAutoUpdate; }
    ModeTimer* tmrWhoIsTimeoutAuto() const { return m_tmrWhoIsTimeoutAuto; }

    // The domain list's and the groups sidebar's own logic, made with the window's lists on first
    // use (at the latest when the lists open) and parented to the window.
    DomainListController* domainList();
    GroupsSidebarController* groupsSidebar();
    // The detail pane of the selected domain and its FTP settings test.
    DetailPane* detailPane() const { return m_detailPane; }
    DetailFtpTest* ftpTest() const { return m_ftpTest; }
    DetailShortcutMenus* shortcutMenus() const { return m_shortcutMenus; }
    // The six grids of the detail pane: loading, write-back, password display.
    DetailGrids* detailGrids() const { return m_detailGrids; }

    // The content area that the form's coordinates refer to.
    QWidget* contentArea() const { return m_content; }
    // What came on its own, listed in a strip under the content area.
    NoticeArea* noticeArea() const { return m_notices; }
    // The toolbar and its owner (the toolbar is null before the first buildToolbar).
    MainToolbar* mainToolbar() const { return m_toolbar; }
    WindowToolbar* t() const;

    // ---- Window events ----
    void Event_Moved();
    void Event_Resized();
    void Event_Resizing();
    void Event_MouseMove(int x, int y);
    void Event_Activate();
    // Places fldInactiveDomains under the last row of the list (runs after repaints, never inside one).
    void Event_Paint();
    void Event_MouseUp(int x, int y);
    void Event_MouseExit();
    void Event_Open();
    // The steps of the open that follow the library read: frame, splitters, screen rules, the
    // update check. Run by Event_Open, or after the first unlock when the start-up login's Quit
    // was called off.
    void finishOpen();
    // The steps of finishOpen: the stored frame and splitter widths, fitted to the screen; then the
    // rules that keep the window on the main screen, each on what the one before it left.
    void applyStoredFrame();
    void keepOnMainScreen();
    // True keeps the window open. appQuitting: the close request comes from quitting.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_EnableMenuItems() override;
    float isRetina() const;

    // The window's frame as the window file keeps it: the content area's place on the screen
    // and its size. setContentFrame sizes the window so that the content area gets rect.
    QRect contentFrame() const;
    void setContentFrame(const QRect& rect);
    // The smallest content width the user may give the window.
    void setMinimumContentWidth(int width);

    // ---- Layout ----
    // Slides the groups sidebar in or out as showGroupSidebar says, over duration seconds along
    // the easing curve (0 linear, 26 ease-out back), and sets the splitter limits and the
    // smallest window width for the new layout.
    void animateSidebar(double duration, int curve);
    // Builds the toolbar on the first call; every call sets whether the two domain items are enabled.
    void buildToolbar(bool whoIsEnabled, bool launchEnabled);
    void ToolbarAction(const QString& itemIdentifier);
    // "WhoIs Results": the last lookup's answer in a popover under the button, one at a time.
    void showWhoIsResults();
    QString generateDomainID() { return m_library.generateDomainID(); }
    void AddMenuHandlers();

    // Ends an open in-place edit of the domain list or the groups sidebar as a click elsewhere
    // does, so that the name typed is in its own record, marked changed, before a command, a
    // save, the lock or the end of the program acts. programEnding: the program ends or the
    // window locks; the rename then starts no WHOIS lookup and asks nothing, and the grids' open
    // cells and waiting reorders are finished too.
    void endOpenEdits(bool programEnding = false);
    // A name or a grid cell is being typed in place (what endOpenEdits would end).
    bool hasOpenEdit() const;

    // ---- The run: library store, autosave, access lock, watcher, update check (winMainRun) ----
    winMainRun& run();
    // The access lock is showing: the list is hidden until the password is given.
    bool isLocked() const;
    // Hides the list and its bar behind the padlock and asks for the password in the login
    // window, modal within this window; returns when it closed. fromReader: the reader's lock.
    // onItsOwn: the lock came by itself (the idle lock, another computer's save read), not as the
    // answer to the user's start, command or click; its login leaves another program's keys alone.
    // Covers the window and asks for the password; whileCovered runs once nothing of the library
    // shows and what is told waits for the unlock, before the login window asks.
    void lockWindow(bool fromReader, bool onItsOwn = false, const std::function<void()>& whileCovered = {});
    void unlockWindow();
    // While locked, every item of this window is disabled (the menu update calls it).
    void disableMenusWhileLocked();

    // ---- Own methods, each done by the part of the program named in its file ----
    void readPrefs();
    // Runs a refill of the lists and the pane (a read's), or the lock a read brings, and leaves the
    // keyboard and the cursor where the user had them as it began.
    void keepingTheKeyboard(const std::function<void()>& refill);
    void writePrefs();
    void convertData();
    void readLocalPrefs();
    void writeLocalPrefs();
    void iCalStuff();
    // Hands the preferences window what it needs of this window.
    void linkPreferences();
    // A date as compact text: year, month, day (and "T" with hours, minutes, seconds).
    static QString returnFormattedTextDate(const QDateTime& date, bool withTime);
    void showPopup();
    void filterDomains(const QString& searchText);
    void showGroupsPopup();
    void makeNewGroup();
    void makeNewDomain();
    void deleteDomain();
    void deleteGroup();
    void setDomainStatus();
    void showInactivePopup();
    void ftpGood();
    void showDNSPopup();
    void showLoginsPopup();
    void doShowPasswords();
    void showFTPPopup();
    void testFTPServer();
    void restoreClipboard();
    void showAutoScanPopup();
    // Carries out the scanner menu's item with that text (what choosing it in the menu does).
    void scannerMenuChoice(const QString& text);
    // The scanner window, once the window has opened.
    class winTest* scanner() const;
    // Hooks the scanner window to the domain list, the scanner log and the scanner button.
    void connectScanner(class winTest* scanner);
    void autoUpdateDomains();
    QString parseWhoIsResult(const QString& answer);
    // The connection check in the background (a few seconds at most): go runs once it found the
    // network; else, for a command of the user's (named by command, e.g. "WhoIs for x.com"), they
    // are told there is none; a command left unnamed says nothing.
    void whenConnected(const QString& command, std::function<void()> go);
    // What a lookup's late answer names as the command it answers: "WhoIs for " + name.
    static QString whoisCommandFor(const QString& name);
    // The one start of a manual lookup, for the record at index (the toolbar, the menu, the
    // list's context menu and a rename all come here). Its answer goes to that record, wherever
    // the selection has moved meanwhile. Asked for while another runs, it starts when those
    // asked for before it have ended.
    void startWhoIsLookup(int recordIndex);
    void startWhoIsLookup(const WhoisTarget& target);
    // The record of the one selected row, or 0.
    int selectedRecordIndex() const;
    // A manual lookup's whois runs (for whichever record).
    bool whoisLookupRunning() const;

    // ---- Shortcut lists ----
    // Opens the editor of the "DNS" or "Logins" shortcut list as a sheet and returns at once.
    void openShortcutEditor(const QString& mode);
    // Opens the sheet that changes the DNS entries of every selected domain.
    void openBulkChangeDNS();

    // ---- CSV import and export ----
    // Opens the import sheet on a CSV file (File > Import from CSV..., or a file dropped on the list).
    void importCsvFile(const QString& path);
    // Writes the listed domains as a readable text report, asking where.
    void exportDomainList(bool includePasswords, bool includeNotes);

    // ---- Menu commands ----
    bool _fileClose_Action();
    bool _filePullWHOIS_Action();
    bool _helpQuilloryHelp_Action();
    bool _fileExportDomainList_Action();
    bool _fileScanDomains_Action();
    bool _viewPasswords_Action();
    bool _fileImport_Action();
    bool _SortDomainsbyExpiration_Action();
    bool _fileSave_Action();
    bool _FileNewDomain_Action();
    bool _WindowMinimize_Action();
    bool _DomainTestDomainsFTPSettings_Action();
    bool _DomainLaunchDomain_Action();
    bool _AppleProvideFeedback_Action();
    bool _ViewShowInactiveDomains_Action();
    bool _SortDomainsbyRegistrar_Action();
    bool _SortDomainsbyDNS_Action();
    bool _SortDomainsbyDomainName_Action();
    bool _EditEditDNSShortcuts_Action();
    bool _EditEditLoginShortcuts_Action();
    bool _windowReset_Action();
    bool _DomainMakeDomainInactive_Action();
    bool _FileNewGroup_Action();
    bool _ViewShowGroupsSidebar_Action();
    bool _SortDomainsbyGroup_Action();
    bool _EditDuplicateDomain_Action();
    bool _SortDomainsbyCustomMyOwnOrder_Action();
    bool _domainUpdateDomainsfromWhoIs_Action();

    // ---- Control events ----
    void boxDomains_Open();
    bool boxDomains_KeyDown(const QString& key);
    bool boxDomains_DoubleClick();
    bool boxDomains_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxDomains_DropObject(const QMimeData* drag, Qt::DropAction action);
    bool boxDomains_DragRow(QMimeData* drag, int row);
    void boxDomains_CellLostFocus(int row, int column);
    void boxDomains_CellGotFocus(int row, int column);
    void boxDomains_GotFocus();
    void boxDomains_CellTextChange(int row, int column);
    bool boxDomains_DragReorderRows(int newPosition, int parentRow);
    bool boxDomains_MouseDown(int x, int y);
    bool boxDomains_CellTextPaint(ListBoxGraphics& g, int row, int column);
    void boxDomains_Change();
    bool fldInactiveDomains_MouseDown(int x, int y);
    void Splitter1_MouseEnter();
    void Splitter1_MouseUp(int x, int y);
    void bar_Paint(QPainter& g);
    bool btnAction_MouseDown(int x, int y);
    void btnAction_Paint(QPainter& g);
    bool btnAddDomain_MouseDown(int x, int y);
    void btnAddDomain_MouseExit();
    void btnAddDomain_MouseUp(int x, int y);
    bool btnDeleteDomain_MouseDown(int x, int y);
    void btnDeleteDomain_MouseUp(int x, int y);
    void btnDeleteDomain_MouseExit();
    void cnvDomainsHeader_Paint(QPainter& g);
    void cnvGroupsPopup_Paint(QPainter& g);
    bool cnvGroupsPopup_MouseDown(int x, int y);
    bool fldGroup_MouseDown(int x, int y);
    bool boxGroups_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    bool boxGroups_DoubleClick();
    void boxGroups_Change();
    bool boxGroups_DragReorderRows(int newPosition, int parentRow);
    bool boxGroups_SortColumn(int column);
    void boxGroups_Open();
    void boxGroups_CellLostFocus(int row, int column);
    bool boxGroups_KeyDown(const QString& key);
    void boxGroups_DropObject(const QMimeData* drag, Qt::DropAction action);
    bool boxGroups_DragEnter(const QMimeData* drag, Qt::DropAction action);
    bool boxGroups_DragOver(int x, int y, const QMimeData* drag, Qt::DropAction action);
    void boxGroups_DragExit();
    bool boxGroups_CellTextPaint(ListBoxGraphics& g, int row, int column);
    bool boxGroups_DragRow(QMimeData* drag, int row);
    void boxGroups_CellTextChange(int row, int column);
    void cnvGroupHeader_Paint(QPainter& g);
    void cnvGroupHeader_Open();
    void groupBar_Paint(QPainter& g);
    bool btnDeleteGroup13_MouseDown(int x, int y);
    void btnDeleteGroup13_MouseUp(int x, int y);
    void btnDeleteGroup13_MouseExit();
    bool btnAddGroup13_MouseDown(int x, int y);
    void btnAddGroup13_MouseUp(int x, int y);
    void btnAddGroup13_MouseExit();
    void mySplitter_MouseEnter();
    void mySplitter_MouseUp(int x, int y);
    void fldSearch_Action();
    void fldSearch_LostFocus();
    void popSearch_Open();
    void popSearch_Change();
    void tmrShowPopup_Action();
    void tmrSetup_Action();
    void fldServer_TextChange();
    void fldServer_GotFocus();
    void fldUsername_TextChange();
    void fldUsername_GotFocus();
    void fldPassword_TextChange();
    void fldPassword_GotFocus();
    bool btnFTPAction_MouseDown(int x, int y);
    void btnFTPAction_Paint(QPainter& g);
    void fldRegistrar_TextChange();
    void fldRegistrar_GotFocus();
    void fldRegistrar_LostFocus();
    void fldExpires_TextChange();
    bool fldExpires_KeyDown(const QString& key);
    void fldExpires_GotFocus();
    void fldExpires_LostFocus();
    void btnCalendar_Action();
    void btnCalendar_MouseDown();
    void btnCalendar_Paint(QPainter& g);
    void btnCalendar_MouseExit();
    void Splitter2_MouseUp(int x, int y);
    void fldNotes_GotFocus();
    void fldNotes_TextChange();
    void FTPTester_FTPLog(const QString& line);
    void FTPTester_Connected();
    void btnAutoUpdateDomainInfo_Action();
    void whoIsShell_Completed();
    void tmrWhoIsTimeout_Action();
    void whoIsShellAutoUpdate_Completed();
    void tmrWhoIsTimeoutAuto_Action();
    void cnvAutoscanButton_MouseEnter();
    void cnvAutoscanButton_MouseExit();
    void cnvAutoscanButton_Paint(QPainter& g);
    bool cnvAutoscanButton_MouseDown(int x, int y);
    void cnvAutoscanButton_MouseUp(int x, int y);
    void cnvAutoscanButton_MouseDrag(int x, int y);
    bool boxEmails_KeyDown(const QString& key);
    bool boxEmails_CellKeyDown(int row, int column, const QString& key);
    bool boxEmails_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxEmails_CellDoubleClick(int row, int column);
    bool boxEmails_DoubleClick();
    void boxEmails_Change();
    void boxEmails_CellLostFocus(int row, int column);
    void boxEmails_CellTextChange(int row, int column);
    void boxEmails_CellGotFocus(int row, int column);
    bool boxEmails_DragReorderRows(int newPosition, int parentRow);
    void boxEmails_GotFocus();
    void boxEmails_EnableMenuItems();
    void btnEmailThis_MouseEnter();
    void btnEmailThis_Action();
    void btnEmailThis_MouseExit();
    void btnEmailThis_MouseDown();
    void btnEmailThis_Paint(QPainter& g);
    bool boxLogins_KeyDown(const QString& key);
    bool boxLogins_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxLogins_CellDoubleClick(int row, int column);
    void boxLogins_GotFocus();
    void boxLogins_EnableMenuItems();
    bool boxLogins_DragReorderRows(int newPosition, int parentRow);
    bool boxLogins_CellKeyDown(int row, int column, const QString& key);
    void boxLogins_CellGotFocus(int row, int column);
    void boxLogins_CellLostFocus(int row, int column);
    void boxLogins_CellTextChange(int row, int column);
    void boxLogins_Open();
    bool boxLogins_CellTextPaint(ListBoxGraphics& g, int row, int column);
    bool boxLogins_CellClick(int row, int column, int x, int y);
    bool boxLogins_ContextualClick(int row, int column);
    void boxLogins_LostFocus();
    bool boxDB_KeyDown(const QString& key);
    bool boxDB_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxDB_CellDoubleClick(int row, int column);
    void boxDB_GotFocus();
    void boxDB_EnableMenuItems();
    void boxDB_CellTextChange(int row, int column);
    bool boxDB_DragReorderRows(int newPosition, int parentRow);
    bool boxDB_CellKeyDown(int row, int column, const QString& key);
    void boxDB_CellGotFocus(int row, int column);
    void boxDB_CellLostFocus(int row, int column);
    bool boxDNS_KeyDown(const QString& key);
    bool boxDNS_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxDNS_CellDoubleClick(int row, int column);
    void boxDNS_CellLostFocus(int row, int column);
    void boxDNS_GotFocus();
    void boxDNS_EnableMenuItems();
    bool boxDNS_DragReorderRows(int newPosition, int parentRow);
    bool boxDNS_CellTextPaint(ListBoxGraphics& g, int row, int column);
    void boxDNS_Open();
    bool boxDNS_CellClick(int row, int column, int x, int y);
    void boxDNS_CellTextChange(int row, int column);
    void boxDNS_CellGotFocus(int row, int column);
    bool boxSubDomains_KeyDown(const QString& key);
    bool boxSubDomains_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxSubDomains_CellDoubleClick(int row, int column);
    void boxSubDomains_CellLostFocus(int row, int column);
    void boxSubDomains_GotFocus();
    void boxSubDomains_EnableMenuItems();
    bool boxSubDomains_DragReorderRows(int newPosition, int parentRow);
    void boxSubDomains_CellTextChange(int row, int column);
    void boxSubDomains_CellGotFocus(int row, int column);
    bool boxOwner_KeyDown(const QString& key);
    bool boxOwner_CellBackgroundPaint(ListBoxGraphics& g, int row, int column);
    void boxOwner_CellDoubleClick(int row, int column);
    void boxOwner_CellLostFocus(int row, int column);
    void boxOwner_GotFocus();
    void boxOwner_EnableMenuItems();
    void boxOwner_CellTextChange(int row, int column);
    bool boxOwner_CellKeyDown(int row, int column, const QString& key);
    void boxOwner_CellGotFocus(int row, int column);
    void tmrSetEmailString_Action();
    void tmrSetLoginsString_Action();
    void tmrSetDBString_Action();
    void tmrShowLoginPopup_Action();
    void tmrSetSubDomainsString_Action();
    void tmrSetDNSString_Action();
    void tmrWrite_Action();
    void tmrReLogin_Action();

    // Hooks for work that other windows do here; each may be left empty.
    std::function<void()> onEnableMenuItems;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class winMainLayout;
    void createControls();
    void makeRoomForNotices(int before, int after);
    void fitNotices(bool givingBackOnly);
    void fitNoticesOnceRestored();
    void takeUsersHeight();
    bool heightIsGiven() const;
    void noteHeightGiven(int height);
    void noteHeightAsked(int height);
    // The content area's frame as the window file stores it (see Event_Moved).
    struct StoredFrame
    {
        qint64 x;
        qint64 y;
        qint64 width;
        qint64 height;
        bool operator==(const StoredFrame&) const = default;
    };
    StoredFrame recordedFrame() const;
    void heightReported(int height);
    void giveHeight(int height);
    bool sizedByWindowManager() const;
    int grownForNotices() const;
    int roomBelowWindow() const;
    void bindEvents();
    // Its parts, in creation order: the domain list and the groups sidebar; the search field and
    // the detail pane's fields and buttons; the e-mail, login and database grids; the DNS,
    // subdomain and owner grids with the timers that store what the grids hold.
    void bindListEvents();
    void bindDetailEvents();
    void bindAccountGridEvents();
    void bindDomainGridEvents();
    void bindGridBars();
    void bindGridLabel(ClickLabel* label, std::function<void()> clicked);
    void watchFocusAndKeys(QWidget* control,
                           std::function<void()> gotFocus,
                           std::function<void()> lostFocus,
                           std::function<bool(const QString&)> keyDown = {});
    void queuePaintEvent();
    void setScannerHeading();
    void placeLoginWindow(QWidget* login);

    // The text buttons (ClickLabel) of the list and the sidebar: their text colour, pressed or
    // at rest, and whether a release counts as on the button.
    static void setLabelColour(QLabel* label, const QColor& colour);
    static void setLabelPressed(QLabel* label, bool pressed);
    static bool releaseInside(const QWidget* label, int x, int y);
    bool gridLabelMouseDown(QLabel* label);
    void openShortcutMenuFor(dclistbox* list, int row, void (winMain::*showMenu)());

    void setUpDomainList();
    // The lists' own colours for the current light or dark appearance, and a repaint.
    void applyListColours();
    void setUpWhois();
    // "Getting WhoIs..." and its wheel while the record shown is being looked up.
    void showWhoisBusy();
    void startWaitingLookup();
    void whoisLookupFinished(const WhoisLookup::Result& result);
    void autoUpdateAnswered(const WhoisTarget& target, const WhoisAnswer& answer);
    void autoUpdateFinished();
    void refreshShownWhoisFields(int recordIndex, const WhoisRecordWriter::Parts& userChanged);
    void updateDomainCountLabels();
    void toggleGroupSidebar();

    winMainRun* m_run = nullptr;
    DomainListController* m_domainList = nullptr;
    GroupsSidebarController* m_groupsSidebar = nullptr;
    DetailPane* m_detailPane = nullptr;
    DetailFtpTest* m_ftpTest = nullptr;
    DetailShortcutMenus* m_shortcutMenus = nullptr;
    DetailGrids* m_detailGrids = nullptr;
    // Declared after m_library, so it runs before the library goes: it cuts the lists' events off
    // from the logic that works on the library (closing the window still ends open cell edits).
    struct ListLogicGuard
    {
        std::function<void()> tearDown;
        ~ListLogicGuard()
        {
            if (tearDown)
                tearDown();
        }
    } m_listLogicGuard;
    QWidget* m_content = nullptr;
    NoticeArea* m_notices = nullptr;
    int m_grownForNotices = 0;      // how much taller the window was made for the notices
    int m_heightGiven = 0;          // the height the window was last given here, grown or not
    QList<int> m_heightsAsked;      // heights asked of the X server that it has not reported yet
    int m_heightLastReported = 0;   // the height the X server reported last
    int m_heightArriving = -1;      // the height the X server reported, until the window has it
    bool m_heightNotAsked = false;  // the server last reported a height nobody here asked for
    bool m_notAskedBefore = false;  // the same before the latest run of them, a maximise's if its state follows
    bool m_unaskedRun = false;      // heights nobody asked for came, and nothing has told whose they are yet
    int m_runFrom = 0;              // the window's height as that run began
    int m_stripInUsersHeight = 0;   // what of the strip the user's own height holds
    // What a height taken as the user's replaced, taken while its run of sizes nobody asked for was
    // still nobody's: a maximise told after its size takes it back.
    struct HeightTaken
    {
        int given;
        int grown;
        int stripInUsers;
        bool notAskedBefore;
    };
    std::optional<HeightTaken> m_takenFromRun;
    // The frame recorded for the window file before the latest change of it: a maximise told
    // after its sizes takes that change back.
    std::optional<StoredFrame> m_recordedBefore;
    bool m_recordingChange = false; // a change of the recorded frame is under way in this turn of the event loop
    std::optional<QPoint> m_placeMinimisedFrom; // the window's own place, until its frame holds it back from minimised
    bool m_fitWhenRestored = false; // back from maximised: give back what closed notices took
    QSize m_sizeByWindowManager;    // the last size while maximised or full screen
    MainToolbar* m_toolbar = nullptr;
    WhoisLookup* m_whoisLookup = nullptr;
    WhoisUpdateQueue* m_whoisQueue = nullptr;
    QList<WhoisTarget> m_lookupsWaiting; // asked for while a lookup ran, in the order asked
    bool m_opened = false;
    bool m_paintQueued = false;
    struct FieldEvents
    {
        std::function<void()> gotFocus;
        std::function<void()> lostFocus;
        std::function<bool(const QString&)> keyDown;
    };
    QHash<QObject*, FieldEvents> m_fieldEvents;

    ListBox* m_boxDomains = nullptr;
    ClickLabel* m_fldInactiveDomains = nullptr;
    QGroupBox* m_groupFTP = nullptr;
    QLabel* m_lblServer = nullptr;
    editFieldSelector* m_fldServer = nullptr;
    ProgressWheel* m_ProgressWheel1 = nullptr;
    QLabel* m_lblUsername = nullptr;
    editFieldSelector* m_fldUsername = nullptr;
    QLabel* m_lblPassword = nullptr;
    editFieldSelector* m_fldPassword = nullptr;
    Canvas* m_btnFTPAction = nullptr;
    QGroupBox* m_groupDomain = nullptr;
    QLabel* m_lblRegistrar = nullptr;
    editFieldSelector* m_fldRegistrar = nullptr;
    ProgressWheel* m_spnGettingWhoIs = nullptr;
    QLabel* m_lblExpires = nullptr;
    editFieldSelector* m_fldExpires = nullptr;
    QLabel* m_fldDateProblem = nullptr;
    QLabel* m_fldGettingWhoIs = nullptr;
    AutoButton* m_btnCalendar = nullptr;
    QGroupBox* m_groupEmail = nullptr;
    dclistbox* m_boxEmails = nullptr;
    Canvas* m_emailActionBar = nullptr;
    AutoButton* m_btnEmailThis = nullptr;
    ClickLabel* m_btnDeleteGroup = nullptr;
    ClickLabel* m_btnAddGroup = nullptr;
    ModeTimer* m_tmrWrite = nullptr;
    ShellCommand* m_whoIsShell = nullptr;
    ModeTimer* m_tmrShowPopup = nullptr;
    ModeTimer* m_tmrSetEmailString = nullptr;
    ModeTimer* m_tmrWhoIsTimeout = nullptr;
    Splitter* m_Splitter1 = nullptr;
    Canvas* m_cnvLock = nullptr;
    Splitter* m_Splitter2 = nullptr;
    ModeTimer* m_tmrSetLoginsString = nullptr;
    ModeTimer* m_tmrSetSubDomainsString = nullptr;
    ModeTimer* m_tmrSetDNSString = nullptr;
    ModeTimer* m_tmrSetDBString = nullptr;
    ModeTimer* m_tmrShowLoginPopup = nullptr;
    SearchField* m_fldSearch = nullptr;
    SearchScopeMenu* m_popSearch = nullptr;
    QTabWidget* m_tabPanel1 = nullptr;
    QTextEdit* m_fldNotes = nullptr;
    dclistbox* m_boxDNS = nullptr;
    dclistbox* m_boxLogins = nullptr;
    dclistbox* m_boxSubDomains = nullptr;
    dclistbox* m_boxOwner = nullptr;
    dclistbox* m_boxDB = nullptr;
    Canvas* m_loginsActionBar = nullptr;
    ClickLabel* m_btnDeleteLogin = nullptr;
    ClickLabel* m_btnAddLogin = nullptr;
    Canvas* m_subdomainsActionBar = nullptr;
    ClickLabel* m_btnDeleteGroup11 = nullptr;
    ClickLabel* m_btnAddGroup11 = nullptr;
    Canvas* m_DNSActionBar = nullptr;
    ClickLabel* m_btnDeleteDNS = nullptr;
    ClickLabel* m_btnAddDNS = nullptr;
    Canvas* m_DBActionBar = nullptr;
    ClickLabel* m_btnDeleteDB = nullptr;
    ClickLabel* m_btnAddDB = nullptr;
    Canvas* m_bar = nullptr;
    Canvas* m_btnAction = nullptr;
    ClickLabel* m_btnAddDomain = nullptr;
    ClickLabel* m_btnDeleteDomain = nullptr;
    QLabel* m_fldDomainCount = nullptr;
    Canvas* m_cnvFTPCheck = nullptr;
    Canvas* m_cnvDomainsHeader = nullptr;
    Canvas* m_cnvGroupsPopup = nullptr;
    ClickLabel* m_fldGroup = nullptr;
    ProgressWheel* m_spnAutoUpdate = nullptr;
    ListBox* m_boxGroups = nullptr;
    Canvas* m_cnvGroupHeader = nullptr;
    QLabel* m_lblGroups = nullptr;
    Canvas* m_groupBar = nullptr;
    ClickLabel* m_btnDeleteGroup13 = nullptr;
    ClickLabel* m_btnAddGroup13 = nullptr;
    Splitter* m_mySplitter = nullptr;
    FtpClient* m_FTPTester = nullptr;
    Canvas* m_cnvAutoscanButton = nullptr;
    QCheckBox* m_btnAutoUpdateDomainInfo = nullptr;
    ModeTimer* m_tmrSetup = nullptr;
    ShellCommand* m_whoIsShellAutoUpdate = nullptr;
    ModeTimer* m_tmrWhoIsTimeoutAuto = nullptr;
};
