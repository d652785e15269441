#include "mainwindow/MainToolbar.h"
#include "platform/SearchField.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"
#include "support/TempHome.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What the window behind the toolbar saw of each action.
struct WindowStandIn
{
    bool connected = true;
    QString selectedDomain;
    QString selectedGroup = QStringLiteral("Domain Library");
    QStringList lookups;
    QList<QUrl> opened;
    QStringList scannerHeadings;
    int preferencesShown = 0;
    bool showingWhoIs = false;
    QString whoIsTitle;
    QString whoIsText;
    QList<MainToolbar::WhoIsPopover> popovers;

    MainToolbar::Hooks hooks()
    {
        MainToolbar::Hooks h;
        h.amIConnected = [this] {
            return connected;
        };
        h.selectedDomainName = [this] {
            return selectedDomain;
        };
        h.startWhoIsLookup = [this](const QString& name) {
            lookups << name;
        };
        h.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        h.selectedGroupName = [this] {
            return selectedGroup;
        };
        h.showScanner = [this](const QString& heading) {
            scannerHeadings << heading;
        };
        h.showPreferences = [this] {
            ++preferencesShown;
        };
        h.showingWhoIs = [this] {
            return showingWhoIs;
        };
        h.whoIsTitle = [this] {
            return whoIsTitle;
        };
        h.whoIsText = [this] {
            return whoIsText;
        };
        h.openWhoIsPopover = [this](const MainToolbar::WhoIsPopover& p) {
            popovers << p;
            showingWhoIs = true;
        };
        return h;
    }
};

const QStringList buttonIds{"WhoIs", "Launch", "Scan", "Preferences", "WhoIsResults"};

} // namespace

class TestMainToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_window = std::make_unique<QMainWindow>();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("content"));
        m_window->setCentralWidget(content);
        m_window->resize(825, 620);
        m_scanner = new QWidget;
        m_scanner->setObjectName(QStringLiteral("cnvAutoscanButton"));
        m_toolbar = new MainToolbar(m_window.get());
        m_toolbar->setScannerButton(m_scanner);
        m_toolbar->popSearch()->addItems({QStringLiteral("Search Everything"), QStringLiteral("Search Registrars")});
        m_stand = WindowStandIn();
        m_toolbar->setHooks(m_stand.hooks());
    }

    void cleanup()
    {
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
        QCOMPARE(t->itemLabel(QStringLiteral("fldSearch")), QStringLiteral("Search"));
        QCOMPARE(t->itemLabel(QStringLiteral("popSearch")), QString());
        QCOMPARE(t->itemLabel(QStringLiteral("cnvAutoscanButton")), QString());
        // The two buttons for one domain start dimmed.
        QVERIFY(!m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        QVERIFY(!m_toolbar->action(QStringLiteral("Launch"))->isEnabled());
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

        m_toolbar->build(true, true);
        QVERIFY(m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        QVERIFY(m_toolbar->action(QStringLiteral("Launch"))->isEnabled());
        m_toolbar->build(false, false);
        QVERIFY(!m_toolbar->action(QStringLiteral("Launch"))->isEnabled());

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
            QTRY_COMPARE(m_window->width(), width);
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
        QSignalSpy triggered(m_toolbar, &MainToolbar::toolbarActionTriggered);
        QTest::mouseClick(m_toolbar->fldSearch(), Qt::LeftButton);
        QTest::mouseClick(m_scanner, Qt::LeftButton);
        QTest::keyClicks(m_toolbar->fldSearch(), QStringLiteral("abc"));
        QCOMPARE(triggered.count(), 0);
        // A real button click does.
        QTest::mouseClick(m_toolbar->toolbar()->widgetForAction(m_toolbar->action(QStringLiteral("Preferences"))),
                          Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(m_stand.preferencesShown, 1);
    }

    void testDispatchIgnoresCase_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("ran");
        QTest::newRow("Scan") << "Scan"
                              << "Scan";
        QTest::newRow("lower scan") << "scan"
                                    << "Scan";
        QTest::newRow("upper preferences") << "PREFERENCES"
                                           << "Preferences";
        QTest::newRow("whoisresults") << "whoisresults"
                                      << "WhoIsResults";
        QTest::newRow("hosted control") << "fldSearch"
                                        << "";
        QTest::newRow("flexible space") << WindowToolbar::FlexibleSpaceIdentifier << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void testDispatchIgnoresCase()
    {
        QFETCH(QString, id);
        QFETCH(QString, ran);
        m_toolbar->build(false, false);
        m_toolbar->ToolbarAction(id);
        QCOMPARE(m_stand.scannerHeadings.size(), ran == QLatin1String("Scan") ? 1 : 0);
        QCOMPARE(m_stand.preferencesShown, ran == QLatin1String("Preferences") ? 1 : 0);
        QCOMPARE(m_stand.popovers.size(), ran == QLatin1String("WhoIsResults") ? 1 : 0);
    }

    void testWhoIsWithoutConnection()
    {
        m_toolbar->build(true, true);
        m_stand.connected = false;
        m_stand.selectedDomain = QStringLiteral("example.com");
        m_toolbar->ToolbarAction(QStringLiteral("whois"));
        QCOMPARE(UserMessages::beepCount(), 1);
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("No Connection"));
        QCOMPARE(UserMessages::lastShown().explanation,
                 QStringLiteral("You don't appear to be connected to the internet. "
                                "Please check your connection and try again."));
        QVERIFY(m_stand.lookups.isEmpty());
    }

    void testWhoIsLooksUpTheSelectedDomain()
    {
        m_toolbar->build(true, true);
        m_stand.selectedDomain = QStringLiteral("example.com");
        m_toolbar->ToolbarAction(QStringLiteral("WhoIs"));
        QCOMPARE(m_stand.lookups, QStringList{QStringLiteral("example.com")});

        // While it runs, a second lookup can't start.
        m_toolbar->setWhoIsLookupRunning(true);
        QVERIFY(!m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        m_toolbar->build(true, true);
        QVERIFY(!m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());
        m_toolbar->ToolbarAction(QStringLiteral("WhoIs"));
        QCOMPARE(m_stand.lookups.size(), 1);
        m_toolbar->setWhoIsLookupRunning(false);
        QVERIFY(m_toolbar->action(QStringLiteral("WhoIs"))->isEnabled());

        // Nothing selected: nothing happens, and nothing is said.
        m_stand.selectedDomain.clear();
        m_toolbar->ToolbarAction(QStringLiteral("WhoIs"));
        QCOMPARE(m_stand.lookups.size(), 1);
        QCOMPARE(UserMessages::shown().size(), 0);
    }

    void testLaunchOpensOnlyTheDomainShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("plain") << "example.com"
                               << "http://example.com";
        QTest::newRow("sub-domain") << "www.shop.example.co.uk"
                                    << "http://www.shop.example.co.uk";
        QTest::newRow("other host behind @") << "bank.example@evil.example"
                                             << "";
        QTest::newRow("path") << "example.com/login"
                              << "";
        QTest::newRow("query") << "example.com?x=1"
                               << "";
        QTest::newRow("port") << "example.com:8080"
                              << "";
        QTest::newRow("blank inside") << "exa mple.com"
                                      << "";
    }

    void testLaunchOpensOnlyTheDomainShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        m_toolbar->build(true, true);
        m_stand.selectedDomain = name;
        m_toolbar->ToolbarAction(QStringLiteral("Launch"));
        if (url.isEmpty()) {
            QVERIFY(m_stand.opened.isEmpty());
            QCOMPARE(UserMessages::shown().size(), 1);
            QVERIFY(UserMessages::lastShown().explanation.contains(name));
        } else {
            QCOMPARE(m_stand.opened, QList<QUrl>{QUrl(url)});
            QCOMPARE(UserMessages::shown().size(), 0);
        }
    }

    void testScanHeadingNamesTheGroup()
    {
        m_toolbar->build(false, false);
        m_toolbar->ToolbarAction(QStringLiteral("Scan"));
        m_stand.selectedGroup = QStringLiteral("Clients");
        m_toolbar->ToolbarAction(QStringLiteral("Scan"));
        QCOMPARE(m_stand.scannerHeadings,
                 QStringList({QStringLiteral("Domain Library\tStatus"), QStringLiteral("Clients\tStatus")}));
    }

    void testWhoIsResultsPopover()
    {
        m_toolbar->build(false, false);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // Before any lookup: the popover keeps its own first texts.
        m_toolbar->ToolbarAction(QStringLiteral("WhoIsResults"));
        QCOMPARE(m_stand.popovers.size(), 1);
        QCOMPARE(m_stand.popovers[0].heading, QString());
        QCOMPARE(m_stand.popovers[0].query, QString());
        QCOMPARE(m_stand.popovers[0].text, QString());
        QCOMPARE(m_stand.popovers[0].height, m_window->centralWidget()->height());

        // One at a time.
        m_toolbar->ToolbarAction(QStringLiteral("WhoIsResults"));
        QCOMPARE(m_stand.popovers.size(), 1);

        m_stand.showingWhoIs = false; // the popover closed
        m_stand.whoIsTitle = QStringLiteral("WhoIs Results: example.com");
        m_stand.whoIsText = QStringLiteral("Registrar: Example Registrar\nExpiry: 2030-01-01");
        m_toolbar->ToolbarAction(QStringLiteral("WhoIsResults"));
        QCOMPARE(m_stand.popovers.size(), 2);
        const auto& p = m_stand.popovers[1];
        QCOMPARE(p.heading, QStringLiteral("WhoIs Results: example.com"));
        QCOMPARE(p.query, QStringLiteral("example.com"));
        QCOMPARE(p.text, m_stand.whoIsText);

        // The arrow points at the "WhoIs Results" button from just below it.
        QWidget* button = m_toolbar->toolbar()->widgetForAction(m_toolbar->action(QStringLiteral("WhoIsResults")));
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY(p.anchor.x() > onScreen.left() && p.anchor.x() < onScreen.right());
        QCOMPARE(p.anchor.y(), onScreen.bottom() + 1);
    }

    void testQueryFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::newRow("usual") << "WhoIs Results: example.com"
                               << "example.com";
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
        QMainWindow window;
        MainToolbar late(&window);
        late.build(false, false);
        auto* button = new QWidget;
        late.setScannerButton(button);
        QVERIFY(late.toolbar()->isAncestorOf(button));
        QCOMPARE(button->size(), QSize(95, 22));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QMainWindow> m_window;
    MainToolbar* m_toolbar = nullptr;
    QWidget* m_scanner = nullptr;
    WindowStandIn m_stand;
};

QTEST_MAIN(TestMainToolbar)
#include "TestMainToolbar.moc"
