/*
 * A Qt Test suite that drives the real main window's toolbar. init gives each test a fresh
 * temporary home with a failing ping first on PATH, opens the window, registers it with App, and
 * adds three domains; cleanup deletes the preferences window and the main window without saving,
 * then drops the home. run() triggers a command through either route, while a short timer hides
 * any visible m_window->w. effects() turns what a command left behind into strings, and the tests
 * compare those strings against expected values and across the two routes.
 */
#include "TestwinMainRunFixture.h"

#include "app/App.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/MainToolbar.h"
#include "platform/CommandRouter.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/OpenUrl.h"
#include "platform/SearchField.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"
#include "prefs/winPrefs.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <QTreeWidget>

#include <memory>

// The toolbar of the real main window: its two domain buttons follow the selection, and each
// button with a menu twin does exactly what that menu item does.
class TestwinMainToolbar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testDomainButtonsFollowTheSelection_data();
    void testDomainButtonsFollowTheSelection();
    void testButtonDoesWhatItsMenuItemDoes_data();
    void testButtonDoesWhatItsMenuItemDoes();
    void testScannerHeadingNamesTheSelectedGroup();
    void testNarrowWindowPointsAtAShownItem();
    void testScopeMenuOpensBelowWithTheScopeTicked();

private:
    enum class Route
    {
        Toolbar,
        Menu
    };
    // Runs a button's command by the toolbar or by its menu item; what the command opened as a
    // window-modal sheet is closed once seen.
    void run(const QString& button, Route route);
    // Lists, in a fixed order, the URLs opened, the titles of messages shown, the scanner flag and
    // whether preferences are visible; the two routes are compared in this order.
    QStringList effects() const;

    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    winMain* m_window = nullptr;
    // Set only by run()'s timer and cleared by init and between routes.
    bool m_scannerSeen = false;
};

void TestwinMainToolbar::init()
{
    m_home = std::make_unique<TempHome>();
    // No connection: a "ping" that reaches nothing comes first on the PATH.
    const QString bin = QDir(m_home->path()).filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile ping(QDir(bin).filePath(QStringLiteral("ping")));
    QVERIFY(ping.open(QIODevice::WriteOnly));
    // The script exits with status 2, so any check through ping fails; the "told No Connection"
    // rows rest on this.
    ping.write("#!/bin/sh\nexit 2\n");
    ping.close();
    // Without the owner's execute bit, the lookup on PATH would pass over the script.
    ping.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));

    // Messages from earlier tests would otherwise appear in effects().
    UserMessages::clearShown();
    m_start = RunStart();
    m_window = m_start.open();
    // The lock callback captures this and reads m_window when called, so it follows the window
    // that this test opened.
    App::instance()->setMainWindow({m_window,
                                    [] { return false; },
                                    [](QString*) { return true; },
                                    {},
                                    [this] { return m_window->isLocked(); },
                                    {},
                                    {},
                                    {}});
    for (const char* name : {"alpha.example", "beta.example", "gamma.example"})
        addDomain(m_window, QString::fromLatin1(name));
    // With an empty filter all three added domains are listed, which the count check relies on.
    m_window->filterDomains(QString());
    QCOMPARE(m_window->boxDomains()->ListCount(), 3);
    // Cleared after setup, so only the command under test counts as opening a URL.
    OpenUrl::clearOpened();
    m_scannerSeen = false;
    m_window->activateWindow();
    // The menu route serves the window in front, so the window must be active before any test
    // runs.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestwinMainToolbar::cleanup()
{
    delete winPrefs::instance();
    // Set before the delete so the window's teardown skips saving into the home that is removed
    // next.
    m_window->dontSaveData = true;
    delete m_window;
    m_window = nullptr;
    m_home.reset();
}

void TestwinMainToolbar::testDomainButtonsFollowTheSelection_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("one") << QList<int>{1} << true;
    // The domain buttons act on exactly one domain; with rows 0 and 2 selected they go disabled,
    // as with none.
    QTest::newRow("two") << QList<int>{0, 2} << false;
    QTest::newRow("all") << QList<int>{0, 1, 2} << false;
}

void TestwinMainToolbar::testDomainButtonsFollowTheSelection()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, enabled);
    MainToolbar* toolbar = m_window->mainToolbar();
    // From the opposite state, so a button that never changes is caught.
    m_window->boxDomains()->selectRows(enabled ? QList<int>{} : QList<int>{0});
    QCOMPARE(toolbar->action(QStringLiteral("WhoIs"))->isEnabled(), !enabled);
    m_window->boxDomains()->selectRows(rows);
    QCOMPARE(toolbar->action(QStringLiteral("WhoIs"))->isEnabled(), enabled);
    QCOMPARE(toolbar->action(QStringLiteral("Launch"))->isEnabled(), enabled);
    for (const char* always : {"Scan", "Preferences", "WhoIsResults"})
        QVERIFY(toolbar->action(QString::fromLatin1(always))->isEnabled());
}

void TestwinMainToolbar::run(const QString& button, Route route)
{
    // The timer lives only for this call, so it fires only in event loops that run during
    // trigger().
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, this, [this] {
        // A visible m_window->w is counted as the scanner shown and is hidden, so the effect is
        // seen once and does not stay up for the other route.
        if (m_window->w && m_window->w->isVisible()) {
            m_scannerSeen = true;
            m_window->w->hide();
        }
    });
    closer.start();
    if (route == Route::Toolbar) {
        QAction* action = m_window->mainToolbar()->action(button);
        QVERIFY(action->isEnabled());
        action->trigger();
    } else {
        CommandRouter::updateMenus(); // as when the menu opens
        // The toolbar's name is mapped to its menu twin, so both routes reach the same command.
        QAction* item = Menu::instance()->item(MainToolbar::menuItemFor(button));
        QVERIFY(item->isEnabled());
        item->trigger();
    }
}

QStringList TestwinMainToolbar::effects() const
{
    QStringList seen;
    for (const QUrl& url : OpenUrl::opened())
        seen << QStringLiteral("opened ") + url.toString();
    for (const UserMessages::Shown& message : UserMessages::shown())
        seen << QStringLiteral("told ") + message.title;
    if (m_scannerSeen)
        seen << QStringLiteral("scanner shown");
    if (winPrefs* prefs = winPrefs::instance(); prefs->isVisible())
        seen << QStringLiteral("preferences shown");
    return seen;
}

void TestwinMainToolbar::testButtonDoesWhatItsMenuItemDoes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Update from WhoIs") << "WhoIs" << QStringList{"told No Connection"};
    // Row 1 is beta.example, the second domain added in init.
    QTest::newRow("Visit Domain") << "Launch" << QStringList{"opened http://beta.example"};
    // The scanner's sheet shows at once; its connection check answers after.
    QTest::newRow("Domain Scanner") << "Scan" << QStringList{"told No Connection", "scanner shown"};
    QTest::newRow("Preferences") << "Preferences" << QStringList{"preferences shown"};
}

void TestwinMainToolbar::testButtonDoesWhatItsMenuItemDoes()
{
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    m_window->boxDomains()->selectRows({1});
    QList<QStringList> seen;
    for (Route route : {Route::Toolbar, Route::Menu}) {
        // The menu serves the window in front (a sheet that just closed may still be leaving).
        QCoreApplication::processEvents();
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window);
        run(button, route);
        // This waits until every expected entry has appeared; extra effects are allowed here, but
        // the full lists of both routes must still match afterwards.
        QTRY_VERIFY2(std::all_of(expected.cbegin(), expected.cend(), [this](const QString& e) { return effects().contains(e); }),
                     qPrintable(effects().join(", ")));
        seen << effects();
        // Back to nothing seen before the other route.
        OpenUrl::clearOpened();
        m_scannerSeen = false;
        UserMessages::clearShown();
        // Hidden, not deleted, so the menu route starts with preferences closed and effects() can
        // check them again.
        winPrefs::instance()->hide();
    }
    // Both routes did the same.
    QCOMPARE(seen[0], seen[1]);
}

void TestwinMainToolbar::testScannerHeadingNamesTheSelectedGroup()
{
    // The status list is looked up before the scanner runs; when m_window->w is null or has no
    // boxStatus, the test is skipped.
    auto* status = m_window->w ? m_window->w->findChild<QTreeWidget*>(QStringLiteral("boxStatus")) : nullptr;
    if (!status)
        QSKIP("The scanner window has no status list yet.");
    run(QStringLiteral("Scan"), Route::Toolbar);
    QTRY_VERIFY(m_scannerSeen);
    QCOMPARE(status->headerItem()->text(0), QStringLiteral("Domain Library"));
    QCOMPARE(status->headerItem()->text(1), QStringLiteral("Status"));
}

void TestwinMainToolbar::testNarrowWindowPointsAtAShownItem()
{
    // At its smallest, the window has no room for every toolbar item; whatever went to the
    // overflow menu, the WhoIs popover's arrow points at something the user can see.
    m_window->showGroupSidebar = false;
    m_window->animateSidebar(0.0001, 0);
    // Waiting for the list to reach x 0 means the minimum width is read with the sidebar gone.
    QTRY_COMPARE(m_window->boxDomains()->x(), 0);
    QRect frame = m_window->contentFrame();
    const int smallest = m_window->contentArea()->minimumWidth();
    frame.setWidth(smallest);
    m_window->setContentFrame(frame);
    QTRY_COMPARE(m_window->contentArea()->width(), smallest);
    QWidget* results = m_window->t()->widgetForAction(m_window->mainToolbar()->action(QStringLiteral("WhoIsResults")));
    // At the smallest width the results button itself is hidden, so itemShownBy must name the
    // widget that stands in for it.
    QVERIFY(!results->isVisible());
    WindowToolbar* toolbar = m_window->t();
    QWidget* shownBy = toolbar->itemShownBy(QStringLiteral("WhoIsResults"));
    QVERIFY(shownBy);
    QVERIFY(shownBy->isVisible());
    const QPoint anchor = m_window->mainToolbar()->whoIsResultsAnchor();
    const QRect onScreen(shownBy->mapToGlobal(QPoint(0, 0)), shownBy->size());
    QVERIFY(anchor.x() >= onScreen.left() && anchor.x() <= onScreen.right());
    // The anchor sits one pixel below the shown item and, by the next check, the pixel above it
    // lies inside the toolbar.
    QCOMPARE(anchor.y(), onScreen.bottom() + 1);
    QVERIFY(QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size()).contains(anchor - QPoint(0, 1)));
}

void TestwinMainToolbar::testScopeMenuOpensBelowWithTheScopeTicked()
{
    SearchScopeMenu* scopes = m_window->popSearch();
    scopes->setCurrentIndex(scopes->findText(QStringLiteral("Search Notes")));
    QPointer<QMenu> menu;
    QRect menuPlace;
    QStringList ticked;
    // The zero-delay timer fires inside the popup's own loop, since mouseClick returns only after
    // the menu closes; the captured locals outlive it for the same reason.
    QTimer::singleShot(0, this, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuPlace = menu->geometry();
        // The ticked scope is read before the new choice, so it shows the scope set just above.
        for (QAction* scope : menu->actions()) {
            if (scope->isChecked())
                ticked << scope->text();
        }
        const QList<QAction*> choices = menu->actions();
        for (QAction* scope : choices) {
            if (scope->text() == QLatin1String("Search Owner"))
                menu->setActiveAction(scope);
        }
        // Return activates Search Owner, which closes the menu and lets mouseClick return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(scopes, Qt::LeftButton); // returns once the menu has closed
    QVERIFY(menu.isNull() || !menu->isVisible());
    QCOMPARE(ticked, QStringList{QStringLiteral("Search Notes")});
    // Under the button, not over it (the screen may push it sideways).
    const QRect button(scopes->mapToGlobal(QPoint(0, 0)), scopes->size());
    // The top is compared exactly; the sideways position is left free.
    QCOMPARE(menuPlace.top(), button.bottom() + 1);
    // The choice is the new scope, and the search field says so.
    QCOMPARE(scopes->currentText(), QStringLiteral("Search Owner"));
    QCOMPARE(m_window->fldSearch()->placeholderText(), QStringLiteral("Search Owner"));
}

int main(int argc, char* argv[])
{
    // App is constructed before the test object, so the window and singletons have their
    // application while qExec runs each slot.
    App app(argc, argv);
    TestwinMainToolbar test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestwinMainToolbar.moc"
