/*
 * Tests the preferences window as the program reaches it: RunStart opens a real main window, the
 * Preferences toolbar action opens the window, and winPrefs::current() finds it. Tests set its
 * fields, ask it to close, and then check the Globals it took over, the bytes of the library file,
 * the messages UserMessages recorded and the idle timer. An accepted close takes the settings over
 * and writes them. A refused close changes neither Globals nor the file. LoginDriver scripts the
 * answers given to each login window that appears. testPasswordRules calls PrefsPassword::check
 * directly, with no window. Main windows opened through open() are tracked so cleanup can delete
 * those still alive.
 */
#include "mainwindow/TestwinMainRunFixture.h"

#include "app/App.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/ALCalendarKit.h"
#include "platform/editFieldSelector.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"
#include "prefs/PrefsPassword.h"
#include "prefs/prefsToolbar.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "support/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <memory>

// The preferences window through the real main window: its pages, what it stores, what it refuses,
// and that the lock keeps it out of reach.
class TestwinPrefs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testPagesFromToolbar();
    void testSettingsSurviveRestart();
    void testRefusedClose_data();
    void testRefusedClose();
    void testTimeoutReadAsShown_data();
    void testTimeoutReadAsShown();
    void testPasswordRules_data();
    void testPasswordRules();
    void testLockOffClosesWithFieldsDiffering();
    void testUnreachableWhileLocked();
    void testQuitFromLockTakesNothingOver();
    void testCloseAfterMainWindowWentSavesNothing();

private:
    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    // Guarded pointers: a window a test deleted reads as null, and deleting null in cleanup does
    // nothing.
    QList<QPointer<winMain>> m_windows;

    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        return w;
    }
    // The Preferences button of the main window's toolbar.
    static winPrefs* openPrefs(winMain* w)
    {
        // Triggering the toolbar action is the same route a click takes.
        w->mainToolbar()->toolbar()->buttonItem(QStringLiteral("Preferences"))->trigger();
        // current() is the one open preferences window, or null when none is open.
        return winPrefs::current();
    }
    static void closeWindow(winMain* w)
    {
        // false means the close was not cancelled, so the window may be deleted as the program
        // would delete it.
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
};

void TestwinPrefs::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestwinPrefs::cleanup()
{
    // Any preferences window left open is deleted before the main windows, and the calendar kit is
    // reset so a store set in one test does not reach the next.
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    ALCalendarKit::resetForTests();
    m_home.reset();
}

void TestwinPrefs::testPagesFromToolbar()
{
    winMain* w = open();
    winPrefs* prefs = openPrefs(w);
    QVERIFY(prefs);
    QCOMPARE(prefs->windowTitle(), QStringLiteral("Preferences"));
    prefsToolbar* bar = prefs->prefsToolbar1();
    // Three page buttons, in this order: General, Calendar Sync and Security.
    QCOMPARE(bar->actions().size(), 3);
    QStringList names, captions;
    for (QAction* a : bar->actions()) {
        names << a->objectName();
        captions << a->text();
    }
    QCOMPARE(names, (QStringList{"prefsGeneral", "prefsiCal", "prefsSecurity"}));
    QCOMPARE(captions, (QStringList{"General", "Calendar Sync", "Security"}));
    QVERIFY(bar->prefsGeneral()->isChecked());
    QCOMPARE(prefs->contentSize(), QSize(393, 180));

    // Each button selects a stacked page, and the window's content size follows that page. The
    // steps end back on General, which must give its 393×180 again.
    const struct
    {
        QAction* button;
        int page;
        QSize size;
    } steps[] = {{bar->prefsSecurity(), 3, {393, 270}},
                 {bar->prefsiCal(), 1, {393, 125}},
                 {bar->prefsGeneral(), 0, {393, 180}}};
    for (const auto& step : steps) {
        step.button->trigger();
        QCOMPARE(prefs->currentPage(), step.page);
        QCOMPARE(prefs->contentSize(), step.size);
    }
    // A second Preferences command shows the same window, with what was typed still there.
    prefs->fldTimeOutWait()->setText(QStringLiteral("7"));
    // A second Preferences command returns the same window, so text typed but not yet taken over
    // survives.
    QCOMPARE(openPrefs(w), prefs);
    QCOMPARE(prefs->fldTimeOutWait()->text(), QStringLiteral("7"));
}

void TestwinPrefs::testSettingsSurviveRestart()
{
    winMain* w = open();
    addDomain(w, QStringLiteral("kept.example"));
    winPrefs* prefs = openPrefs(w);
    QVERIFY(prefs);
    // The calendar made on first use is offered after "Select a Calendar" and the separator.
    QComboBox* calendars = prefs->popCalendar();
    QCOMPARE(calendars->itemText(0), QStringLiteral("Select a Calendar"));
    // The calendar made on first use appears at index 2 or later, because row 0 is the prompt and
    // row 1 is the separator.
    const int quillory = calendars->findText(ALCalendarKit::DefaultCalendarTitle);
    QVERIFY(quillory >= 2);
    QVERIFY(!calendars->isEnabled());

    // Set opposite to the current global, so the value that survives the restart shows it was
    // saved, whichever value the run began with.
    prefs->btnAutoUpdate()->setChecked(!Globals::checkForUpdate);
    const bool update = prefs->btnAutoUpdate()->isChecked();
    prefs->btnStatusItem()->setChecked(false);
    // Unchecking the status item turns sounds off at once, before any close.
    QVERIFY(!Globals::playSounds); // at once
    prefs->btnAutoGet()->setChecked(true);
    prefs->fldTimeOutWait()->setText(QStringLiteral("30"));
    prefs->btnSynciCal()->setChecked(true);
    QVERIFY(calendars->isEnabled());
    calendars->setCurrentIndex(quillory);
    prefs->btnRestrict()->setChecked(true);
    // Checking the lock enables the login group and the password fields.
    QVERIFY(prefs->grpRequireAuth()->isEnabled());
    QVERIFY(prefs->fldPassword()->isEnabled());
    prefs->fldPassword()->setText(QStringLiteral("Open Sesame"));
    prefs->fldPasswordConfirm()->setText(QStringLiteral("Open Sesame"));
    prefs->btnRequireLogin()->setChecked(true);
    prefs->popRequireLogin()->setCurrentIndex(prefs->popRequireLogin()->findText(QStringLiteral("1 Hour")));
    QCOMPARE(Globals::reLoginInterval, QStringLiteral("1 Hour")); // at once
    QVERIFY(prefs->close());

    // Taken over, saved, and the idle lock armed with the chosen period.
    QVERIFY(!winPrefs::current());
    // Only a hash is taken over, and the typed text appears nowhere in the library file's bytes.
    QVERIFY(PasswordHash::isHashed(Globals::restrictPassword));
    QVERIFY(!fileBytes(Paths::libraryFile()).contains("Open Sesame"));
    QVERIFY(w->run().idleTimer()->isArmed());
    // The idle lock is armed with the chosen period: "1 Hour" = 3600 × 1000 ms = 3600000.
    QCOMPARE(w->run().idleTimer()->periodMs(), 3600000);
    // No longer tracked, so cleanup does not try to delete this window again.
    m_windows.removeAll(w);
    closeWindow(w);

    // A new run: the lock asks first, then every setting is back, in Globals and in the window.
    LoginDriver driver({LoginDriver::type(QStringLiteral("Open Sesame"))});
    winMain* again = open();
    QCOMPARE(driver.loginsSeen, 1);
    QVERIFY(!again->isLocked());
    QCOMPARE(domainNames(again), QStringList{QStringLiteral("kept.example")});
    QCOMPARE(Globals::checkForUpdate, update);
    QCOMPARE(Globals::playSounds, false);
    QCOMPARE(Globals::autoGetWhoIs, true);
    QCOMPARE(Globals::timeOutWait, 30.0);
    QCOMPARE(Globals::iCalSync, true);
    QCOMPARE(Globals::theCalendar, ALCalendarKit::DefaultCalendarFolder);
    QCOMPARE(Globals::restrictAccess, true);
    QVERIFY(PasswordHash::verify(QStringLiteral("Open Sesame"), Globals::restrictPassword));
    QCOMPARE(Globals::requireReLogin, true);
    QCOMPARE(Globals::reLoginInterval, QStringLiteral("1 Hour"));

    prefs = openPrefs(again);
    QVERIFY(prefs);
    QCOMPARE(prefs->btnAutoUpdate()->isChecked(), update);
    QVERIFY(!prefs->btnStatusItem()->isChecked());
    QVERIFY(prefs->btnAutoGet()->isChecked());
    QCOMPARE(prefs->fldTimeOutWait()->text(), QStringLiteral("30"));
    QVERIFY(prefs->btnSynciCal()->isChecked());
    QCOMPARE(prefs->popCalendar()->currentText(), ALCalendarKit::DefaultCalendarTitle);
    QVERIFY(prefs->btnRestrict()->isChecked());
    QVERIFY(prefs->grpRequireAuth()->isEnabled());
    // The password itself never comes back into the window.
    QVERIFY(prefs->fldPassword()->text().isEmpty());
    QVERIFY(!prefs->fldPasswordCurrent()->isHidden());
    QVERIFY(prefs->btnRequireLogin()->isChecked());
    QCOMPARE(prefs->popRequireLogin()->currentText(), QStringLiteral("1 Hour"));
}

void TestwinPrefs::testRefusedClose_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");

    // Each row lists the fields to type, the explanation expected, the page the window switches to
    // and the field left focused with its text selected.
    const QString mismatch = winPrefs::passwordMismatchText();
    QTest::newRow("fields differ") << "Old" << "new one" << "new two" << "4.5" << mismatch << 3 << "fldPassword";
    QTest::newRow("fields differ in case") << "Old" << "New" << "new" << "4.5" << mismatch << 3 << "fldPassword";
    QTest::newRow("current password wrong")
        << "wrong" << "New" << "New" << "4.5" << winPrefs::passwordCurrentText() << 3 << "fldPasswordCurrent";
    QTest::newRow("timeout zero") << "" << "" << "" << "0" << winPrefs::timeoutProblemText() << 0 << "fldTimeOutWait";
    QTest::newRow("timeout letters") << "" << "" << "" << "soon" << winPrefs::timeoutProblemText() << 0
                                     << "fldTimeOutWait";
}

void TestwinPrefs::testRefusedClose()
{
    QFETCH(QString, current);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, timeout);
    QFETCH(QString, explanation);
    QFETCH(int, page);
    QFETCH(QString, focused);

    winMain* w = open();
    // The stored password is "Old", so rows that type "Old" as the current password get past that
    // check.
    Globals::restrictPassword = PasswordHash::hash(QStringLiteral("Old"));
    const QString stored = Globals::restrictPassword;
    winPrefs* prefs = openPrefs(w);
    prefs->btnRestrict()->setChecked(true);
    prefs->btnAutoGet()->setChecked(!Globals::autoGetWhoIs);
    const bool autoGet = Globals::autoGetWhoIs;
    prefs->fldPasswordCurrent()->setText(current);
    prefs->fldPassword()->setText(password);
    prefs->fldPasswordConfirm()->setText(confirm);
    prefs->fldTimeOutWait()->setText(timeout);
    // The file as it was before the refused close; it must match afterwards.
    const QByteArray before = fileBytes(Paths::libraryFile());

    QVERIFY(!prefs->close());
    QCOMPARE(winPrefs::current(), prefs);
    const UserMessages::Shown shown = UserMessages::lastShown();
    QCOMPARE(shown.explanation, explanation);
    QCOMPARE(prefs->currentPage(), page);
    auto* field = prefs->findChild<QLineEdit*>(focused);
    // The offending field's whole text is selected, so typing replaces it.
    QCOMPARE(field->selectedText(), field->text());
    // Nothing taken over, nothing written.
    QCOMPARE(Globals::restrictPassword, stored);
    QCOMPARE(Globals::autoGetWhoIs, autoGet);
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
}

void TestwinPrefs::testTimeoutReadAsShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("typed");   // null: the field is left as it shows the stored time-out
    QTest::addColumn<double>("expected"); // the time-out stored once Preferences are closed
    QTest::addColumn<bool>("refused");    // the close is refused instead

    // Where the point groups thousands, the field still shows its decimals with a point, and
    // reads them back so.
    QTest::newRow("de_DE, untouched with three decimals") << "de_DE" << 1.125 << QString() << 1.125 << false;
    QTest::newRow("de_DE, typed with a point") << "de_DE" << 4.5 << "0.250" << 0.25 << false;
    QTest::newRow("de_DE, typed with a comma") << "de_DE" << 4.5 << "0,250" << 0.25 << false;
    QTest::newRow("de_DE, thousands grouped") << "de_DE" << 4.5 << "1.250,5" << 4.5 << true;
    QTest::newRow("en_US, typed with a point") << "en_US" << 4.5 << "0.250" << 0.25 << false;
    // Under en_US a comma is not a decimal mark, so "2,500" is refused and the stored 4.5 stays.
    QTest::newRow("en_US, a comma is no decimal mark") << "en_US" << 4.5 << "2,500" << 4.5 << true;
    QTest::newRow("fr_FR, typed with a comma") << "fr_FR" << 4.5 << "2,5" << 2.5 << false;
    // A library holding no usable time-out: Preferences left alone still close, keeping it.
    QTest::newRow("en_US, stored 0 untouched") << "en_US" << 0.0 << QString() << 0.0 << false;
    QTest::newRow("en_US, stored 0, typed -1") << "en_US" << 0.0 << "-1" << 0.0 << true;
}

void TestwinPrefs::testTimeoutReadAsShown()
{
    QFETCH(QString, locale);
    QFETCH(double, stored);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    QFETCH(bool, refused);

    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // The guard puts the default locale back even when a failing check leaves the test early.
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    winMain* w = open();
    Globals::timeOutWait = stored;
    winPrefs* prefs = openPrefs(w);
    QVERIFY(prefs);
    // A null string means the field is left showing the stored time-out; an empty string would be
    // typed.
    if (!typed.isNull())
        prefs->fldTimeOutWait()->setText(typed);

    QCOMPARE(prefs->close(), !refused);
    QCOMPARE(Globals::timeOutWait, expected);
    // A refused close must show the time-out problem, and an accepted one must show nothing at
    // all.
    if (refused)
        QCOMPARE(UserMessages::lastShown().title, winPrefs::timeoutProblemTitle());
    else
        QVERIFY(UserMessages::shown().isEmpty());
}

void TestwinPrefs::testPasswordRules_data()
{
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("stored"); // plain here; hashed before the check
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("opensWith"); // the password the stored text then accepts

    using P = PrefsPassword::Problem;
    QTest::newRow("first password") << false << true << "" << "" << "abc" << "abc" << int(P::None) << "abc";
    QTest::newRow("lock on without password") << false << true << "" << "" << "" << "" << int(P::Empty) << "";
    QTest::newRow("lock on, password kept") << false << true << "abc" << "" << "" << "" << int(P::None) << "abc";
    QTest::newRow("change with current") << true << true << "abc" << "abc" << "xyz" << "xyz" << int(P::None) << "xyz";
    QTest::newRow("change without current") << true << true << "abc" << "" << "xyz" << "xyz" << int(P::CurrentWrong)
                                            << "";
    QTest::newRow("switch off without current") << true << false << "abc" << "" << "" << "" << int(P::CurrentWrong)
                                                << "";
    QTest::newRow("switch off with current") << true << false << "abc" << "abc" << "" << "" << int(P::None) << "abc";
    QTest::newRow("mismatch") << false << true << "" << "" << "abc" << "abd" << int(P::Mismatch) << "";
    QTest::newRow("case counts") << false << true << "" << "" << "abc" << "ABC" << int(P::Mismatch) << "";
    // With the lock off the fields need not agree; the password field is still kept.
    QTest::newRow("lock off, fields differ") << false << false << "" << "" << "abc" << "abd" << int(P::None)
                                             << "abc";
    QTest::newRow("switched off, fields differ")
        << true << false << "abc" << "abc" << "xyz" << "xy" << int(P::None) << "xyz";
    QTest::newRow("current in other case") << true << true << "abc" << "ABC" << "x" << "x" << int(P::CurrentWrong)
                                           << "";
}

void TestwinPrefs::testPasswordRules()
{
    QFETCH(bool, wasOn);
    QFETCH(bool, on);
    QFETCH(QString, stored);
    QFETCH(QString, current);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(int, problem);
    QFETCH(QString, opensWith);

    // The stored password is hashed, as a library holds it, before check() sees it.
    const QString storedHash = PasswordHash::hash(stored);
    const PrefsPassword::Check check = PrefsPassword::check({wasOn, on, storedHash, current, password, confirm});
    QCOMPARE(int(check.problem), problem);
    // Only a result with no problem carries a stored text to verify.
    if (check.problem != PrefsPassword::Problem::None)
        return;
    QVERIFY(PasswordHash::isHashed(check.stored));
    // The stored text must be a hash that accepts opensWith, whether that password is new or kept.
    QVERIFY(PasswordHash::verify(opensWith, check.stored));
}

void TestwinPrefs::testLockOffClosesWithFieldsDiffering()
{
    // Typed twice, differently, then the lock box unchecked again: the window closes as asked.
    winMain* w = open();
    winPrefs* prefs = openPrefs(w);
    prefs->btnRestrict()->setChecked(true);
    // Typed key by key, as a user types.
    QTest::keyClicks(prefs->fldPassword(), QStringLiteral("abc"));
    QTest::keyClicks(prefs->fldPasswordConfirm(), QStringLiteral("abd"));
    prefs->btnRestrict()->setChecked(false);
    const QByteArray before = fileBytes(Paths::libraryFile());

    QVERIFY(prefs->close());
    QVERIFY(!winPrefs::current());
    QVERIFY(UserMessages::shown().isEmpty());
    QVERIFY(!Globals::restrictAccess);
    // With the lock off, the password field is still taken over, even though the confirm field
    // differs.
    QVERIFY(PasswordHash::verify(QStringLiteral("abc"), Globals::restrictPassword));
    // The library file changed: the settings were taken over and written.
    QVERIFY(fileBytes(Paths::libraryFile()) != before); // taken over and written
}

void TestwinPrefs::testUnreachableWhileLocked()
{
    winMain* w = open();
    Globals::restrictAccess = true;
    Globals::restrictPassword = PasswordHash::hash(QStringLiteral("Secret"));
    bool triedWhileLocked = false;
    // The first scripted answer tries both routes to the preferences while the login window is up;
    // the second types the password.
    LoginDriver driver({[&](winLogin*) {
                            // Both routes to the window, while the login window is up.
                            openPrefs(w);
                            winPrefs::showWindow();
                            triedWhileLocked = true;
                        },
                        LoginDriver::type(QStringLiteral("Secret"))});
    // Calling the re-login action locks the window as the idle timer would.
    w->tmrReLogin_Action();
    QVERIFY(triedWhileLocked);
    // Neither route opened the preferences while the lock was up.
    QVERIFY(!winPrefs::current());
    QVERIFY(!w->isLocked());
    QVERIFY(openPrefs(w)); // open again once unlocked
}

void TestwinPrefs::testQuitFromLockTakesNothingOver()
{
    // Preferences left open with a new password typed; the idle lock comes, and the person at the lock
    // screen quits: the open window closes with the quit, but takes nothing over and saves nothing.
    winMain* w = open();
    Globals::restrictAccess = true;
    Globals::restrictPassword = PasswordHash::hash(QStringLiteral("Secret"));
    winPrefs* prefs = openPrefs(w);
    prefs->fldPasswordCurrent()->setText(QStringLiteral("guess"));
    prefs->fldPassword()->setText(QStringLiteral("Mine"));
    prefs->fldPasswordConfirm()->setText(QStringLiteral("Mine"));
    prefs->btnRestrict()->setChecked(false);
    const QString stored = Globals::restrictPassword;
    // The scripted answer presses Quit on the login window.
    LoginDriver driver({[](winLogin* login) { login->PushButton2_Action(); }});
    w->tmrReLogin_Action();
    // Quitting from the lock marks the main window not to save its data.
    QVERIFY(w->dontSaveData);
    const QByteArray before = fileBytes(Paths::libraryFile());
    // The close is still accepted, but the typed password and the unchecked lock must not be taken
    // over.
    QVERIFY(prefs->close());
    QCOMPARE(Globals::restrictPassword, stored);
    QCOMPARE(Globals::restrictAccess, true);
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestwinPrefs::testCloseAfterMainWindowWentSavesNothing()
{
    // The preferences reach the main window only while it exists: once it is gone, their close has
    // nowhere to save and nothing to tell.
    winMain* w = open();
    winPrefs* prefs = openPrefs(w);
    QVERIFY(prefs);
    // host() is non-null only while the main window exists.
    QVERIFY(winPrefs::host());
    prefs->btnAutoGet()->setChecked(!Globals::autoGetWhoIs);
    m_windows.removeAll(w);
    closeWindow(w);
    QVERIFY(!winPrefs::host());
    const QByteArray before = fileBytes(Paths::libraryFile());
    UserMessages::clearShown();
    // With no host, the close succeeds, writes nothing and shows no message.
    QVERIFY(prefs->close());
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    QVERIFY(UserMessages::shown().isEmpty());
}

// The application object, as in the program: Preferences... is its command.
int main(int argc, char* argv[])
{
    // The Preferences command belongs to the application object, so a real App must exist before
    // the tests run.
    App app(argc, argv);
    TestwinPrefs test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestwinPrefs.moc"
