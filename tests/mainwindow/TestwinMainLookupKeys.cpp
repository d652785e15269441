#include "app/AppRunFixture.h"

#include "mainwindow/DetailPane.h"
#include "mainwindow/MainToolbar.h"
#include "platform/WindowToolbar.h"
#include "scanner/winTest.h"
#include "store/Globals.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <optional>

// Keys, clicks and shortcuts while a WHOIS lookup or the connection check before one runs, typed
// through a real X server into the program's real window: each goes where the keyboard is, or
// acts on what is chosen, when it is typed; nothing is kept back and handed on later.
class TestwinMainLookupKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testNotesGoToTheRecordTheClickChose();
    void testQuitDuringALookupKeepsTheNewDomain_data();
    void testQuitDuringALookupKeepsTheNewDomain();
    void testShortcutActsOnTheDomainChosenWhenPressed();
    void testServerTypedDuringALookupStaysAsTyped();
    void testKeysTypedWhileTheConnectionIsCheckedLandWhereTyped();
    void testKeysTypedWhileTheScannerChecksTheConnectionLandWhereTyped_data();
    void testKeysTypedWhileTheScannerChecksTheConnectionLandWhereTyped();
    void testAKeyPressedInAFieldKeepsItFromTheAnswer_data();
    void testAKeyPressedInAFieldKeepsItFromTheAnswer();

private:
    static App* app() { return App::instance(); }
    // The program started as its main starts it, its window active, automatic lookups on.
    winMain* open();
    // Ctrl+N, the name, Return.
    static void nameNewDomain(const QString& name);
    // The window opened, the first domain named (its lookup runs), then the second named.
    winMain* openWithASecondDomainNamed(const QString& first, const QString& second);
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }
    // Does in field with the mouse what act names ("drag", "double click", ...); false when it
    // names no act of the mouse's.
    static bool actWithTheMouse(QLineEdit* field, const QString& act);
    // Every lookup has answered, and whatever it set off has had its turn.
    void waitForTheLookups();
    const qvryDomain* record(const QString& name) const;

    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    QPointer<winMain> m_window;
};

void TestwinMainLookupKeys::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_x.emplace();
    m_commands = &m_x->commands();
    // Each lookup answers when the test says: it runs for as long as the test types.
    m_commands->setWhoisMode(QStringLiteral("held"));
}

void TestwinMainLookupKeys::cleanup()
{
    AppRun::end(m_window);
    m_x.reset();
}

winMain* TestwinMainLookupKeys::open()
{
    KeyboardActivity::forgetKeys();
    m_window = AppRun::start();
    Globals::autoGetWhoIs = true;
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    m_window->boxDomains()->setFocus();
    return QTest::qWaitFor([this] { return m_window->boxDomains()->hasFocus(); }) ? m_window.data() : nullptr;
}

void TestwinMainLookupKeys::nameNewDomain(const QString& name)
{
    XKeys::key(QStringLiteral("ctrl+n"));
    XKeys::type(name);
    XKeys::key(QStringLiteral("Return"));
}

winMain* TestwinMainLookupKeys::openWithASecondDomainNamed(const QString& first, const QString& second)
{
    if (!open())
        return nullptr;
    nameNewDomain(first);
    if (!QTest::qWaitFor([this] { return m_commands->whoisRuns().size() == 1; }))
        return nullptr;
    nameNewDomain(second);
    return m_window;
}

void TestwinMainLookupKeys::waitForTheLookups()
{
    // Anything kept back meanwhile (a key, a command) would have come out as the last one ended.
    QVERIFY(m_x->waitForTheLookups(m_window));
}

const qvryDomain* TestwinMainLookupKeys::record(const QString& name) const
{
    for (const qvryDomain& d : m_window->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

void TestwinMainLookupKeys::testNotesGoToTheRecordTheClickChose()
{
    // A new domain asked for while the last one's lookup runs is made at once; the click into
    // Notes then chooses where the words go.
    winMain* w = open();
    QVERIFY(w);
    nameNewDomain(QStringLiteral("delta.com"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    QVERIFY(w->fldGettingWhoIs()->isVisible());

    XKeys::key(QStringLiteral("ctrl+n"));
    clickInto(w->fldNotes());
    QVERIFY(w->detailPane()->record());
    const QString chosen = w->detailPane()->record()->id;
    XKeys::type(QStringLiteral("notesfordelta"));
    waitForTheLookups();

    QCOMPARE(domainNames(w).size(), 2);
    QVERIFY2(!record(QStringLiteral("notesfordelta")), qPrintable(domainNames(w).join(QLatin1Char(','))));
    const int index = w->library().indexOfId(chosen);
    QVERIFY(index > 0);
    QCOMPARE(w->library().myDomains.at(index).notes, QStringLiteral("notesfordelta"));
    QVERIFY(record(QStringLiteral("delta.com")));
    for (const qvryDomain& d : w->library().myDomains)
        QVERIFY2(!d.ftpServer.contains(QLatin1String("notesfordelta")), qPrintable(d.name));
}

void TestwinMainLookupKeys::testQuitDuringALookupKeepsTheNewDomain_data()
{
    QTest::addColumn<bool>("closeBox"); // the window's close box, else Ctrl+Q
    QTest::newRow("Ctrl+Q") << false;
    QTest::newRow("close box") << true;
}

void TestwinMainLookupKeys::testQuitDuringALookupKeepsTheNewDomain()
{
    // The second domain is typed, server and all, while the first one's lookup runs; the program
    // ends before that lookup answers, and the next start finds both.
    QFETCH(bool, closeBox);
    winMain* w = openWithASecondDomainNamed(QStringLiteral("alpha-slow.com"), QStringLiteral("charlie.com"));
    QVERIFY(w);
    XKeys::key(QStringLiteral("Tab"));
    XKeys::type(QStringLiteral("ftp.charlie"));
    QVERIFY(w->whoisLookupRunning());

    QTimer::singleShot(0, app(), [w, closeBox] {
        if (closeBox)
            XKeys::closeWindow(w);
        else
            XKeys::key(QStringLiteral("ctrl+q"));
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(30000);
    QCOMPARE(app()->exec(), 0);

    const std::optional<LibraryData> saved = AppRun::savedLibrary();
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), (QStringList{"alpha-slow.com", "charlie.com"}));
    QCOMPARE(saved->domains.last().ftpServer, QStringLiteral("ftp.charlie"));
}

void TestwinMainLookupKeys::testShortcutActsOnTheDomainChosenWhenPressed()
{
    // Ctrl+- right after the second name: the domain just named is the one chosen, and the one
    // whose lookup runs stays as it was. Its own lookup follows the first one's.
    winMain* w = openWithASecondDomainNamed(QStringLiteral("alpha-slow.com"), QStringLiteral("golf.com"));
    QVERIFY(w);
    XKeys::key(QStringLiteral("ctrl+minus"));
    waitForTheLookups();

    QCOMPARE(domainNames(w), (QStringList{"alpha-slow.com", "golf.com"}));
    QVERIFY(record(QStringLiteral("alpha-slow.com"))->active);
    QVERIFY(!record(QStringLiteral("golf.com"))->active);
    QCOMPARE(m_commands->whoisRuns(), (QStringList{"[--][alpha-slow.com]", "[--][golf.com]"}));
}

void TestwinMainLookupKeys::testServerTypedDuringALookupStaysAsTyped()
{
    // The new domain's server follows its name while the name is typed; Tab then selects it, so
    // the server typed replaces it. Preferences opened meanwhile change none of that.
    winMain* w = openWithASecondDomainNamed(QStringLiteral("echo.com"), QStringLiteral("foxtrot.com"));
    QVERIFY(w);
    XKeys::key(QStringLiteral("Tab"));
    XKeys::type(QStringLiteral("ftp.foxtrot"));

    w->mainToolbar()->toolbar()->buttonItem(QStringLiteral("Preferences"))->trigger();
    QPointer<winPrefs> prefs = winPrefs::current();
    QVERIFY(prefs);
    QTRY_VERIFY(prefs->isActiveWindow());
    waitForTheLookups();
    XKeys::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!prefs || !prefs->isVisible());
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    waitForTheLookups();

    QVERIFY(record(QStringLiteral("foxtrot.com")));
    QCOMPARE(record(QStringLiteral("foxtrot.com"))->ftpServer, QStringLiteral("ftp.foxtrot"));
    QCOMPARE(w->fldServer()->text(), QStringLiteral("ftp.foxtrot"));
    QCOMPARE(record(QStringLiteral("echo.com"))->ftpServer, QStringLiteral("echo.com"));
    QCOMPARE(domainNames(w), (QStringList{"echo.com", "foxtrot.com"}));
}

void TestwinMainLookupKeys::testKeysTypedWhileTheConnectionIsCheckedLandWhereTyped()
{
    // Ctrl+G, then at once a click into Notes and three words, all typed before the program
    // reads any of them: the check's ping is still running when they land in Notes, and the
    // lookup of the domain chosen starts when ping answers.
    winMain* w = open();
    QVERIFY(w);
    addDomain(w, QStringLiteral("hotel.example"), QStringLiteral("Old Registrar"), QStringLiteral("1/1/2030"));
    m_commands->setWhoisMode(QString());
    m_commands->setWhoisAnswer(QStringLiteral("hotel.example"),
                               FakeCommands::whoisAnswer(QStringLiteral("Hotel Registrar"), QStringLiteral("2031-01-02")));
    m_commands->setPingHeld();
    w->boxDomains()->setListIndex(0);
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    w->boxDomains()->setFocus();
    QTRY_VERIFY(w->boxDomains()->hasFocus());

    XKeys::typeAhead([w] {
        XKeys::key(QStringLiteral("ctrl+g"));
        clickInto(w->fldNotes());
        XKeys::type(QStringLiteral("abc def ghi"));
    });
    QTRY_COMPARE(w->fldNotes()->toPlainText(), QStringLiteral("abc def ghi"));
    QTRY_COMPARE(m_commands->pingRuns().size(), 1);
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    QVERIFY(m_commands->whoisRuns().isEmpty());

    m_commands->releaseHeldPing();
    QTRY_COMPARE(record(QStringLiteral("hotel.example"))->registrar, QStringLiteral("Hotel Registrar"));
    QCOMPARE(m_commands->whoisRuns(), QStringList{"[--][hotel.example]"});
    QCOMPARE(record(QStringLiteral("hotel.example"))->notes, QStringLiteral("abc def ghi"));
    QVERIFY(w->fldNotes()->hasFocus());
}

void TestwinMainLookupKeys::testKeysTypedWhileTheScannerChecksTheConnectionLandWhereTyped_data()
{
    QTest::addColumn<bool>("fromTheCountdown"); // else Scan Domains, its sheet closed at once
    QTest::newRow("Scan Domains") << false;
    QTest::newRow("the countdown") << true;
}

void TestwinMainLookupKeys::testKeysTypedWhileTheScannerChecksTheConnectionLandWhereTyped()
{
    // The scanner checks the connection (for Ctrl+Shift+S, its sheet closed with Escape as soon
    // as it shows; or for the countdown, behind the hidden sheet); then a click into Notes and
    // three words. They land in Notes while the check's ping still runs. The countdown's scan
    // starts when ping answers; the closed sheet's check ended with it, and nothing is scanned.
    QFETCH(bool, fromTheCountdown);
    winMain* w = open();
    QVERIFY(w);
    addDomain(w, QStringLiteral("hotel.example"), QStringLiteral("Hotel Registrar"), QStringLiteral("1/1/2030"));
    m_commands->setPingHeld();
    w->boxDomains()->setListIndex(0);
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    winTest* scanner = w->scanner();
    QVERIFY(scanner);
    if (fromTheCountdown) {
        Globals::autoScan = true;
        Globals::autoScanMinutes = 1;
        scanner->setup();
        for (int i = 0; i < 60; ++i)
            scanner->tmrScan_Action();
    } else {
        // The sheet is modal within the main window: it takes Escape while ping runs.
        bool escaped = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, scanner, [&] {
            if (!escaped && QApplication::activeWindow() == scanner) {
                escaped = true;
                XKeys::key(QStringLiteral("Escape"));
            }
        });
        closer.start(20);
        XKeys::key(QStringLiteral("ctrl+shift+s"));
        QTRY_VERIFY(escaped);
        QTRY_VERIFY(!scanner->isVisible());
    }
    if (fromTheCountdown)
        QTRY_COMPARE(m_commands->pingRuns().size(), 1);
    // Escape may have ended the check's ping before it began.
    const qsizetype checks = m_commands->pingRuns().size();
    QVERIFY(checks <= 1);

    clickInto(w->fldNotes());
    XKeys::type(QStringLiteral("abc def ghi"));
    QTRY_COMPARE(w->fldNotes()->toPlainText(), QStringLiteral("abc def ghi"));
    QCOMPARE(m_commands->pingRuns().size(), checks);
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    QVERIFY(!scanner->isScanning());

    m_commands->releaseHeldPing();
    if (fromTheCountdown) {
        QTRY_COMPARE(m_commands->pingRuns().size(), 2);
        QCOMPARE(m_commands->pingRuns().last(), QStringLiteral("[-c][1][--][hotel.example]"));
        QTRY_VERIFY(!scanner->isScanning());
    } else {
        // Had the check gone on, its ping's answer would have begun a scan as the program had it.
        QTRY_COMPARE(m_commands->pingsRunning(), 0);
        XKeys::settle();
        QCOMPARE(m_commands->pingRuns().size(), checks);
        QVERIFY(!scanner->isScanning());
        QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    }
    QCOMPARE(record(QStringLiteral("hotel.example"))->notes, QStringLiteral("abc def ghi"));
    QVERIFY(w->fldNotes()->hasFocus());
}

void TestwinMainLookupKeys::testAKeyPressedInAFieldKeepsItFromTheAnswer_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<QString>("command"); // the keys that ask for the lookup
    QTest::addColumn<bool>("expiry");     // the field is Expires, else Registrar
    QTest::addColumn<bool>("askedThere"); // the lookup is asked for with the keyboard in the field already
    QTest::addColumn<QString>("keys");    // pressed in the field before the answer lands
    QTest::addColumn<QString>("typed");   // typed after it landed
    QTest::addColumn<QString>("stored");  // the field's part of the record in the end
    const QString none;
    const QString lookup = QStringLiteral("ctrl+g");
    const QString update = QStringLiteral("ctrl+u"); // Update Domains from WhoIs
    QTest::newRow("Ctrl+G, Registrar, Ctrl+A") << none << lookup << false << false << "ctrl+a" << "Typed" << "Typed";
    QTest::newRow("Ctrl+G, Registrar, Ctrl+A, icewm")
        << "icewm" << lookup << false << false << "ctrl+a" << "Typed" << "Typed";
    QTest::newRow("Ctrl+G, Expires, Ctrl+A") << none << lookup << true << false << "ctrl+a" << "1/1/2040" << "1/1/2040";
    QTest::newRow("Ctrl+G, Registrar, Shift+Home")
        << none << lookup << false << false << "shift+Home" << "Typed" << "Typed";
    QTest::newRow("Ctrl+G, Expires, Home") << none << lookup << true << false << "Home" << "1" << "11/1/2030";
    QTest::newRow("Update Domains, Registrar, Left")
        << none << update << false << false << "Left" << "Typed" << "Old ReTypedg";
    QTest::newRow("Update Domains, Expires, Shift+Home, openbox")
        << "openbox" << update << true << false << "shift+Home" << "2/2/2042" << "2/2/2042";
    // A selection made or the cursor placed with the mouse, as the act that brings the keyboard
    // or in the field that has it already.
    QTest::newRow("Ctrl+G, Registrar, a drag over its text")
        << none << lookup << false << false << "drag" << "Typed" << "Typed";
    QTest::newRow("Ctrl+G, Expires, a drag over its text, openbox")
        << "openbox" << lookup << true << false << "drag" << "2/2/2042" << "2/2/2042";
    QTest::newRow("Ctrl+G, Registrar, a double click")
        << none << lookup << false << false << "double click" << "Typed" << "Typed Reg";
    QTest::newRow("Update Domains, Registrar, a double click, icewm")
        << "icewm" << update << false << false << "double click" << "Typed" << "Typed Reg";
    QTest::newRow("Ctrl+G, Expires, three clicks")
        << none << lookup << true << false << "triple click" << "2/2/2042" << "2/2/2042";
    QTest::newRow("Ctrl+G, Registrar, Select All from its menu")
        << none << lookup << false << false << "Select All from its menu" << "Typed" << "Typed";
    QTest::newRow("Update Domains, Expires, Select All from its menu, openbox")
        << "openbox" << update << true << false << "Select All from its menu" << "2/2/2042" << "2/2/2042";
    QTest::newRow("Ctrl+G, Registrar, a second click at its start")
        << none << lookup << false << false << "a second click at its start" << "Typed" << "TypedOld Reg";
    // Shift+click as the act that brings the keyboard: it selects from the cursor (at the end of
    // the text) to where it lands.
    QTest::newRow("Ctrl+G, Registrar, a Shift+click at its start")
        << none << lookup << false << false << "a Shift+click at its start" << "Typed" << "Typed";
    QTest::newRow("Ctrl+G, Expires, a Shift+click at its start, icewm")
        << "icewm" << lookup << true << false << "a Shift+click at its start" << "2/2/2042" << "2/2/2042";
    QTest::newRow("Update Domains, Registrar, a Shift+click in its second word, openbox")
        << "openbox" << update << false << false << "a Shift+click in its second word" << "Typed" << "Old Typed";
    // Asked for from the field itself, with no key pressed there but the shortcut's: the answer
    // fills it. So it does after the click that only brought the keyboard there.
    QTest::newRow("Ctrl+G in Registrar") << none << lookup << false << true << "" << "" << "Answer Reg";
    QTest::newRow("Ctrl+G, a click into Registrar") << none << lookup << false << false << "" << "" << "Answer Reg";
    QTest::newRow("Ctrl+G, a click into Registrar, icewm")
        << "icewm" << lookup << false << false << "" << "" << "Answer Reg";
}

void TestwinMainLookupKeys::testAKeyPressedInAFieldKeepsItFromTheAnswer()
{
    // The lookup runs; a click into Registrar or Expires and a key that selects or moves the
    // cursor there, not yet typing; then the answer lands. The field is the user's, as if they had
    // typed: the answer leaves it, and what is typed next goes where the keys said. The other
    // part is taken from the answer.
    QFETCH(QString, manager);
    QFETCH(QString, command);
    QFETCH(bool, expiry);
    QFETCH(bool, askedThere);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    if (!m_x->startWindowManager(manager))
        QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
    winMain* w = open();
    QVERIFY(w);
    QVERIFY(XKeys::activate(w)); // the keyboard, whatever the row before left it with
    const QString name = QStringLiteral("delta.example");
    addDomain(w, name, QStringLiteral("Old Reg"), QStringLiteral("1/1/2030"), true);
    m_commands->setWhoisAnswer(name, FakeCommands::whoisAnswer(QStringLiteral("Answer Reg"), QStringLiteral("2031-07-21")));
    w->boxDomains()->setListIndex(0);
    QTRY_VERIFY(w->fldRegistrar()->isEnabled());
    QLineEdit* field = expiry ? w->fldExpires() : w->fldRegistrar();
    const auto part = [this, name, expiry](bool own) {
        const qvryDomain* d = record(name);
        return !d ? QStringLiteral("(gone)") : own == expiry ? d->expiration : d->registrar;
    };

    if (askedThere) {
        clickInto(field);
        QTRY_VERIFY(field->hasFocus());
    }
    XKeys::key(command);
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    if (!askedThere && !actWithTheMouse(field, keys)) {
        clickInto(field);
        QTRY_VERIFY(field->hasFocus());
        if (!keys.isEmpty())
            XKeys::key(keys);
    }
    QTRY_VERIFY(field->hasFocus());
    m_commands->releaseHeldWhois();
    QTRY_VERIFY(!w->whoisLookupRunning() && !w->runningAutoUpate);
    QTRY_VERIFY(part(false) != (expiry ? QStringLiteral("Old Reg") : QStringLiteral("1/1/2030")));
    XKeys::settle();
    QVERIFY(field->hasFocus());
    XKeys::type(typed);
    XKeys::key(QStringLiteral("Tab"));

    QCOMPARE(field->text(), stored);
    QCOMPARE(part(true), stored);
    QVERIFY(!w->fldDateProblem()->isVisible());
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
}

bool TestwinMainLookupKeys::actWithTheMouse(QLineEdit* field, const QString& act)
{
    // The point in the field where a click puts the cursor at position.
    const auto at = [field](int position) {
        const int y = field->height() / 2;
        for (int x = 0; x < field->width(); ++x)
            if (field->cursorPositionAt(QPoint(x, y)) == position)
                return QPoint(x, y);
        return QPoint(field->width() - 2, y);
    };
    if (act == QLatin1String("drag")) {
        XKeys::drag(field, at(0), at(int(field->text().size())));
    } else if (act == QLatin1String("double click")) {
        XKeys::click(field, at(1), Qt::LeftButton, 2); // in the first word
    } else if (act == QLatin1String("triple click")) {
        XKeys::click(field, at(1), Qt::LeftButton, 3);
    } else if (act == QLatin1String("a second click at its start")) {
        clickInto(field);
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
            return true; // the caller finds the field without the keyboard
        XKeys::click(field, at(0));
    } else if (act == QLatin1String("a Shift+click at its start")) {
        XKeys::click(field, at(0), Qt::LeftButton, 1, Qt::ShiftModifier);
    } else if (act == QLatin1String("a Shift+click in its second word")) {
        const int secondWord = int(field->text().indexOf(QLatin1Char(' '))) + 1;
        XKeys::click(field, at(secondWord), Qt::LeftButton, 1, Qt::ShiftModifier);
    } else if (act == QLatin1String("Select All from its menu")) {
        XKeys::click(field, field->rect().center(), Qt::RightButton);
        QMenu* menu = nullptr;
        QAction* item = nullptr;
        if (!QTest::qWaitFor([&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                    if (action->text().startsWith(QLatin1String("Select All")))
                        item = action;
                return item && menu->isVisible();
            }))
            return true; // the caller finds nothing selected
        if (!QTest::qWaitForWindowExposed(menu))
            return true;
        const QPointer<QMenu> shown = menu; // gone once closed
        XKeys::click(menu, menu->actionGeometry(item).center());
        QTest::qWaitFor([shown] { return !shown || !shown->isVisible(); });
    } else {
        return false;
    }
    return true;
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainLookupKeys, App>(argc, argv);
}

#include "TestwinMainLookupKeys.moc"
