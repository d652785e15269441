/*
 * Tests the main window's toolbar: MainToolbar builds a WindowToolbar on a QMainWindow that holds
 * action buttons together with hosted widgets (a search field, a search popup and a scanner widget
 * handed in from outside). Each test starts from init, which makes a temporary home, a window with
 * an object-named central widget, the scanner widget and the toolbar, in that order. The tests
 * check the item order and labels after build, that a second build reuses the same toolbar and
 * keeps the search state, the sizes and parent of the hosted widgets across window widths, which
 * clicks emit buttonClicked, and the static helpers that map identifiers to menu items, headings
 * and queries.
 */
#include "platform/Menu.h"
#include "mainwindow/MainToolbar.h"
#include "platform/SearchField.h"
#include "platform/WindowToolbar.h"
#include "support/TempHome.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Identifiers of the five action buttons in toolbar order, without the hosted controls; the
// first-build test pairs them by index with its label list.
const QStringList buttonIds{"WhoIs", "Launch", "Scan", "Preferences", "WhoIsResults"};

} // namespace

class TestMainToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one gets a fresh home, window and toolbar; the
    // toolbar is given the window as its parent and is never deleted on its own.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_window = std::make_unique<QMainWindow>();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("content"));
        m_window->setCentralWidget(content);
        // 825 is also one of the widths the size test moves through.
        m_window->resize(825, 620);
        m_scanner = new QWidget;
        m_scanner->setObjectName(QStringLiteral("cnvAutoscanButton"));
        m_toolbar = new MainToolbar(m_window.get());
        // Here the scanner widget is handed over before build;
        // testScannerButtonMayComeAfterTheBuild covers the opposite order.
        m_toolbar->setScannerButton(m_scanner);
        // Two entries, so index 1 exists for the rebuild test to select.
        m_toolbar->popSearch()->addItems({QStringLiteral("Search Everything"), QStringLiteral("Search Registrars")});
    }

    void cleanup()
    {
        // The window goes before the home, so the toolbar and its hosted widgets are destroyed
        // while the temporary home still exists; m_toolbar and m_scanner are left dangling until
        // the next init sets them again.
        m_window.reset();
        m_home.reset();
    }

    void testFirstBuildShowsTheItems()
    {
        m_toolbar->build(false, false);
        WindowToolbar* t = m_toolbar->toolbar();
        QVERIFY(t);
        QCOMPARE(t->identifier(), QStringLiteral("com.fernwick.qvry.toolbar"));
        const QString flex = WindowToolbar::FlexibleSpaceIdentifier;
        // Hosted controls appear under their object names, with one flexible space before the
        // search pair and one after it.
        QCOMPARE(t->itemIdentifiers(),
                 QStringList({"WhoIs",
                              "Launch",
                              "Scan",
                              "cnvAutoscanButton",
                              flex,
                              "fldSearch",
                              "popSearch",
                              flex,
                              "Preferences",
                              "WhoIsResults"}));
        const QStringList labels{"Update from WhoIs", "Visit Domain", "Domain Scanner", "Preferences", "WhoIs Results"};
        for (int i = 0; i < buttonIds.size(); ++i) {
            QCOMPARE(m_toolbar->action(buttonIds[i])->text(), labels[i]);
            QVERIFY(!m_toolbar->action(buttonIds[i])->icon().isNull());
        }
        // Only the search field carries a label; the popup and the scanner widget have empty ones.
        QCOMPARE(t->itemLabel(QStringLiteral("fldSearch")), QStringLiteral("Search"));
        QCOMPARE(t->itemLabel(QStringLiteral("popSearch")), QString());
        QCOMPARE(t->itemLabel(QStringLiteral("cnvAutoscanButton")), QString());
        // The two buttons for one domain start dimmed.
        QVERIFY(!m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        QVERIFY(!m_toolbar->action(QStringLiteral("Launch"))->isEnabled());
        // These three stay enabled whatever the two build flags are; only WhoIs and Launch follow
        // them.
        for (const char* id : {"Scan", "Preferences", "WhoIsResults"})
            QVERIFY(m_toolbar->action(QString::fromLatin1(id))->isEnabled());
    }

    void testRebuildKeepsSearchState()
    {
        m_toolbar->build(false, false);
        WindowToolbar* first = m_toolbar->toolbar();
        SearchField* field = m_toolbar->fldSearch();
        field->setText(QStringLiteral("example"));
        field->setPlaceholderText(QStringLiteral("Search Registrars"));
        m_toolbar->popSearch()->setCurrentIndex(1);

        // The flags are applied again on every build: true/true enables both buttons, and the next
        // false/false dims Launch again.
        m_toolbar->build(true, true);
        QVERIFY(m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        QVERIFY(m_toolbar->action(QStringLiteral("Launch"))->isEnabled());
        m_toolbar->build(false, false);
        QVERIFY(!m_toolbar->action(QStringLiteral("Launch"))->isEnabled());

        // The second and third builds reused the first toolbar and search field, so the typed
        // text, placeholder and popup index survive, and no second WindowToolbar was added to the
        // window.
        QCOMPARE(m_toolbar->toolbar(), first);
        QCOMPARE(m_toolbar->fldSearch(), field);
        QCOMPARE(field->text(), QStringLiteral("example"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Search Registrars"));
        QCOMPARE(m_toolbar->popSearch()->currentIndex(), 1);
        QCOMPARE(m_window->findChildren<WindowToolbar*>().size(), 1);
    }

    void testHostedControlsKeepTheirSizesOutsideTheContent()
    {
        m_toolbar->build(false, false);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QWidget* content = m_window->centralWidget();
        const QList<QWidget*> hosted{m_toolbar->fldSearch(), m_toolbar->popSearch(), m_scanner};
        for (int width : {700, 825, 1400}) {
            m_window->resize(width, 600);
            // QTRY_ retries because the resize and the toolbar layout only settle after events are
            // processed.
            QTRY_COMPARE(m_window->width(), width);
            // Only the search field stretches, within 100 to 300 pixels; its height and the other
            // two sizes stay fixed at every width.
            QTRY_VERIFY(m_toolbar->fldSearch()->width() >= 100 && m_toolbar->fldSearch()->width() <= 300);
            QCOMPARE(m_toolbar->fldSearch()->height(), 30);
            QCOMPARE(m_scanner->size(), QSize(95, 22));
            QCOMPARE(m_toolbar->popSearch()->size(), QSize(22, 22));
            for (QWidget* w : hosted) {
                QVERIFY(m_toolbar->toolbar()->isAncestorOf(w));
                QVERIFY(!content->isAncestorOf(w));
                QVERIFY(w->isVisible());
            }
        }
    }

    void testHostedControlsDoNotTriggerActions()
    {
        m_toolbar->build(true, true);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The spy records every buttonClicked emission; its first argument is the identifier of
        // the button.
        QSignalSpy triggered(m_toolbar, &MainToolbar::buttonClicked);
        QTest::mouseClick(m_toolbar->fldSearch(), Qt::LeftButton);
        QTest::mouseClick(m_scanner, Qt::LeftButton);
        QTest::keyClicks(m_toolbar->fldSearch(), QStringLiteral("abc"));
        QCOMPARE(triggered.count(), 0);
        // A real button click does.
        QTest::mouseClick(m_toolbar->toolbar()->widgetForAction(m_toolbar->action(QStringLiteral("Preferences"))),
                          Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("Preferences"));
    }

    // Identifier lookup ignores letter case (whois, scan, PREFERENCES map to the canonical
    // spelling); WhoIsResults has no menu twin, and hosted controls, the flexible space and an
    // empty string give empty results for both lookups.
    void testButtonsAreMenuTwins_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("WhoIs") << "WhoIs" << "WhoIs" << "FilePullWHOIS";
        QTest::newRow("other letter case") << "whois" << "WhoIs" << "FilePullWHOIS";
        QTest::newRow("Launch") << "Launch" << "Launch" << "DomainLaunchDomain";
        QTest::newRow("lower scan") << "scan" << "Scan" << "fileScanDomains";
        QTest::newRow("upper preferences") << "PREFERENCES" << "Preferences" << "ApplePreferences";
        QTest::newRow("results have no twin") << "whoisresults" << "WhoIsResults" << "";
        QTest::newRow("hosted control") << "fldSearch" << "" << "";
        QTest::newRow("flexible space") << WindowToolbar::FlexibleSpaceIdentifier << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void testButtonsAreMenuTwins()
    {
        QFETCH(QString, id);
        QFETCH(QString, button);
        QFETCH(QString, menuItem);
        // buttonIdentifier returns the canonical button identifier or an empty string, and
        // menuItemFor returns the menu item name or an empty string.
        QCOMPARE(MainToolbar::buttonIdentifier(id), button);
        QCOMPARE(MainToolbar::menuItemFor(id), menuItem);
        // Every twin is an item of the menu bar.
        if (!menuItem.isEmpty())
            QVERIFY(Menu::instance()->item(menuItem));
    }

    void testScanHeadingNamesTheGroup()
    {
        // The heading is the group name, a tab, then Status.
        QCOMPARE(MainToolbar::scannerHeading(QStringLiteral("Domain Library")), QStringLiteral("Domain Library\tStatus"));
        QCOMPARE(MainToolbar::scannerHeading(QStringLiteral("Clients")), QStringLiteral("Clients\tStatus"));
    }

    void testWhoIsResultsPopover()
    {
        m_toolbar->build(false, false);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // Before any lookup: the popover keeps its own first texts.
        const MainToolbar::WhoIsPopover before = m_toolbar->whoIsPopover(QString(), QString());
        QCOMPARE(before.heading, QString());
        QCOMPARE(before.query, QString());
        QCOMPARE(before.text, QString());
        QCOMPARE(before.height, m_window->centralWidget()->height());

        const QString text = QStringLiteral("Registrar: Example Registrar\nExpiry: 2030-01-01");
        const MainToolbar::WhoIsPopover p = m_toolbar->whoIsPopover(QStringLiteral("WhoIs Results: example.com"), text);
        QCOMPARE(p.heading, QStringLiteral("WhoIs Results: example.com"));
        // The query is the title without its leading WhoIs Results prefix, the same rule
        // queryFromTitle is tested for below.
        QCOMPARE(p.query, QStringLiteral("example.com"));
        QCOMPARE(p.text, text);

        // The arrow points at the "WhoIs Results" button from just below it.
        QWidget* button = m_toolbar->toolbar()->widgetForAction(m_toolbar->action(QStringLiteral("WhoIsResults")));
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        // QRect::bottom() is top + height - 1, so bottom() + 1 is the first screen row below the
        // button; the x test is strict, so the anchor falls inside the button and not on its edge.
        QVERIFY(p.anchor.x() > onScreen.left() && p.anchor.x() < onScreen.right());
        QCOMPARE(p.anchor.y(), onScreen.bottom() + 1);
    }

    void testNarrowWindowAnchorsToTheOverflowButton()
    {
        // Too narrow for every item, the last buttons go to the overflow menu: the arrow points
        // at the button that opens it, never at the hidden "WhoIs Results" button.
        m_toolbar->build(false, false);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // At 420 pixels wide the trailing buttons no longer fit; QTRY waits for the layout to hide
        // the WhoIs Results button.
        m_window->resize(420, 600);
        QWidget* results = m_toolbar->toolbar()->widgetForAction(m_toolbar->action(QStringLiteral("WhoIsResults")));
        QTRY_VERIFY(!results->isVisible());
        // itemShownBy gives the visible widget that now stands in for the hidden item, the
        // overflow button in this case.
        QWidget* shownBy = m_toolbar->toolbar()->itemShownBy(QStringLiteral("WhoIsResults"));
        QVERIFY(shownBy);
        QVERIFY(shownBy->isVisible());
        const QPoint anchor = m_toolbar->whoIsResultsAnchor();
        const QRect onScreen(shownBy->mapToGlobal(QPoint(0, 0)), shownBy->size());
        QVERIFY(anchor.x() >= onScreen.left() && anchor.x() <= onScreen.right());
        QCOMPARE(anchor.y(), onScreen.bottom() + 1);
        // Within the window, where the user just clicked.
        QVERIFY(m_window->frameGeometry().contains(anchor));
    }

    void testQueryFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::newRow("usual") << "WhoIs Results: example.com"
                               << "example.com";
        // Only one leading prefix is removed, so a doubled prefix leaves one behind.
        QTest::newRow("only the first removed") << "WhoIs Results: WhoIs Results: x.org"
                                                << "WhoIs Results: x.org";
        QTest::newRow("no prefix") << "example.com"
                                   << "example.com";
        QTest::newRow("empty") << ""
                               << "";
    }

    void testQueryFromTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QCOMPARE(MainToolbar::queryFromTitle(title), query);
    }

    void testScannerButtonMayComeAfterTheBuild()
    {
        // This test uses its own window and toolbar, not the ones from init; late is declared
        // after window, so it is destroyed first.
        QMainWindow window;
        MainToolbar late(&window);
        late.build(false, false);
        auto* button = new QWidget;
        late.setScannerButton(button);
        // A scanner widget set after build is still placed inside the toolbar at the fixed 95 by
        // 22 size.
        QVERIFY(late.toolbar()->isAncestorOf(button));
        QCOMPARE(button->size(), QSize(95, 22));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window through the Qt parent chain and freed with it.
    MainToolbar* m_toolbar = nullptr;
    // Ends up inside the toolbar (the size test checks this) and goes away with the window.
    QWidget* m_scanner = nullptr;
};

QTEST_MAIN(TestMainToolbar)
#include "TestMainToolbar.moc"
