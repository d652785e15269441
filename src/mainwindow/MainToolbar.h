#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QMainWindow;
class QWidget;
class SearchField;
class SearchScopeMenu;
class WindowToolbar;

// The main window's toolbar: "Update from WhoIs", "Visit Domain", "Domain Scanner", the scanner
// button, the search field with its scope menu, "Preferences" and "WhoIs Results". It owns the
// search field (fldSearch) and the scope menu (popSearch); the window hands it its scanner
// button (cnvAutoscanButton). A click on a button is reported through buttonClicked; the window
// decides what it does.
class MainToolbar : public QObject
{
    Q_OBJECT

public:
    // What "WhoIs Results" shows. heading and query are empty when no lookup has run yet: the
    // popover then keeps its own first texts.
    struct WhoIsPopover
    {
        QString heading;
        QString query;
        QString text;
        QPoint anchor;  // screen point for the popover's arrow tip
        int height = 0; // the main window's content height
    };

    static const QString Identifier;       // "com.fernwick.qvry.toolbar"
    static const QString WhoIsTitlePrefix; // "WhoIs Results: "

    // Creates fldSearch and popSearch (unparented until the first build). Parented to window.
    explicit MainToolbar(QMainWindow* window);
    ~MainToolbar() override;

    // The window's buildToolbar: builds the toolbar on the first call and attaches it to the
    // window; every call sets whether "Update from WhoIs" and "Visit Domain" are enabled. The
    // hosted controls stay the same objects, so they keep their text, scope and look.
    void build(bool enableWhois, bool enableVisit);

    // While a manual lookup runs, "Update from WhoIs" stays dimmed, so a second lookup can't
    // start and land its answer in another domain.
    void setWhoIsLookupRunning(bool running);

    // Places the window's scanner button (95 x 22) in its toolbar item; may come before or
    // after the first build.
    void setScannerButton(QWidget* cnvAutoscanButton);

    WindowToolbar* toolbar() const { return m_toolbar; } // null before the first build
    SearchField* fldSearch() const { return m_fldSearch; }
    SearchScopeMenu* popSearch() const { return m_popSearch; }
    // A button item by identifier ("WhoIs", "Launch", "Scan", "Preferences", "WhoIsResults").
    QAction* action(const QString& identifier) const;

    // The button identifier that itemIdentifier names, letter case ignored; empty for anything
    // else (a hosted control, a space).
    static QString buttonIdentifier(const QString& itemIdentifier);
    // The menu item a button is the twin of ("FilePullWHOIS" for "WhoIs"); empty for "WhoIsResults",
    // which has none, and for anything that is not a button.
    static QString menuItemFor(const QString& itemIdentifier);

    // What "WhoIs Results" shows for the last lookup's title and answer, pointing at the button.
    WhoIsPopover whoIsPopover(const QString& whoIsTitle, const QString& whoIsText) const;
    // Where the WhoIs popover's arrow points, in screen coordinates: just under the "WhoIs
    // Results" button, or under whatever shows it while the window is too narrow for it.
    QPoint whoIsResultsAnchor() const;

    // The looked-up name in a WhoIs title: the title without the first "WhoIs Results: ".
    static QString queryFromTitle(const QString& title);
    // The scanner list's heading line for a group: group, a tab, "Status".
    static QString scannerHeading(const QString& group);

signals:
    // A click on one of the five buttons, with the button's identifier.
    void buttonClicked(const QString& identifier);

private:
    void updateWhoIsEnabled();

    QMainWindow* m_window;
    WindowToolbar* m_toolbar = nullptr;
    SearchField* m_fldSearch;
    SearchScopeMenu* m_popSearch;
    QWidget* m_scannerHost;
    QWidget* m_scannerButton = nullptr;
    bool m_whoIsWanted = false;
    bool m_lookupRunning = false;
};
