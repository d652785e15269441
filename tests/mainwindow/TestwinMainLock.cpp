#include "TestwinMainRunFixture.h"

#include "controls/Splitter.h"
#include "controls/dclistbox.h"
#include "mainwindow/winMain.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/winMainRun.h"
#include "platform/ClickLabel.h"
#include "scanner/MailServerDialog.h"
#include "scanner/ScannerButtonModel.h"
#include "scanner/winTest.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "platform/Canvas.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/UserMessages.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "services/winNotes.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "store/WindowFile.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/HttpTestServer.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The access lock around the main window: at start, on idle, and what a locked window allows.
class TestwinMainLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testLockAtStartUntilRightPassword();
    void testLockedWindowRefusesCommands();
    void testClosingLoginQuitsWithoutSaving();
    void testIdleLocksAfterChosenTime();
    void testIdleCountsFromTheUnlock();
    void testIdleUnlockLeavesNothingSelected();
    void testTypingHoldsTheIdleLockOff_data();
    void testTypingHoldsTheIdleLockOff();
    void testQuitCalledOffAsksAgain();
    void testHiddenWindowLocksBeforeShowing();
    void testRereadLocksAgain();
    void testLoginLeavesThePadlockInSight_data();
    void testLoginLeavesThePadlockInSight();
    void testIdleLockSaveReadsAChangeThatCameDuringItsLogin();
    void testIdleLockKeepsTheNameBeingTyped_data();
    void testIdleLockKeepsTheNameBeingTyped();
    void testIdleLockCoversOpenSheets_data();
    void testIdleLockCoversOpenSheets();
    void testLockCoversEveryOtherWindowWheneverItOpened();
    void testMessageThatComesWhileLockedWaitsForTheUnlock_data();
    void testMessageThatComesWhileLockedWaitsForTheUnlock();
    void testNoticesAreCoveredWhileLocked();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    QList<QPointer<winMain>> m_windows;
    RunStart m_start;

    // Writes a library with the access lock on (password "Secret"), as a first run would.
    void writeLockedLibrary(bool reLogin, const QString& interval = QStringLiteral("1 Minute"))
    {
        winMain* w = m_start.open();
        addDomain(w, QStringLiteral("locked.example"));
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
        Globals::requireReLogin = reLogin;
        Globals::reLoginInterval = interval;
        w->tmrWrite_Action();
        QVERIFY(QFileInfo::exists(Paths::libraryFile()));
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        return w;
    }
    static QStringList titlesShown()
    {
        QStringList titles;
        for (const UserMessages::Shown& shown : UserMessages::shown())
            titles << shown.title;
        return titles;
    }
    static bool contentHidden(const winMain* w)
    {
        return w->boxDomains()->isHidden() && w->bar()->isHidden() && !w->cnvLock()->isHidden()
               && w->cnvLock()->y() == 86;
    }
};

void TestwinMainLock::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainLock::cleanup()
{
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    QTRY_VERIFY(!winLogin::current());
    m_clock.reset();
    m_home.reset();
}

void TestwinMainLock::testLockAtStartUntilRightPassword()
{
    writeLockedLibrary(false);
    bool hiddenWhileAsked = false;
    bool refused = false;
    bool shownAfterWrong = false;
    winMain* seen = nullptr;
    LoginDriver driver({
        [&](winLogin*) {
            seen = winMain::existing();
            hiddenWhileAsked = seen && contentHidden(seen) && seen->isLocked();
        },
        LoginDriver::type(QStringLiteral("wrong")),
        [&](winLogin* login) {
            refused = winLogin::current() == login && seen->isLocked() && !login->lblIncorrect()->isHidden();
            shownAfterWrong = !contentHidden(seen);
        },
        LoginDriver::type(QStringLiteral("Secret")),
    });
    winMain* w = open(); // returns once the password was given
    QCOMPARE(driver.loginsSeen, 1);
    QVERIFY(hiddenWhileAsked);
    QVERIFY(refused);
    QVERIFY(!shownAfterWrong);
    QVERIFY(!w->isLocked());
    QVERIFY(!w->boxDomains()->isHidden());
    QVERIFY(!w->bar()->isHidden());
    QVERIFY(w->cnvLock()->isHidden());
    QCOMPARE(w->boxDomains()->ListIndex(), -1);
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("locked.example")});
    QVERIFY(!w->dontSaveData);
    QCOMPARE(m_start.quits, 0);
}

void TestwinMainLock::testLockedWindowRefusesCommands()
{
    writeLockedLibrary(false);
    const QByteArray before = fileBytes(Paths::libraryFile());
    bool saveRan = false;
    bool itemsDead = false;
    bool quitAlive = false;
    LoginDriver driver({
        [&](winLogin*) {
            winMain* w = winMain::existing();
            w->changed = true;
            QFile::remove(Paths::libraryFile());
            // Consumed, but nothing happens: no save, no new domain, no sort.
            saveRan = !w->runMenuHandler(QStringLiteral("fileSave")).value_or(false);
            w->runMenuHandler(QStringLiteral("FileNewDomain"));
            w->runMenuHandler(QStringLiteral("SortDomainsbyDomainName"));
            saveRan = saveRan || QFileInfo::exists(Paths::libraryFile());
            w->Event_EnableMenuItems();
            Menu* menu = Menu::instance();
            itemsDead = !menu->item(QStringLiteral("fileSave"))->isEnabled()
                        && !menu->item(QStringLiteral("FileNewDomain"))->isEnabled()
                        && !menu->item(QStringLiteral("ApplePreferences"))->isEnabled()
                        && !menu->item(QStringLiteral("FileExportDomainList"))->isEnabled();
            quitAlive = menu->item(QStringLiteral("FileQuit"))->isEnabled();
            m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), before);
        },
        LoginDriver::type(QStringLiteral("Secret")),
    });
    winMain* w = open();
    QVERIFY(!saveRan);
    QVERIFY(itemsDead);
    QVERIFY(quitAlive);
    QCOMPARE(domainNames(w).size(), 1);
    // Unlocked, the same command works again.
    w->Event_EnableMenuItems();
    QVERIFY(Menu::instance()->item(QStringLiteral("FileNewDomain"))->isEnabled());
    QVERIFY(w->runMenuHandler(QStringLiteral("fileSave")).value_or(false));
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
}

void TestwinMainLock::testClosingLoginQuitsWithoutSaving()
{
    writeLockedLibrary(false);
    const QByteArray before = fileBytes(Paths::libraryFile());
    // Closing the login window is its Quit.
    LoginDriver driver({[](winLogin* login) { login->close(); }});
    winMain* w = open();
    QVERIFY(w->dontSaveData);
    QCOMPARE(m_start.quits, 1);
    QVERIFY(w->isLocked());
    QVERIFY(contentHidden(w));
    // The quit that follows writes neither file.
    QFile::remove(Paths::windowFile());
    w->changed = true;
    w->changedLocal = true;
    QVERIFY(!w->Event_CancelClose(true));
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    QVERIFY(!QFileInfo::exists(Paths::windowFile()));
}

void TestwinMainLock::testIdleLocksAfterChosenTime()
{
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    IdleTimer* idle = w->run().idleTimer();
    QVERIFY(idle->isArmed());
    QCOMPARE(idle->periodMs(), 60000);

    // Mouse movement over the window holds the lock off.
    m_clock->advance(50s);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->windowHandle(), &move);
    m_clock->advance(30s);
    idle->check();
    QVERIFY(!w->isLocked());

    // A whole minute without movement: locked until the password. An unchanged library is
    // not written again (a hidden window ticks for hours); a changed one is saved first.
    QFile::remove(Paths::libraryFile());
    m_clock->advance(31s);
    bool hidden = false;
    LoginDriver second({[&](winLogin*) { hidden = contentHidden(w); }, LoginDriver::type(QStringLiteral("Secret"))});
    idle->check();
    QCOMPARE(second.loginsSeen, 1);
    QVERIFY(hidden);
    QVERIFY(!QFileInfo::exists(Paths::libraryFile()));
    QVERIFY(!w->isLocked());
    QVERIFY(idle->isArmed()); // the tick leaves the timer running

    addDomain(w, QStringLiteral("edited.example"));
    m_clock->advance(61s);
    LoginDriver third({LoginDriver::type(QStringLiteral("Secret"))});
    idle->check();
    QCOMPARE(third.loginsSeen, 1);
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
    QVERIFY(!w->changed);

    // A close request switches it off.
    Globals::autoScan = true;
    QVERIFY(w->Event_CancelClose(false)); // hidden, the scanner goes on
    Globals::restrictAccess = false;
    w->run().closeCancelled(false);
    QVERIFY(!idle->isArmed());
}

void TestwinMainLock::testIdleCountsFromTheUnlock()
{
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    // The start-up login waits six minutes; the idle clock ticked (and was ignored) meanwhile.
    LoginDriver first({[&](winLogin*) {
                           m_clock->advance(300s);
                           winMain::existing()->run().idleTimer()->check();
                           m_clock->advance(55s);
                       },
                       LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QCOMPARE(first.loginsSeen, 1);
    QVERIFY(!w->isLocked());
    // Seconds after the unlock the window must not lock again; a whole minute later it does.
    IdleTimer* idle = w->run().idleTimer();
    m_clock->advance(10s);
    idle->check();
    QVERIFY(!w->isLocked());
    m_clock->advance(51s);
    LoginDriver second({LoginDriver::type(QStringLiteral("Secret"))});
    idle->check();
    QCOMPARE(second.loginsSeen, 1);
}

void TestwinMainLock::testIdleUnlockLeavesNothingSelected()
{
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    w->boxDomains()->setListIndex(0);
    QCOMPARE(w->boxDomains()->ListIndex(), 0);
    m_clock->advance(61s);
    int selectedBehindLock = 0;
    LoginDriver second({[&](winLogin*) { selectedBehindLock = w->boxDomains()->SelCount(); },
                        LoginDriver::type(QStringLiteral("Secret"))});
    w->run().idleTimer()->check();
    QCOMPARE(second.loginsSeen, 1);
    QVERIFY(!w->isLocked());
    QCOMPARE(selectedBehindLock, 0);
    // The earlier selection does not come back with the unlock.
    QCOMPARE(w->boxDomains()->ListIndex(), -1);
    QCOMPARE(w->boxDomains()->SelCount(), 0);
}

void TestwinMainLock::testTypingHoldsTheIdleLockOff_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("notes") << QStringLiteral("notes");
    QTest::newRow("new domain's name") << QStringLiteral("new domain");
    QTest::newRow("mail server sheet") << QStringLiteral("mail server");
}

void TestwinMainLock::testTypingHoldsTheIdleLockOff()
{
    // Someone typing with the mouse left alone, one key a second for well over the minute the
    // lock waits, is not idle: nothing locks and nothing typed is cut. A minute after the last
    // key the lock comes as before, and its save holds all that was typed.
    QFETCH(QString, place);
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    IdleTimer* idle = w->run().idleTimer();
    QVERIFY(idle->isArmed());
    const QString typed = QStringLiteral("slowly-typed-one-key-a-second-for-well-over-a-minute-with-the-mouse-left-alone.example.test");
    QVERIFY(typed.size() > 80); // seconds

    LoginDriver later({LoginDriver::type(QStringLiteral("Secret"))});
    int loginsWhileTyping = -1;
    QString inField;
    // Types the text into field, then the key that ends the entry, if any.
    // A lock that ends the entry closes an editor: typing stops there.
    const auto typeSlowly = [&](QWidget* widget, const std::function<QString()>& text, std::optional<Qt::Key> end) {
        const QPointer<QWidget> field = widget;
        field->setFocus();
        for (const QChar c : typed) {
            m_clock->advance(1s);
            QTest::keyClicks(field, QString(c));
            idle->check();
            if (!field)
                break;
        }
        loginsWhileTyping = later.loginsSeen;
        inField = field ? text() : QString();
        if (field && end) {
            m_clock->advance(1s);
            QTest::keyClick(field, *end);
            idle->check();
        }
    };

    if (place == QLatin1String("notes")) {
        w->boxDomains()->setListIndex(0);
        QTextEdit* notes = w->fldNotes();
        typeSlowly(notes, [notes] { return notes->toPlainText(); }, std::nullopt);
    } else if (place == QLatin1String("new domain")) {
        QVERIFY(w->runMenuHandler(QStringLiteral("FileNewDomain")).has_value());
        QLineEdit* editor = w->boxDomains()->ActiveCell();
        QVERIFY(editor);
        editor->selectAll();
        typeSlowly(editor, [editor] { return editor->text(); }, Qt::Key_Return);
        QTRY_VERIFY(!w->boxDomains()->ActiveCell());
    } else {
        // The alert settings, Mail Server among them, are open while scanning at intervals is on.
        Globals::autoScan = true;
        Globals::autoScanMinutes = 10;
        winTest* scanner = w->scanner();
        QVERIFY(scanner);
        QTimer::singleShot(0, scanner, [&] {
            QTimer::singleShot(0, scanner, [&] {
                auto* sheet = scanner->findChild<MailServerDialog*>();
                if (!sheet)
                    return;
                sheet->fldHost->clear();
                typeSlowly(sheet->fldHost, [sheet] { return sheet->fldHost->text(); }, Qt::Key_Return);
                if (sheet->isVisible())
                    sheet->reject(); // Return did not save: nothing is stored, and the test says so
            });
            scanner->btnMailServer->click();
            scanner->btnClose->click();
        });
        w->scannerMenuChoice(ScannerButtonModel::EditSettings);
        QVERIFY(!scanner->isVisible());
    }
    QCOMPARE(loginsWhileTyping, 0);
    QCOMPARE(inField, typed);
    QVERIFY(!w->isLocked());

    // Counted from the last key.
    m_clock->advance(59s);
    idle->check();
    QCOMPARE(later.loginsSeen, 0);
    m_clock->advance(1s);
    idle->check();
    QCOMPARE(later.loginsSeen, 1);
    QVERIFY(!w->isLocked());

    const std::optional<LibraryData> saved = libraryOnDisk();
    QVERIFY(saved);
    if (place == QLatin1String("notes")) {
        QCOMPARE(saved->domains.size(), 2);
        QCOMPARE(saved->domains[1].name, QStringLiteral("locked.example"));
        QCOMPARE(saved->domains[1].notes, typed);
    } else if (place == QLatin1String("new domain")) {
        QVERIFY2(domainNames(saved->domains).contains(typed),
                 qPrintable(domainNames(saved->domains).join(QLatin1Char(','))));
    } else {
        QCOMPARE(saved->alertMail.value(0), typed);
    }
}

void TestwinMainLock::testQuitCalledOffAsksAgain()
{
    writeLockedLibrary(false);
    // A frame stored left of and below the screen: the open's screen rules move it in. Their
    // fallback, 200 and 900 wide, is wider than this 800-pixel screen (with window frames 2 pixels
    // wide): the window is kept on it, as narrow as it may be, its frame at the screen's left edge.
    // The stored sidebar gives way to the detail pane so that the frame fits the screen whole.
    WindowFile::Frame frame{-300, 5000, winMain::DesignWidth, winMain::DesignHeight, 200, 140};
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    const QRect opened(2, 198, 796, 600);
    QVERIFY(WindowFile::write(Paths::windowFile(), frame));
    // Quit at the login, then "Keep Scanning": the window must not stay locked without a login.
    Globals::autoScan = true;
    LoginDriver driver({[](winLogin* login) { login->PushButton2_Action(); }});
    winMain* w = open();
    QVERIFY(w->dontSaveData);
    QVERIFY(w->contentFrame() != opened); // the open stopped at the login
    Globals::autoScan = true; // the library said on; keep it for the question
    UserMessages::queueAnswer(CloseRequest::keepScanningCaption());
    QVERIFY(w->Event_CancelClose(true));
    QVERIFY(!w->dontSaveData);
    LoginDriver again({LoginDriver::type(QStringLiteral("Secret"))});
    QTRY_COMPARE(again.loginsSeen, 1);
    QTRY_VERIFY(!w->isLocked());
    // The unlock finished the open: stored frame applied and kept on the screen.
    QCOMPARE(w->contentFrame(), opened);
    QVERIFY(w->listFocus);
}

void TestwinMainLock::testHiddenWindowLocksBeforeShowing()
{
    writeLockedLibrary(false);
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QVERIFY(!w->isLocked());
    Globals::autoScan = true;
    QVERIFY(w->Event_CancelClose(false));
    QVERIFY(w->isHidden());
    QVERIFY(w->isLocked()); // locked while hidden: nothing shows when it comes back
    QVERIFY(contentHidden(w));
    LoginDriver second({LoginDriver::type(QStringLiteral("Secret"))});
    w->show();
    QTRY_COMPARE(second.loginsSeen, 1);
    QTRY_VERIFY(!w->isLocked());
}

void TestwinMainLock::testRereadLocksAgain()
{
    writeLockedLibrary(false);
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QVERIFY(!w->isLocked());
    w->boxDomains()->setListIndex(0);
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    w->run().watch(&watcher);
    {
        // The same library saved again elsewhere, with a word changed (the same bytes back are no
        // change at all).
        std::optional<LibraryData> data = libraryOnDisk();
        QVERIFY(data);
        data->domains[1].notes = QStringLiteral("saved elsewhere");
        replaceLibraryFile(LibraryFile::write(*data, BlowfishCipher(AppConfig::libraryKey())),
                           Globals::prefModDate.addSecs(10));
    }
    bool hidden = false;
    LoginDriver second({[&](winLogin*) {
                            // Nothing comes back behind the padlock, however long it waits. No
                            // event marks that nothing came, so it waits a little.
                            QTest::qWait(150);
                            hidden = contentHidden(w) && w->boxDomains()->ListIndex() == -1;
                        },
                        LoginDriver::type(QStringLiteral("Secret"))});
    watcher.check();
    QCOMPARE(second.loginsSeen, 1);
    QVERIFY(hidden);
    QVERIFY(!w->isLocked());
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("locked.example")});
    // The unlock gives back what was selected before the lock.
    QCOMPARE(w->boxDomains()->ListIndex(), 0);
}

void TestwinMainLock::testLoginLeavesThePadlockInSight_data()
{
    QTest::addColumn<int>("width"); // 0: the smallest the window allows
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<int>("narrowedBy"); // how far the sidebar and the list were dragged narrower
    QTest::newRow("as designed") << 825 << true << 0;
    QTest::newRow("sidebar hidden") << 825 << false << 0;
    QTest::newRow("smallest") << 0 << true << 0;
    QTest::newRow("wide") << 1400 << true << 0;
    QTest::newRow("sidebar and list narrowed") << 825 << true << 30;
}

void TestwinMainLock::testLoginLeavesThePadlockInSight()
{
    QFETCH(int, width);
    QFETCH(bool, sidebar);
    QFETCH(int, narrowedBy);
    writeLockedLibrary(false);
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QVERIFY(!w->isLocked());
    if (!sidebar) {
        w->showGroupSidebar = false;
        w->animateSidebar(0.0001, 0);
        QTRY_COMPARE(w->boxDomains()->x(), 0);
    }
    if (width == 0)
        width = w->contentArea()->minimumWidth();
    QRect frame = w->contentFrame();
    frame.setWidth(width);
    w->setContentFrame(frame);
    QTRY_COMPARE(w->contentArea()->width(), width);
    if (narrowedBy) {
        w->mySplitter()->VerticalSplit(-narrowedBy);
        w->Splitter1()->VerticalSplit(-narrowedBy);
    }

    QRect login, padlock;
    LoginDriver second({[&](winLogin* l) {
                            login = l->frameGeometry();
                            padlock = QRect(w->cnvLock()->mapToGlobal(QPoint(0, 0)), w->cnvLock()->size());
                        },
                        LoginDriver::type(QStringLiteral("Secret"))});
    w->tmrReLogin_Action(); // the idle lock; returns once unlocked
    QVERIFY(!login.isEmpty());
    // The whole padlock picture, whatever the splitters did before.
    QCOMPARE(padlock.size(), lock1().deviceIndependentSize().toSize());
    QVERIFY2(!login.intersects(padlock),
             qPrintable(QStringLiteral("login %1,%2 %3x%4 over padlock %5,%6")
                            .arg(login.x()).arg(login.y()).arg(login.width()).arg(login.height())
                            .arg(padlock.x()).arg(padlock.y())));
    // It hangs inside the window, under the toolbar.
    QVERIFY(login.top() >= w->contentFrame().top());
    QVERIFY(login.left() >= w->contentFrame().left());
}

void TestwinMainLock::testIdleLockKeepsTheNameBeingTyped_data()
{
    QTest::addColumn<bool>("group"); // a new group named in the sidebar, else a domain renamed
    QTest::addColumn<bool>("unlock"); // the login window's Unlock, else its Quit
    QTest::newRow("domain, Unlock") << false << true;
    QTest::newRow("domain, Quit") << false << false;
    QTest::newRow("group, Unlock") << true << true;
    QTest::newRow("group, Quit") << true << false;
}

void TestwinMainLock::testIdleLockKeepsTheNameBeingTyped()
{
    QFETCH(bool, group);
    QFETCH(bool, unlock);
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    const QString typed = group ? QStringLiteral("Clients") : QStringLiteral("typed.example");
    ListBox* list = typeNameLeftOpen(w, group, typed);
    QVERIFY(list);

    m_clock->advance(61s);
    LoginDriver second({unlock ? LoginDriver::type(QStringLiteral("Secret"))
                               : LoginDriver::Step([](winLogin* login) { login->PushButton2_Action(); })});
    w->run().idleTimer()->check();
    QCOMPARE(second.loginsSeen, 1);
    QCOMPARE(m_start.quits, unlock ? 0 : 1);

    // The lock's save holds the name: after a Quit nothing is saved again.
    const std::optional<LibraryData> saved = libraryOnDisk();
    QVERIFY(saved);
    if (group) {
        QCOMPARE(saved->groupNames, QStringList{typed});
    } else {
        QCOMPARE(saved->domains.size(), 2);
        QCOMPARE(saved->domains[1].name, typed);
    }
    if (unlock) {
        QCOMPARE(list->Cell(group ? 1 : 0, 0), typed);
        QVERIFY(!w->changed);
    }
}

void TestwinMainLock::testIdleLockSaveReadsAChangeThatCameDuringItsLogin()
{
    // The idle lock's save finds another computer's save and reads it, which asks for the password
    // (the access lock is on). While the login is up a second save arrives, dated a minute back: the
    // lock's save reads that one too before it writes.
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QTRY_VERIFY(!w->isLocked());
    addDomain(w, QStringLiteral("mine.example"));
    const auto theirs = [w](const QString& name) {
        LibraryData data = LibraryData::fromCurrent(w->library());
        data.domains.removeIf([](const qvryDomain& d) { return d.name == QLatin1String("mine.example"); });
        qvryDomain d;
        d.name = name;
        d.id = QStringLiteral("90%1").arg(data.domains.size());
        data.domains.append(d);
        return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
    };
    const QDateTime firstTime = QFileInfo(Paths::libraryFile()).lastModified().addSecs(1);
    replaceLibraryFile(theirs(QStringLiteral("bfirst.com")), firstTime);

    bool arrived = false;
    LoginDriver second({[&](winLogin* login) {
                            replaceLibraryFile(theirs(QStringLiteral("bsecond.com")), firstTime.addSecs(-60));
                            arrived = true;
                            LoginDriver::type(QStringLiteral("Secret"))(login);
                        },
                        LoginDriver::type(QStringLiteral("Secret")),
                        LoginDriver::type(QStringLiteral("Secret"))});
    m_clock->advance(61s);
    w->run().idleTimer()->check();
    QTRY_VERIFY(!winLogin::current());

    QVERIFY(arrived);
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QStringList names;
    for (const qvryDomain& d : saved->domains)
        names << d.name;
    QVERIFY2(names.contains(QStringLiteral("bfirst.com")) && names.contains(QStringLiteral("bsecond.com")),
             qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(!sideFileIn(Paths::prefsDir()).isEmpty());
}

void TestwinMainLock::testIdleLockCoversOpenSheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("bulk DNS") << QStringLiteral("bulk DNS");
    QTest::newRow("scanner") << QStringLiteral("scanner");
    QTest::newRow("grid Delete question") << QStringLiteral("question");
}

void TestwinMainLock::testIdleLockCoversOpenSheets()
{
    // A sheet or question left open when the idle lock comes shows nothing of the library while
    // locked, and is back as it was after the unlock; the question answered then still acts on
    // the entry and domain it named.
    QFETCH(QString, sheet);
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    w->library().myDomains.last().emails = QStringLiteral("c@x|ann|pw");
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    QCOMPARE(w->detailGrids()->box(DetailGrids::Emails)->ListCount(), 1);

    // The windows of the main window's own but the login, and how many of them are covered whole.
    const auto sheetsCovered = [w] {
        QPair<int, int> counts{0, 0};
        for (QWidget* s : w->findChildren<QWidget*>()) {
            if (!s->isWindow() || !s->isVisible() || qobject_cast<winLogin*>(s))
                continue;
            ++counts.first;
            const QWidget* cover = s->findChild<QWidget*>(QStringLiteral("lockCover"));
            if (cover && cover->isVisible() && cover->geometry() == s->rect()
                && s->childAt(s->width() / 2, s->height() / 2) == cover)
                ++counts.second;
        }
        return counts;
    };
    QPair<int, int> coveredWhileLocked;
    bool lockedWhileAsked = false;
    QPointer<QWidget> opened;
    const auto lockNow = [&] {
        m_clock->advance(61s);
        LoginDriver second({[&](winLogin*) {
                                lockedWhileAsked = w->isLocked();
                                coveredWhileLocked = sheetsCovered();
                            },
                            LoginDriver::type(QStringLiteral("Secret"))});
        w->run().idleTimer()->check();
        QCOMPARE(second.loginsSeen, 1);
        QVERIFY(!w->isLocked());
        // Back as they were: still open, nothing laid over them.
        QCOMPARE(sheetsCovered(), qMakePair(coveredWhileLocked.first, 0));
    };

    if (sheet == QLatin1String("bulk DNS")) {
        w->openBulkChangeDNS();
        opened = w->findChild<winBulkChangeDNS*>();
        QVERIFY(opened && opened->isVisible());
        lockNow();
        QCOMPARE(coveredWhileLocked, qMakePair(1, 1));
        opened->close();
    } else if (sheet == QLatin1String("scanner")) {
        opened = w->scanner();
        QTimer::singleShot(0, w, [&] {
            lockNow();
            opened->close();
        });
        w->scanner()->showWithin(w);
        QCOMPARE(coveredWhileLocked, qMakePair(1, 1));
    } else {
        // The test mode's question has no window to cover: what counts is its answer.
        w->detailGrids()->box(DetailGrids::Emails)->setListIndex(0);
        UserMessages::whileNextQuestionOpen(lockNow);
        UserMessages::queueAnswer(QStringLiteral("&Delete"));
        QTest::mouseClick(w->findChild<ClickLabel*>(QStringLiteral("btnDeleteGroup")), Qt::LeftButton,
                          Qt::NoModifier, QPoint(2, 2));
        QVERIFY(UserMessages::lastShown().title.contains(QStringLiteral("c@x")));
        QCOMPARE(w->library().myDomains.last().emails, QString());
        QCOMPARE(w->detailGrids()->box(DetailGrids::Emails)->ListCount(), 0);
    }
    QVERIFY(lockedWhileAsked);
}

void TestwinMainLock::testLockCoversEveryOtherWindowWheneverItOpened()
{
    // The Preferences, a window of its own, are open when the idle lock comes; the release notes
    // open on their own while the login window asks. Both are covered whole until the unlock,
    // then as they were.
    HttpTestServer server;
    server.byPath[QStringLiteral("/software/qvry/notes.txt")] = {200, "Faster searches."};
    QVERIFY(server.listen());
    AppConfig::setMakerServer(server.baseUrl());
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    QPointer<winPrefs> prefs = winPrefs::instance();
    prefs->show();
    QVERIFY(QTest::qWaitForWindowExposed(prefs));

    const auto covered = [](QWidget* window) {
        const QWidget* cover = window->findChild<QWidget*>(QStringLiteral("lockCover"));
        return cover && cover->isVisible() && cover->geometry() == window->rect() &&
               window->childAt(window->width() / 2, window->height() / 2) == cover;
    };
    QPointer<winNotes> notes;
    bool prefsCovered = false;
    bool notesCovered = false;
    m_clock->advance(61s);
    LoginDriver second({[&](winLogin*) {
                            prefsCovered = covered(prefs);
                            notes = winNotes::instance();
                            notes->showUnasked(w);
                            notesCovered = notes->isVisible() && covered(notes);
                        },
                        LoginDriver::type(QStringLiteral("Secret"))});
    w->run().idleTimer()->check();
    QCOMPARE(second.loginsSeen, 1);
    QVERIFY(!w->isLocked());
    QVERIFY(prefsCovered);
    QVERIFY(notesCovered);
    QVERIFY(prefs->isVisible() && !covered(prefs));
    QVERIFY(notes && notes->isVisible() && !covered(notes));
    QTRY_COMPARE(notes->fldNotes->toPlainText(), QStringLiteral("Faster searches."));
    delete notes.data();
    delete prefs.data();
}

void TestwinMainLock::testMessageThatComesWhileLockedWaitsForTheUnlock_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("title");
    QTest::newRow("lookup failed") << QByteArray() << QStringLiteral("WhoIs Lookup Failed");
    QTest::newRow("answer incomplete") << QByteArray("Domain Name: X\nRegistrar: New Registrar\n")
                                       << QStringLiteral("WhoIs Answer Incomplete");
}

void TestwinMainLock::testMessageThatComesWhileLockedWaitsForTheUnlock()
{
    // A lookup started before the idle lock ends while the login window asks: its message,
    // which names the domain, waits behind the padlock and shows once the password is given.
    QFETCH(QByteArray, answer);
    QFETCH(QString, title);
    FakeCommands commands;
    commands.setWhoisMode(QStringLiteral("held"));
    if (!answer.isEmpty())
        commands.setWhoisAnswer(QStringLiteral("locked.example"), answer);
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    w->library().myDomains[1].expiration = QStringLiteral("1/1/2030");
    w->startWhoIsLookup(1);
    QTRY_COMPARE(commands.whoisRuns().size(), 1);

    QStringList shownWhileLocked{QStringLiteral("not asked")};
    m_clock->advance(61s);
    LoginDriver second({[&](winLogin*) {
                            commands.releaseHeldWhois();
                            QTRY_COMPARE(w->whoIsTitle, QStringLiteral("WhoIs Results: locked.example"));
                            shownWhileLocked = titlesShown();
                        },
                        LoginDriver::type(QStringLiteral("Secret"))});
    w->run().idleTimer()->check();
    QCOMPARE(second.loginsSeen, 1);
    QVERIFY(!w->isLocked());
    QCOMPARE(shownWhileLocked, QStringList{});
    QCOMPARE(titlesShown(), QStringList{title});
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("locked.example")));
}

void TestwinMainLock::testNoticesAreCoveredWhileLocked()
{
    // A notice listed before the idle lock names a domain: the lock covers it where it is, and
    // the unlock shows it again.
    writeLockedLibrary(true, QStringLiteral("1 Minute"));
    LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
    winMain* w = open();
    UserMessages::setTestMode(false);
    const auto back = qScopeGuard([] {
        UserMessages::clearShown();
        UserMessages::setTestMode(true);
    });
    // From the event loop, as a lookup's end comes.
    QTimer::singleShot(0, w, [w] {
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("The registrar and expiration date of locked.example were left as they were."));
    });
    const auto noticeTextsOnShow = [w] {
        int shown = 0;
        for (const QLabel* text : w->findChildren<QLabel*>(QStringLiteral("noticeText")))
            shown += text->isVisible() && text->text().contains(QStringLiteral("locked.example")) ? 1 : 0;
        return shown;
    };
    QTRY_COMPARE(noticeTextsOnShow(), 1);

    int shownWhileLocked = -1;
    m_clock->advance(61s);
    LoginDriver second({[&](winLogin*) { shownWhileLocked = noticeTextsOnShow(); },
                        LoginDriver::type(QStringLiteral("Secret"))});
    w->run().idleTimer()->check();
    QCOMPARE(second.loginsSeen, 1);
    QCOMPARE(shownWhileLocked, 0);
    QVERIFY(!w->isLocked());
    QCOMPARE(noticeTextsOnShow(), 1);
}

QTEST_MAIN(TestwinMainLock)
#include "TestwinMainLock.moc"
