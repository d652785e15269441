/*
 * Builds the main window's toolbar once, from the Buttons table plus hosted controls: the search
 * field, its scope menu, and a frame that receives the scanner button whenever it is set. Item
 * clicks are checked against the table before buttonClicked is emitted, and menuItemFor maps a
 * button to the menu command it runs. The WhoIs button's state combines two separately set flags,
 * "wanted" and "lookup running". The WhoIs results popover takes its anchor from wherever the
 * results button is actually shown.
 */
#include "mainwindow/MainToolbar.h"

#include "platform/Pictures.h"
#include "platform/SearchField.h"
#include "platform/WindowToolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMainWindow>

// The identifier the WindowToolbar is created with.
const QString MainToolbar::Identifier = QStringLiteral("com.fernwick.qvry.toolbar");
const QString MainToolbar::WhoIsTitlePrefix = QStringLiteral("WhoIs Results: ");

namespace {

struct Button
{
    const char* identifier;
    const char* label;
    // Called at build time to get the button's icon.
    const QPixmap& (*picture)();
    const char* menuItem; // the menu item whose command the button runs; "" for none
};

// The five buttons, left to right; the hosted controls and spaces sit between Scan and Preferences.
// clang-format off
const Button Buttons[] = {
    {"WhoIs",        "Update from WhoIs", whoIsButton,  "FilePullWHOIS"},
    {"Launch",       "Visit Domain",      launchButton, "DomainLaunchDomain"},
    {"Scan",         "Domain Scanner",    scanButton,   "fileScanDomains"},
    {"Preferences",  "Preferences",       prefsButton,  "ApplePreferences"},
    {"WhoIsResults", "WhoIs Results",     showWHButton, ""},
};
// clang-format on

const Button* buttonNamed(const QString& identifier)
{
    // Identifiers match case-insensitively; an unknown identifier gives nullptr.
    for (const Button& b : Buttons)
        if (identifier.compare(QLatin1String(b.identifier), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

} // namespace

// The hosted controls have no parent until build puts them into the toolbar; the destructor
// depends on that.
MainToolbar::MainToolbar(QMainWindow* window)
    : QObject(window)
    , m_window(window)
    , m_fldSearch(new SearchField)
    , m_popSearch(new SearchScopeMenu)
    , m_scannerHost(new QWidget)
{
    setObjectName(QStringLiteral("MainToolbar"));
    m_fldSearch->setObjectName(QStringLiteral("fldSearch"));
    m_popSearch->setObjectName(QStringLiteral("popSearch"));
    // The scanner button's item: a fixed frame the window's button is put into whenever it comes.
    m_scannerHost->setObjectName(QStringLiteral("cnvAutoscanButton"));
    auto* hostLayout = new QHBoxLayout(m_scannerHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
}

MainToolbar::~MainToolbar()
{
    // Before the first build the hosted controls belong to no widget.
    if (!m_toolbar) {
        delete m_fldSearch;
        delete m_popSearch;
        delete m_scannerHost;
    }
}

void MainToolbar::build(bool enableWhois, bool enableVisit)
{
    if (!m_toolbar) {
        // Built once: a rebuild would take the search field away from the user while typing.
        auto* t = new WindowToolbar(Identifier, m_window);
        auto button = [t](const Button& b) {
            t->addButtonItem(QLatin1String(b.identifier), QLatin1String(b.label), QIcon(b.picture()));
        };
        // Items are added left to right, so the order of these calls is the toolbar's layout; the
        // indices refer to the Buttons table.
        button(Buttons[0]);
        button(Buttons[1]);
        button(Buttons[2]);
        t->addCustomItem(m_scannerHost, QString(), QSize(95, 22), QSize(95, 22));
        t->addFlexibleSpace();
        t->addCustomItem(m_fldSearch, QStringLiteral("Search"), QSize(100, 30), QSize(300, 30));
        t->addCustomItem(m_popSearch, QString(), QSize(22, 22), QSize(22, 22));
        t->addFlexibleSpace();
        button(Buttons[3]);
        button(Buttons[4]);
        // Only identifiers in the table are passed on; clicks on the hosted controls are dropped
        // here.
        connect(t, &WindowToolbar::itemClicked, this, [this](const QString& id) {
            if (buttonNamed(id))
                emit buttonClicked(id);
        });
        t->attachTo(m_window);
        m_toolbar = t;
    }
    // Stored so that setWhoIsLookupRunning can recompute the state later. Calling build again only
    // updates the enabled states.
    m_whoIsWanted = enableWhois;
    updateWhoIsEnabled();
    action(QStringLiteral("Launch"))->setEnabled(enableVisit);
}

void MainToolbar::setWhoIsLookupRunning(bool running)
{
    m_lookupRunning = running;
    updateWhoIsEnabled();
}

void MainToolbar::updateWhoIsEnabled()
{
    // For example, build(true) during a lookup leaves the button disabled until
    // setWhoIsLookupRunning(false) is called.
    if (QAction* whoIs = action(QStringLiteral("WhoIs")))
        whoIs->setEnabled(m_whoIsWanted && !m_lookupRunning);
}

void MainToolbar::setScannerButton(QWidget* cnvAutoscanButton)
{
    // Setting the same widget again does nothing. The previous button is taken out of the layout
    // but not deleted or reparented.
    if (m_scannerButton == cnvAutoscanButton)
        return;
    if (m_scannerButton)
        m_scannerHost->layout()->removeWidget(m_scannerButton);
    m_scannerButton = cnvAutoscanButton;
    if (!cnvAutoscanButton)
        return;
    // The new button is reparented into the host frame and sized to the frame's fixed 95 by 22
    // item.
    cnvAutoscanButton->setParent(m_scannerHost);
    cnvAutoscanButton->setFixedSize(95, 22);
    m_scannerHost->layout()->addWidget(cnvAutoscanButton);
    cnvAutoscanButton->show();
}

QAction* MainToolbar::action(const QString& identifier) const
{
    // Null before the first build.
    return m_toolbar ? m_toolbar->buttonItem(identifier) : nullptr;
}

QString MainToolbar::buttonIdentifier(const QString& itemIdentifier)
{
    const Button* b = buttonNamed(itemIdentifier);
    // Returns the table's spelling, so "whois" gives "WhoIs"; unknown identifiers give an empty
    // string.
    return b ? QString::fromLatin1(b->identifier) : QString();
}

QString MainToolbar::menuItemFor(const QString& itemIdentifier)
{
    const Button* b = buttonNamed(itemIdentifier);
    // "WhoIsResults" gives an empty string, as does an unknown identifier.
    return b ? QString::fromLatin1(b->menuItem) : QString();
}

MainToolbar::WhoIsPopover MainToolbar::whoIsPopover(const QString& whoIsTitle, const QString& whoIsText) const
{
    WhoIsPopover popover;
    // With no title, both heading and query stay empty; the text is taken as it is.
    if (!whoIsTitle.isEmpty()) {
        popover.heading = whoIsTitle;
        popover.query = queryFromTitle(whoIsTitle);
    }
    popover.text = whoIsText;
    popover.anchor = whoIsResultsAnchor();
    const QWidget* content = m_window->centralWidget() ? m_window->centralWidget() : m_window;
    // The popover's height follows the central widget, or the window itself when there is none.
    popover.height = content->height();
    return popover;
}

QPoint MainToolbar::whoIsResultsAnchor() const
{
    QWidget* shownBy = m_toolbar ? m_toolbar->itemShownBy(QStringLiteral("WhoIsResults")) : nullptr;
    if (!shownBy) {
        // No toolbar on show: the top right of the content area, as near the button as can be.
        const QWidget* content = m_window->centralWidget() ? m_window->centralWidget() : m_window;
        return content->mapToGlobal(QPoint(content->width() - 46, 0));
    }
    // Anchored at the bottom centre of the widget showing the results item.
    return shownBy->mapToGlobal(QPoint(shownBy->width() / 2, shownBy->height()));
}

QString MainToolbar::queryFromTitle(const QString& title)
{
    QString query = title;
    // Only the first occurrence is removed, wherever it is, so "WhoIs Results: alpha.com" gives
    // "alpha.com"; a title without the prefix is returned unchanged.
    const qsizetype at = query.indexOf(WhoIsTitlePrefix);
    if (at >= 0)
        query.remove(at, WhoIsTitlePrefix.size());
    return query;
}

QString MainToolbar::scannerHeading(const QString& group)
{
    // The group name and "Status", separated by a tab, for example "Servers\tStatus".
    return group + QLatin1Char('\t') + QStringLiteral("Status");
}
