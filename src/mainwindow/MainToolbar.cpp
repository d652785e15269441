#include "mainwindow/MainToolbar.h"

#include "app/Pictures.h"
#include "platform/HostName.h"
#include "platform/SearchField.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QToolButton>

#include <utility>

const QString MainToolbar::Identifier = QStringLiteral("com.fernwick.qvry.toolbar");
const QString MainToolbar::WhoIsTitlePrefix = QStringLiteral("WhoIs Results: ");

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

void MainToolbar::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

void MainToolbar::build(bool enableWhois, bool enableVisit)
{
    if (!m_toolbar) {
        // Built once: a rebuild would take the search field away from the user while typing.
        auto* t = new WindowToolbar(Identifier, m_window);
        auto button = [t](const QString& id, const QString& label, const QPixmap& pic) {
            t->addButtonItem(id, label, QIcon(pic));
        };
        button(QStringLiteral("WhoIs"), QStringLiteral("Update from WhoIs"), whoIsButton());
        button(QStringLiteral("Launch"), QStringLiteral("Visit Domain"), launchButton());
        button(QStringLiteral("Scan"), QStringLiteral("Domain Scanner"), scanButton());
        t->addCustomItem(m_scannerHost, QString(), QSize(95, 22), QSize(95, 22));
        t->addFlexibleSpace();
        t->addCustomItem(m_fldSearch, QStringLiteral("Search"), QSize(100, 30), QSize(300, 30));
        t->addCustomItem(m_popSearch, QString(), QSize(22, 22), QSize(22, 22));
        t->addFlexibleSpace();
        button(QStringLiteral("Preferences"), QStringLiteral("Preferences"), prefsButton());
        button(QStringLiteral("WhoIsResults"), QStringLiteral("WhoIs Results"), showWHButton());
        connect(t, &WindowToolbar::itemClicked, this, &MainToolbar::ToolbarAction);
        t->attachTo(m_window);
        m_toolbar = t;
    }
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
    if (QAction* whoIs = action(QStringLiteral("WhoIs")))
        whoIs->setEnabled(m_whoIsWanted && !m_lookupRunning);
}

void MainToolbar::setScannerButton(QWidget* cnvAutoscanButton)
{
    if (m_scannerButton == cnvAutoscanButton)
        return;
    if (m_scannerButton)
        m_scannerHost->layout()->removeWidget(m_scannerButton);
    m_scannerButton = cnvAutoscanButton;
    if (!cnvAutoscanButton)
        return;
    cnvAutoscanButton->setParent(m_scannerHost);
    cnvAutoscanButton->setFixedSize(95, 22);
    m_scannerHost->layout()->addWidget(cnvAutoscanButton);
    cnvAutoscanButton->show();
}

QAction* MainToolbar::action(const QString& identifier) const
{
    return m_toolbar ? m_toolbar->buttonItem(identifier) : nullptr;
}

QPoint MainToolbar::whoIsResultsAnchor() const
{
    QAction* results = action(QStringLiteral("WhoIsResults"));
    QWidget* button = results ? m_toolbar->widgetForAction(results) : nullptr;
    if (!button) {
        // No toolbar yet: the top right of the content area, as near the button as can be.
        QWidget* content = m_window->centralWidget() ? m_window->centralWidget() : m_window;
        return content->mapToGlobal(QPoint(content->width() - 46, 0));
    }
    return button->mapToGlobal(QPoint(button->width() / 2, button->height()));
}

void MainToolbar::ToolbarAction(const QString& itemIdentifier)
{
    auto is = [&itemIdentifier](QLatin1StringView id) {
        return itemIdentifier.compare(id, Qt::CaseInsensitive) == 0;
    };
    if (is(QLatin1StringView("WhoIs"))) {
        emit toolbarActionTriggered(itemIdentifier);
        actionWhoIs();
    } else if (is(QLatin1StringView("Launch"))) {
        emit toolbarActionTriggered(itemIdentifier);
        actionLaunch();
    } else if (is(QLatin1StringView("Scan"))) {
        emit toolbarActionTriggered(itemIdentifier);
        actionScan();
    } else if (is(QLatin1StringView("Preferences"))) {
        emit toolbarActionTriggered(itemIdentifier);
        if (m_hooks.showPreferences)
            m_hooks.showPreferences();
    } else if (is(QLatin1StringView("WhoIsResults"))) {
        emit toolbarActionTriggered(itemIdentifier);
        actionWhoIsResults();
    }
}

void MainToolbar::actionWhoIs()
{
    if (m_lookupRunning)
        return;
    if (m_hooks.amIConnected && !m_hooks.amIConnected()) {
        UserMessages::show(m_window,
                           QStringLiteral("No Connection"),
                           QStringLiteral("You don't appear to be connected to the internet. "
                                          "Please check your connection and try again."),
                           UserMessages::Kind::Error);
        return;
    }
    const QString name = m_hooks.selectedDomainName ? m_hooks.selectedDomainName() : QString();
    if (!name.isEmpty() && m_hooks.startWhoIsLookup)
        m_hooks.startWhoIsLookup(name);
}

void MainToolbar::actionLaunch()
{
    const QString name = m_hooks.selectedDomainName ? m_hooks.selectedDomainName() : QString();
    if (name.isEmpty())
        return;
    const QUrl url = launchUrl(name);
    if (!url.isValid()) {
        UserMessages::show(m_window,
                           QStringLiteral("Can't Visit Domain"),
                           QStringLiteral("\"%1\" is not a domain name a web browser can open.").arg(name),
                           UserMessages::Kind::Error);
        return;
    }
    if (m_hooks.openUrl)
        m_hooks.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void MainToolbar::actionScan()
{
    const QString group = m_hooks.selectedGroupName ? m_hooks.selectedGroupName() : QString();
    if (m_hooks.showScanner)
        m_hooks.showScanner(scannerHeading(group));
}

void MainToolbar::actionWhoIsResults()
{
    if (m_hooks.showingWhoIs && m_hooks.showingWhoIs())
        return;
    WhoIsPopover popover;
    const QString title = m_hooks.whoIsTitle ? m_hooks.whoIsTitle() : QString();
    if (!title.isEmpty()) {
        popover.heading = title;
        popover.query = queryFromTitle(title);
    }
    popover.text = m_hooks.whoIsText ? m_hooks.whoIsText() : QString();
    popover.anchor = whoIsResultsAnchor();
    QWidget* content = m_window->centralWidget() ? m_window->centralWidget() : m_window;
    popover.height = content->height();
    if (m_hooks.openWhoIsPopover)
        m_hooks.openWhoIsPopover(popover);
}

QString MainToolbar::queryFromTitle(const QString& title)
{
    QString query = title;
    const qsizetype at = query.indexOf(WhoIsTitlePrefix);
    if (at >= 0)
        query.remove(at, WhoIsTitlePrefix.size());
    return query;
}

QString MainToolbar::scannerHeading(const QString& group)
{
    return group + QLatin1Char('\t') + QStringLiteral("Status");
}

QUrl MainToolbar::launchUrl(const QString& name)
{
    // Only a bare host name opens: user info, a path, a port or a query is refused.
    return HostName::httpUrl(name.trimmed());
}
