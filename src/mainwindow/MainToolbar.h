#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QMainWindow;
class QWidget;
class SearchField;
class SearchScopeMenu;
class WindowToolbar;

// The main window's toolbar: "Update from WhoIs", "Visit Domain", "Domain Scanner", the scanner
// button, the search field with its scope menu, "Preferences" and "WhoIs Results". It owns the
// search field (fldSearch) and the scope menu (popSearch); the window hands it its scanner
// button (cnvAutoscanButton). The toolbar's actions reach the rest of the window through hooks,
// so it needs nothing of the window's class.
class MainToolbar : public QObject
{
    Q_OBJECT

public:
    // What "WhoIs Results" asks the window to show. heading and query are empty when no lookup
    // has run yet: the popover then keeps its own first texts.
    struct WhoIsPopover
    {
        QString heading;
        QString query;
        QString text;
        QPoint anchor;  // screen point for the popover's arrow tip
        int height = 0; // the main window's content height
    };

    // Each hook may be left empty; the action then does nothing at that step.
    struct Hooks
    {
        std::function<bool()> amIConnected;                        // the connection test
        std::function<QString()> selectedDomainName;               // empty when no row is selected
        std::function<void(const QString& name)> startWhoIsLookup; // busy state and background whois
        std::function<bool(const QUrl& url)> openUrl;              // default: the desktop's web browser
        std::function<QString()> selectedGroupName;                // the sidebar's selected row
        std::function<void(const QString& heading)> showScanner;   // heading line, setup, startScan, sheet
        std::function<void()> showPreferences;
        std::function<bool()> showingWhoIs;  // a WhoIs popover is open
        std::function<QString()> whoIsTitle; // "WhoIs Results: " + name, or empty
        std::function<QString()> whoIsText;  // the last whois output
        std::function<void(const WhoIsPopover& popover)> openWhoIsPopover;
    };

    static const QString Identifier;       // "com.fernwick.qvry.toolbar"
    static const QString WhoIsTitlePrefix; // "WhoIs Results: "

    // Creates fldSearch and popSearch (unparented until the first build). Parented to window.
    explicit MainToolbar(QMainWindow* window);
    ~MainToolbar() override;

    void setHooks(Hooks hooks);
    Hooks& hooks() { return m_hooks; }

    // The window's buildToolbar: builds the toolbar on the first call and attaches it to the
    // window; every call sets whether "Update from WhoIs" and "Visit Domain" are enabled. The
    // hosted controls stay the same objects, so they keep their text, scope and look.
    void build(bool enableWhois, bool enableVisit);
    bool isBuilt() const { return m_toolbar != nullptr; }

    // The window's ToolbarAction: runs the action of a button identifier, compared without
    // regard to case; any other identifier does nothing.
    void ToolbarAction(const QString& itemIdentifier);

    // While a manual lookup runs, "Update from WhoIs" stays dimmed, so a second lookup can't
    // start and land its answer in another domain.
    void setWhoIsLookupRunning(bool running);
    // "Update from WhoIs", also the menu's "Get WhoIs": the connection test (the "No Connection"
    // message when it fails), then a lookup of the selected domain.
    void actionWhoIs();
    bool whoIsLookupRunning() const { return m_lookupRunning; }

    // Places the window's scanner button (95 x 22) in its toolbar item; may come before or
    // after the first build.
    void setScannerButton(QWidget* cnvAutoscanButton);
    QWidget* scannerButton() const { return m_scannerButton; }

    WindowToolbar* toolbar() const { return m_toolbar; } // null before the first build
    SearchField* fldSearch() const { return m_fldSearch; }
    SearchScopeMenu* popSearch() const { return m_popSearch; }
    // A button item by identifier ("WhoIs", "Launch", "Scan", "Preferences", "WhoIsResults").
    QAction* action(const QString& identifier) const;

    // Where the WhoIs popover's arrow points: just under the "WhoIs Results" button, in screen
    // coordinates.
    QPoint whoIsResultsAnchor() const;

    // The looked-up name in a WhoIs title: the title without the first "WhoIs Results: ".
    static QString queryFromTitle(const QString& title);
    // The scanner list's heading line for a group: group, a tab, "Status".
    static QString scannerHeading(const QString& group);
    // "http://" + name, or an invalid URL when name is not a plain host name (a stored name
    // must not lead the browser to another site than the one it shows).
    static QUrl launchUrl(const QString& name);

signals:
    // Every click on one of the five buttons, before its action runs.
    void toolbarActionTriggered(const QString& itemIdentifier);

private:
    void actionLaunch();
    void actionScan();
    void actionWhoIsResults();
    void updateWhoIsEnabled();

    QMainWindow* m_window;
    Hooks m_hooks;
    WindowToolbar* m_toolbar = nullptr;
    SearchField* m_fldSearch;
    SearchScopeMenu* m_popSearch;
    QWidget* m_scannerHost;
    QWidget* m_scannerButton = nullptr;
    bool m_whoIsWanted = false;
    bool m_lookupRunning = false;
};
