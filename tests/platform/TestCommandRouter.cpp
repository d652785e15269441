/*
 * Checks how CommandRouter sends a menu command through CommandTarget handlers: to the focused
 * widget, then the front window, then the application target, stopping at the first handler that
 * returns true. Handlers are bound by name with addMenuHandler, names match without regard to
 * case, and a target can wrap all its bound handlers at once. Before a shortcut is matched the
 * router runs a menu update that calls each level's Event_EnableMenuItems, so disabled items do
 * not fire and a key shared by two items goes to the one that can act. Window, Field and AppTarget
 * record in ran the names of handlers that ran. init installs a fresh AppTarget as the application
 * target, and cleanup unregisters it and hides every window.
 */
#include "platform/CommandRouter.h"
#include "platform/CommandTarget.h"
#include "platform/editFieldSelector.h"
#include "platform/Menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace {

// A window that records which of its handlers ran.
class Window : public QMainWindow, public CommandTarget
{
public:
    // Names of this target's handlers in the order they ran, spelled as they were bound.
    QStringList ran;
    // Optional rule run during the menu update; left empty, the window enables nothing itself.
    std::function<void()> enabling;

    Window()
    {
        // The menu bar comes from the shared Menu, whose items the tests look up by name.
        setMenuBar(Menu::instance()->createMenuBar());
        resize(300, 200);
    }
    void bind(const QString& name, bool result)
    {
        // The name is recorded as bound, in its own case, which shows which spelling was matched;
        // result tells the router whether the command was consumed.
        addMenuHandler(name, [this, name, result] {
            ran << name;
            return result;
        });
    }
    void Event_EnableMenuItems() override
    {
        if (enabling)
            enabling();
    }
};

class Field : public QLineEdit, public CommandTarget
{
public:
    QStringList ran;
    explicit Field(QWidget* parent)
        : QLineEdit(parent)
    {
    }
    void bind(const QString& name, bool result)
    {
        addMenuHandler(name, [this, name, result] {
            ran << name;
            return result;
        });
    }
};

class AppTarget : public CommandTarget
{
public:
    QStringList ran;
    int updates = 0;
    void bind(const QString& name, bool result)
    {
        addMenuHandler(name, [this, name, result] {
            ran << name;
            return result;
        });
    }
    void Event_EnableMenuItems() override
    {
        ++updates;
        // The application's rule: turns on Main Window, which testMenuUpdateDefaults checks.
        Menu::instance()->item(QStringLiteral("WindowMainWindow"))->setEnabled(true);
    }
};

void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    // QVERIFY returns from this helper only, so a failure here does not stop the calling test by
    // itself.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

// A chosen item reaches the focused control, then the front window, then the application, and
// the menu update runs before every shortcut is matched.
class TestCommandRouter : public QObject
{
    Q_OBJECT

private:
    // Owns the application target; init replaces it before each test, so handlers and update
    // counts never carry over.
    std::unique_ptr<AppTarget> m_appOwner;
    AppTarget* app() { return m_appOwner.get(); }

private Q_SLOTS:
    void init()
    {
        m_appOwner = std::make_unique<AppTarget>();
        // Makes sure the shared Menu exists before any window builds its menu bar from it.
        Menu::instance();
        CommandRouter::setApplicationTarget(app());
    }

    void cleanup()
    {
        // The target is unregistered before init replaces m_appOwner, so the router holds no
        // pointer to a freed target.
        CommandRouter::setApplicationTarget(nullptr);
        const auto windows = QApplication::topLevelWidgets();
        // Hiding leftover windows keeps them from being the front window in the next test.
        for (QWidget* w : windows)
            w->hide();
    }

    void testLevelsInOrder_data()
    {
        QTest::addColumn<bool>("focusResult");
        QTest::addColumn<bool>("windowResult");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("focus consumes") << true << true << QStringList{"focus"};
        QTest::newRow("focus passes on") << false << true << QStringList{"focus", "window"};
        QTest::newRow("all pass on") << false << false << QStringList{"focus", "window", "app"};
    }

    void testLevelsInOrder()
    {
        QFETCH(bool, focusResult);
        QFETCH(bool, windowResult);
        QFETCH(QStringList, expected);

        Window window;
        auto* field = new Field(&window);
        window.setCentralWidget(field);
        QStringList order;
        // The three levels bind the same command in three spellings, so each row also shows names
        // match regardless of case.
        field->addMenuHandler("FileNewDomain", [&] {
            order << "focus";
            return focusResult;
        });
        window.addMenuHandler("filenewdomain", [&] {
            order << "window";
            return windowResult;
        });
        app()->addMenuHandler("FILENEWDOMAIN", [&] {
            order << "app";
            return true;
        });
        showActive(&window);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // dispatch is true in every row, because some level consumes the command; in the last row
        // it is the application's handler.
        QVERIFY(CommandRouter::dispatch("FileNewDomain"));
        QCOMPARE(order, expected);
    }

    void testNothingBoundRunsNothing()
    {
        Window window;
        showActive(&window);
        QVERIFY(!CommandRouter::dispatch("EditDuplicateDomain"));
        // With no handler at any level, canReach is false as well.
        QVERIFY(!CommandRouter::canReach("EditDuplicateDomain"));
    }

    void testBindingNamesIgnoreCase()
    {
        Window window;
        window.bind("fileClose", true);
        window.bind("SortDomainsbyGroup", true);
        window.bind("domainUpdateDomainsfromWhoIs", true);
        showActive(&window);
        // Triggering the item reaches the window through the router; ran holds the names as bound,
        // not as the items are spelled.
        Menu::instance()->item("SortDomainsByGroup")->trigger();
        Menu::instance()->item("DomainUpdateDomainsfromWhoIs")->trigger();
        QCOMPARE(window.ran, (QStringList{"SortDomainsbyGroup", "domainUpdateDomainsfromWhoIs"}));
    }

    // A guard wrapped around a target's handlers stands in front of every one bound, and of no
    // name left unbound.
    void testWrapGuardsEveryBoundHandler()
    {
        Window window;
        window.bind("fileClose", true);
        window.bind("SortDomainsbyGroup", false);
        bool guarded = true;
        // The wrapper gets each bound handler and returns its replacement; this one answers true
        // without calling the handler while guarded is set.
        window.wrapMenuHandlers([&guarded](CommandTarget::Handler handler) -> CommandTarget::Handler {
            return [&guarded, handler] {
                return guarded || handler();
            };
        });
        QCOMPARE(window.runMenuHandler("FileClose"), std::optional(true));
        QCOMPARE(window.runMenuHandler("SortDomainsbyGroup"), std::optional(true));
        QVERIFY(window.ran.isEmpty());
        // An unbound name gives no value, so wrapping added no handler for it.
        QVERIFY(!window.runMenuHandler("fileSave").has_value());
        guarded = false;
        // With the guard off the wrapped handler runs and its false passes through.
        QCOMPARE(window.runMenuHandler("SortDomainsbyGroup"), std::optional(false));
        QCOMPARE(window.ran, QStringList{"SortDomainsbyGroup"});
    }

    void testShortcutRunsAfterMenuUpdate()
    {
        // Close Window is off by default: only the front window's enabling makes its shortcut live.
        Window window;
        window.bind("fileClose", true);
        window.enabling = [] { FileClose()->setEnabled(true); };
        // The item is off before the window shows, so only the update run by the key press can
        // turn it on.
        FileClose()->setEnabled(false);
        showActive(&window);
        // updateCount grows with each menu update, which shows the key press ran one before Ctrl+W
        // was matched.
        const int before = CommandRouter::updateCount();
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(window.ran, QStringList{"fileClose"});
        QVERIFY(CommandRouter::updateCount() > before);
        QVERIFY(app()->updates > 0);
    }

    void testDisabledItemDoesNotFire()
    {
        Window window;
        window.bind("fileClose", true);
        showActive(&window); // no enabling: Close Window stays off
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(window.ran.isEmpty());
    }

    void testMenuUpdateDefaults()
    {
        Window window;
        window.enabling = [] { Menu::instance()->item("fileSave")->setEnabled(false); };
        showActive(&window);
        CommandRouter::updateMenus();
        Menu* menu = Menu::instance();
        QVERIFY(menu->item("FileNewGroup")->isEnabled());  // auto-enable
        QVERIFY(!menu->item("fileSave")->isEnabled());     // the window's rule
        QVERIFY(!menu->item("EditUndo")->isEnabled());     // off, no text field focused
        QVERIFY(!menu->item("EditSelectAll")->isEnabled());
        QVERIFY(menu->item("WindowMainWindow")->isEnabled()); // the application's rule
        // Captions set by a rule stay until a rule sets another.
        menu->item("FileNewDomain")->setText("New Login");
        CommandRouter::updateMenus();
        QCOMPARE(menu->item("FileNewDomain")->text(), QStringLiteral("New Login"));
        // Puts the caption back, since every later test uses the same shared Menu.
        menu->item("FileNewDomain")->setText("New Domain");
    }

    void testSharedKeyGoesToTheItemThatCanAct()
    {
        // Ctrl+1 is shared by Sort by Domain Name and Main Window; the update gives it to the item
        // that can act and clears it on the other.
        app()->bind("windowMainWindow", true);
        Window main;
        main.bind("SortDomainsbyDomainName", true);
        // The other window binds nothing, so when it is in front only the application's Main
        // Window handler can act on Ctrl+1.
        Window other;
        showActive(&main);

        QTest::keyClick(&main, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(main.ran, QStringList{"SortDomainsbyDomainName"});
        QVERIFY(app()->ran.isEmpty());
        QCOMPARE(Menu::instance()->item("WindowMainWindow")->shortcut(), QKeySequence());

        showActive(&other);
        QTest::keyClick(&other, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(app()->ran, QStringList{"windowMainWindow"});
        QCOMPARE(main.ran.size(), 1);
        QCOMPARE(Menu::instance()->item("SortDomainsbyDomainName")->shortcut(), QKeySequence());
        QCOMPARE(Menu::instance()->item("WindowMainWindow")->shortcut(), QKeySequence("Ctrl+1"));
    }

    void testHandlerThatDestroysItsWindow()
    {
        auto* window = new Window();
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The handler closes, and through WA_DeleteOnClose deletes, its own window, then returns
        // false so the lookup goes on to the application.
        window->addMenuHandler("fileClose", [window] {
            window->close();
            return false; // lets the lookup go on after the window is gone
        });
        app()->bind("FileClose", true);
        showActive(window);
        // The QPointer turns null once the window is deleted, which the last check waits for.
        QPointer<Window> guard(window);
        QVERIFY(CommandRouter::dispatch("FileClose"));
        QCOMPARE(app()->ran, QStringList{"FileClose"});
        // WA_DeleteOnClose deletes through deleteLater, so the deletion needs the event loop;
        // hence QTRY_VERIFY.
        QTRY_VERIFY(!guard);
    }

    void testEditFieldSelectorSelectAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("three characters") << "abc";
        QTest::newRow("empty") << "";
    }

    void testEditFieldSelectorSelectAll()
    {
        QFETCH(QString, text);
        Window window;
        auto* field = new editFieldSelector(&window);
        window.setCentralWidget(field);
        field->setText(text);
        field->setCursorPosition(0);
        showActive(&window);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // The menu update alone already selects the field's text while enabling Select All.
        CommandRouter::updateMenus();
        QVERIFY(EditSelectAll()->isEnabled());
        QVERIFY(!field->_editSelectAll_Action()); // never consumes the command
        // Empty text leaves nothing to select, so selectionStart is -1.
        QCOMPARE(field->selectionStart(), text.isEmpty() ? -1 : 0);
        QCOMPARE(field->selectedText(), text);
        field->deselect();
        // Select All triggered after deselect selects the text again.
        EditSelectAll()->trigger();
        QCOMPARE(field->selectedText(), text);
    }

    void testStandardEditingOfTextFields()
    {
        Window window;
        auto* field = new QLineEdit(&window);
        window.setCentralWidget(field);
        field->setText("hello world");
        showActive(&window);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        CommandRouter::updateMenus();
        // Copy follows the selection: off while nothing is selected.
        QVERIFY(!EditCopy()->isEnabled()); // nothing selected
        QVERIFY(Menu::instance()->item("EditPaste")->isEnabled());
        field->setSelection(0, 5);
        CommandRouter::updateMenus();
        QVERIFY(EditCopy()->isEnabled());
        EditCopy()->trigger();
        // Copy reaches the field through the router and copies only the selected part.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));

        // A password field never gives its text away.
        field->setEchoMode(QLineEdit::Password);
        field->setSelection(0, 5);
        CommandRouter::updateMenus();
        // In password mode Copy stays off even with a selection.
        QVERIFY(!EditCopy()->isEnabled());
    }
};

QTEST_MAIN(TestCommandRouter)
#include "TestCommandRouter.moc"
