/*
 * Tests the shared Menu tree that every window's menu bar is built from. It checks that the tree
 * is built once, that top menus and their entries come in a fixed order, and that each named item
 * has the right caption, stored shortcut text, default key sequence, auto-enable flag and kind. It
 * also checks that lookup by name ignores letter case, that separators carry no text, and that
 * stored shortcut text turns into Qt key sequences. Each *_data method supplies rows that the
 * method of the same name without the suffix runs once per row.
 */
#include "platform/Menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

// The menu bar's tree is what every window binds and enables against: names, captions, shortcuts
// and defaults must be exactly the program's.
class TestMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Menu is a singleton built on first call: a second instance() must return the same pointer,
    // and the free FileNewDomain() accessor must hand back the very action found by name, so both
    // routes reach one object.
    void testBuiltOnce()
    {
        Menu* menu = Menu::instance();
        QCOMPARE(Menu::instance(), menu);
        QCOMPARE(menu->item(QStringLiteral("FileNewDomain")), FileNewDomain());
        // 59 counts every name in the tree, top menus, submenus and separators included, so adding
        // or removing any entry changes it.
        QCOMPARE(menu->itemNames().size(), 59);
    }

    void testTopMenusInOrder()
    {
        QStringList names, captions;
        for (QMenu* top : Menu::instance()->topMenus()) {
            names << top->objectName();
            captions << top->title();
        }
        // Top menus come back in menu-bar order; object names and titles are compared separately,
        // so a reordered menu and a renamed caption each fail on their own.
        QCOMPARE(names,
                 (QStringList{"UntitledMenu3", "UntitledMenu0", "ViewMenu", "Domain", "WindowMenu", "HelpMenu"}));
        QCOMPARE(captions, (QStringList{"File", "Edit", "View", "Domain", "Window", "Help"}));
    }

    // Each row names a menu or submenu and lists its actions' object names in display order;
    // separators and submenus appear as entries of their own.
    void testMenuContents_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "UntitledMenu3"
                              << QStringList{"FileNewDomain", "FileNewGroup", "UntitledSeparator0", "fileSave",
                                             "FileBackupDomainLibrary", "UntitledSeparator", "FileExportDomainList",
                                             "fileImport", "UntitledMenu4", "FileClose", "FileQuit"};
        QTest::newRow("Edit") << "UntitledMenu0"
                              << QStringList{"EditUndo", "UntitledMenu2", "EditCut", "EditCopy", "EditPaste",
                                             "EditClear", "UntitledMenu1", "EditSelectAll", "EditDuplicateDomain",
                                             "UntitledSeparator5", "EditEditDNSShortcuts", "EditEditLoginShortcuts",
                                             "UntitledSeparator2", "ApplePreferences"};
        QTest::newRow("View") << "ViewMenu"
                              << QStringList{"ViewSortDomainsby", "UntitledSeparator3", "ViewShowInactiveDomains",
                                             "viewPasswords", "ViewShowGroupsSidebar", "UntitledSeparator4"};
        // Submenus are looked up by the same menu(name) call as top menus, so the sort submenu
        // gets a row of its own.
        QTest::newRow("Sort") << "ViewSortDomainsby"
                              << QStringList{"SortDomainsbyDomainName", "SortDomainsbyExpiration",
                                             "SortDomainsbyRegistrar", "SortDomainsbyDNS", "SortDomainsByGroup",
                                             "SortDomainsbyCustomMyOwnOrder"};
        QTest::newRow("Domain") << "Domain"
                                << QStringList{"FilePullWHOIS", "DomainLaunchDomain", "DomainTestDomainsFTPSettings",
                                               "UntitledSeparator1", "DomainMakeDomainInactive", "UntitledMenu6",
                                               "fileScanDomains", "DomainUpdateDomainsfromWhoIs"};
        QTest::newRow("Window") << "WindowMenu"
                                << QStringList{"WindowMainWindow", "UntitledSeparator6", "WindowMinimize",
                                               "windowReset"};
        QTest::newRow("Help") << "HelpMenu"
                              << QStringList{"HelpQuilloryHelp", "AppleAboutQuillory", "AppleProvideFeedback",
                                             "HelpCheckForUpdate"};
    }

    void testMenuContents()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        QStringList shown;
        // actions() returns the menu's entries in display order, so the comparison checks order as
        // well as membership.
        for (QAction* action : Menu::instance()->menu(menu)->actions())
            shown << action->objectName();
        QCOMPARE(shown, items);
    }

    // Rows pair a name with its caption, the shortcut as stored text, the default key sequence it
    // turns into, and whether the item is enabled automatically; empty stored text always goes
    // with an empty key sequence.
    void testItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("autoEnable");

        // Stored text spells the modifiers "Cmd" and "Option"; the expected default sequences use
        // Ctrl and Alt in their place, as every row shows.
        QTest::newRow("new domain") << "FileNewDomain" << "New Domain" << "Cmd+N" << QKeySequence("Ctrl+N") << true;
        QTest::newRow("new group") << "FileNewGroup" << "New Group" << "Cmd+Shift+N" << QKeySequence("Ctrl+Shift+N")
                                   << true;
        QTest::newRow("save") << "fileSave" << "Save Domain Library" << "Cmd+S" << QKeySequence("Ctrl+S") << true;
        QTest::newRow("backup") << "FileBackupDomainLibrary" << "Backup Domain Library..." << "Cmd+B"
                                << QKeySequence("Ctrl+B") << true;
        QTest::newRow("close") << "FileClose" << "Close Window" << "Cmd+W" << QKeySequence("Ctrl+W") << false;
        QTest::newRow("quit") << "FileQuit" << "Quit" << "Cmd+Q" << QKeySequence("Ctrl+Q") << true;
        QTest::newRow("copy") << "EditCopy" << "Copy" << "Cmd+C" << QKeySequence("Ctrl+C") << false;
        QTest::newRow("clear") << "EditClear" << "Clear" << "" << QKeySequence() << false;
        QTest::newRow("select all") << "EditSelectAll" << "Select All" << "Cmd+A" << QKeySequence("Ctrl+A") << false;
        QTest::newRow("duplicate") << "EditDuplicateDomain" << "Duplicate Domain" << "" << QKeySequence() << true;
        QTest::newRow("dns shortcuts") << "EditEditDNSShortcuts" << QString::fromUtf8("Edit DNS Shortcuts\u2026") << ""
                                       << QKeySequence() << true;
        QTest::newRow("group sort") << "SortDomainsByGroup" << "Group" << "Cmd+5" << QKeySequence("Ctrl+5") << true;
        QTest::newRow("inactive") << "ViewShowInactiveDomains" << "Show Inactive Domains" << "Cmd+Option+I"
                                  << QKeySequence("Ctrl+Alt+I") << true;
        QTest::newRow("sidebar") << "ViewShowGroupsSidebar" << "Show Groups Sidebar" << "Cmd+Option+S"
                                 << QKeySequence("Ctrl+Alt+S") << true;
        QTest::newRow("make inactive") << "DomainMakeDomainInactive" << "Make Domain Inactive" << "Cmd+-"
                                       << QKeySequence("Ctrl+-") << true;
        QTest::newRow("scan") << "fileScanDomains" << "Scan Domains..." << "Cmd+Shift+S"
                              << QKeySequence("Ctrl+Shift+S") << true;
        QTest::newRow("reset") << "windowReset" << "Reset Window Placement" << "" << QKeySequence() << true;
        QTest::newRow("manual") << "HelpQuilloryHelp" << "Quillory Manual" << "Cmd+?" << QKeySequence("Ctrl+?")
                                << true;
        QTest::newRow("about") << "AppleAboutQuillory" << "About Quillory..." << "" << QKeySequence() << true;
        QTest::newRow("preferences") << "ApplePreferences" << "Preferences..." << "Cmd+," << QKeySequence("Ctrl+,")
                                     << true;
        // Top menus are items too, each with a caption, no shortcut and its own auto-enable flag:
        // false for File and Help, true for View.
        QTest::newRow("file menu") << "UntitledMenu3" << "File" << "" << QKeySequence() << false;
        QTest::newRow("view menu") << "ViewMenu" << "View" << "" << QKeySequence() << true;
        QTest::newRow("help menu") << "HelpMenu" << "Help" << "" << QKeySequence() << false;
    }

    void testItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, stored);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, autoEnable);
        Menu* menu = Menu::instance();
        QAction* action = menu->item(name);
        QVERIFY(action);
        QCOMPARE(action->objectName(), name);
        QCOMPARE(action->text(), caption);
        // storedShortcut and defaultShortcut are read by name from the Menu, not from the action,
        // so both are checked against the row.
        QCOMPARE(menu->storedShortcut(name), stored);
        QCOMPARE(menu->defaultShortcut(name), keys);
        QCOMPARE(menu->autoEnable(name), autoEnable);
        // Lookup ignores letter case.
        QCOMPARE(menu->item(name.toUpper()), action);
    }

    // Because lookup ignores case, two names differing only in letter case would leave one
    // unreachable, so each name's lower-case form must be new. An unknown name must yield a null
    // action.
    void testNamesUniqueIgnoringCase()
    {
        QSet<QString> seen;
        for (const QString& name : Menu::instance()->itemNames()) {
            QVERIFY2(!seen.contains(name.toLower()), qPrintable(name));
            seen.insert(name.toLower());
        }
        QVERIFY(!Menu::instance()->item(QStringLiteral("NoSuchItem")));
    }

    void testKinds()
    {
        Menu* menu = Menu::instance();
        // Kind comes from the tree's own data, not from the name: UntitledMenu4 is a Separator and
        // ViewSortDomainsby a SubMenu.
        QCOMPARE(menu->kind("FileQuit"), Menu::Kind::Quit);
        QCOMPARE(menu->kind("ApplePreferences"), Menu::Kind::Preferences);
        QCOMPARE(menu->kind("AppleProvideFeedback"), Menu::Kind::ApplicationMenu);
        QCOMPARE(menu->kind("ViewSortDomainsby"), Menu::Kind::SubMenu);
        QCOMPARE(menu->kind("UntitledMenu4"), Menu::Kind::Separator);
        QVERIFY(menu->item("UntitledMenu4")->isSeparator());
        // Sort choices are checkable and start unchecked; viewPasswords is a plain command, not a
        // toggle.
        QVERIFY(menu->item("SortDomainsbyDNS")->isCheckable());
        QVERIFY(!menu->item("SortDomainsbyDNS")->isChecked());
        QVERIFY(!menu->item("viewPasswords")->isCheckable());
    }

    void testSeparatorsShowNoText()
    {
        // A separator's text is drawn as a section title by the style: a "-" at its left.
        int separators = 0;
        for (const QString& name : Menu::instance()->itemNames()) {
            if (Menu::instance()->kind(name) != Menu::Kind::Separator)
                continue;
            ++separators;
            QAction* item = Menu::instance()->item(name);
            QVERIFY2(item->isSeparator(), qPrintable(name));
            QVERIFY2(item->text().isEmpty(), qPrintable(name));
        }
        // Without this the loop would pass vacuously if no item were of the Separator kind.
        QVERIFY(separators > 0);
    }

    // Counts over every item, menus and separators included; a caption ending in the single
    // ellipsis character does not end in three dots, so switching one caption between the two
    // forms moves one from one count to the other.
    void testThreeDotsAndEllipsis()
    {
        int threeDots = 0, ellipsis = 0;
        for (const QString& name : Menu::instance()->itemNames()) {
            const QString text = Menu::instance()->item(name)->text();
            threeDots += text.endsWith(QLatin1String("..."));
            ellipsis += text.endsWith(QChar(0x2026));
        }
        QCOMPARE(threeDots, 8);
        QCOMPARE(ellipsis, 2);
    }

    // Exactly one group of item names, these two, may come back; giving any other item a key
    // already in use is expected to fail here.
    void testOnlyMainWindowAndSortShareAKey()
    {
        QCOMPARE(Menu::instance()->sharedShortcuts(),
                 (QList<QStringList>{{"SortDomainsbyDomainName", "WindowMainWindow"}}));
    }

    void testKeySequences_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QKeySequence>("keys");
        // Each stored text must equal the sequence built from Qt's modifier and key flags: Cmd as
        // CTRL, Option as ALT, and punctuation such as "-", "?" or "," as its own key code.
        QTest::newRow("plain") << "Cmd+N" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("shift") << "Cmd+Shift+N" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
        QTest::newRow("option") << "Cmd+Option+I" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I);
        QTest::newRow("minus") << "Cmd+-" << QKeySequence(Qt::CTRL | Qt::Key_Minus);
        QTest::newRow("question") << "Cmd+?" << QKeySequence(Qt::CTRL | Qt::Key_Question);
        QTest::newRow("comma") << "Cmd+," << QKeySequence(Qt::CTRL | Qt::Key_Comma);
        QTest::newRow("digit") << "Cmd+1" << QKeySequence(Qt::CTRL | Qt::Key_1);
        // Empty stored text gives an empty sequence, meaning no shortcut.
        QTest::newRow("none") << "" << QKeySequence();
    }

    void testKeySequences()
    {
        QFETCH(QString, stored);
        QFETCH(QKeySequence, keys);
        // toKeySequence is static, so it is checked apart from the tree.
        QCOMPARE(Menu::toKeySequence(stored), keys);
    }

    // Each createMenuBar call makes a new bar, yet the two bars' action lists compare equal as
    // lists of pointers: both windows show the same QAction objects, so enabling or checking one
    // shows in both.
    void testEveryWindowShowsTheSameItems()
    {
        QMainWindow first, second;
        first.setMenuBar(Menu::instance()->createMenuBar());
        second.setMenuBar(Menu::instance()->createMenuBar());
        QCOMPARE(first.menuBar()->actions(), second.menuBar()->actions());
        QCOMPARE(first.menuBar()->actions().size(), 6);
        // The first top menu is File, whose first entry must be the shared FileNewDomain action
        // itself.
        QCOMPARE(first.menuBar()->actions().first()->menu()->actions().first(), FileNewDomain());
    }
};

// QTEST_MAIN provides the widgets application object the main windows and menu bars need.
QTEST_MAIN(TestMenu)
#include "TestMenu.moc"
