/*
 * Opens the real main window through the run fixture, in a temporary HOME with a fake clock, and
 * changes one stored setting per row through its own control. Each row gives four things: a step
 * that sets up state before a first save, the user's change, a reader that takes the setting from
 * the LibraryData read from disk, and the expected text. The test saves, then checks that the file
 * does not yet hold the expected value and that the window is unchanged. It applies the change and
 * requires the changed flag. It then fires the re-login timer, quits at the login, and reads the
 * value back from the file.
 */
#include "TestwinMainRunFixture.h"

#include "app/App.h"
#include "controls/dclistbox.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/MainToolbar.h"
#include "platform/ALCalendarKit.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "scanner/MailServerDialog.h"
#include "scanner/ScannerButtonModel.h"
#include "scanner/winTest.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "store/LibraryData.h"
#include "store/ReLoginInterval.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace
{

using Step = std::function<void(winMain*)>;
using Stored = std::function<QString(const LibraryData&)>;

// Booleans are compared as the text true or false, so every row's reader can return a QString.
QString text(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The Preferences button of the main window's toolbar.
winPrefs* openPrefs(winMain* w)
{
    // Returns whatever winPrefs::current() holds after the trigger, so the Preferences window must
    // already be open by the time trigger returns.
    w->mainToolbar()->toolbar()->buttonItem(QStringLiteral("Preferences"))->trigger();
    return winPrefs::current();
}

// Opens the scanner's settings sheet from its menu, does what the user does in it, and closes it
// with its Close button.
Step inScanner(const std::function<void(winTest*)>& work)
{
    // The zero-delay timer fires while scannerMenuChoice has the sheet open, so work runs on the
    // visible sheet; after Close, the sheet must be hidden once the menu choice returns.
    return [work](winMain* w) {
        winTest* s = w->scanner();
        QVERIFY(s);
        QTimer::singleShot(0, s, [s, work] {
            work(s);
            s->btnClose->click();
        });
        w->scannerMenuChoice(ScannerButtonModel::EditSettings);
        QVERIFY(!s->isVisible());
    };
}

// Types into a field as the user does, over what it held.
void typeOver(QLineEdit* field, const QString& typed)
{
    // Selecting everything first makes the typed keys replace the old text rather than add to it.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
}

} // namespace

// Registers the function types so they can serve as QTest columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Stored)

// Settings the library file holds, each changed through its own control in the real window. A
// change must mark the library changed: the idle lock's save, like the autosave, writes only a
// changed library, and Quit at the lock then ends the program without a save.
class TestStoredSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testChangeReachesTheFile_data();
    void testChangeReachesTheFile();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    // A QPointer becomes null if the window is deleted elsewhere, so the delete in cleanup then
    // does nothing.
    QPointer<winMain> m_window;
};

// Each test function gets a fresh HOME, clock and run fixture; the calendar kit is reset, and
// UserMessages is put in test mode with its record of shown messages cleared.
void TestStoredSettings::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    ALCalendarKit::resetForTests();
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
}

// Any Preferences window still open is deleted before the main window; the clock and HOME are then
// released in the reverse of the order init made them.
void TestStoredSettings::cleanup()
{
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    delete m_window.data();
    ALCalendarKit::resetForTests();
    m_clock.reset();
    m_home.reset();
}

void TestStoredSettings::testChangeReachesTheFile_data()
{
    QTest::addColumn<Step>("given");  // the library as saved before the change
    QTest::addColumn<Step>("change"); // what the user does
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("expected");

    const Step nothing = [](winMain*) {};
    const Step scanEveryTenMinutes = [](winMain*) {
        Globals::autoScanMinutes = 10;
    };
    // The alert settings can be changed while the interval scan is on.
    const auto scanningWith = [](const std::function<void()>& more) {
        return Step([more](winMain*) {
            Globals::autoScan = true;
            Globals::autoScanMinutes = 10;
            more();
        });
    };

    QTest::newRow("Play Sounds") << nothing << Step([](winMain* w) {
        openPrefs(w)->btnStatusItem()->click();
    }) << Stored([](const LibraryData& d) { return text(d.playSounds); }) << "false";

    QTest::newRow("re-login box") << nothing << Step([](winMain* w) {
        winPrefs* prefs = openPrefs(w);
        prefs->btnRestrict()->click(); // taken over only when the window closes
        prefs->btnRequireLogin()->click();
    }) << Stored([](const LibraryData& d) { return text(d.requireReLogin); }) << "true";

    QTest::newRow("re-login interval") << nothing << Step([](winMain* w) {
        winPrefs* prefs = openPrefs(w);
        prefs->btnRestrict()->click();
        prefs->popRequireLogin()->setCurrentIndex(prefs->popRequireLogin()->findText(QStringLiteral("1 Hour")));
    }) << Stored([](const LibraryData& d) { return d.reLoginInterval; }) << "1 Hour";

    // Scanner rows go through inScanner, so the sheet must take over the value by the time its
    // Close button is clicked.
    QTest::newRow("Scan Every minutes") << scanningWith([] {}) << inScanner([](winTest* s) {
        typeOver(s->fldMinutes, QStringLiteral("25"));
    }) << Stored([](const LibraryData& d) { return QString::number(d.autoScanMinutes); }) << "25";

    QTest::newRow("Scan Every box") << scanEveryTenMinutes << inScanner([](winTest* s) {
        s->btnScanInterval->click();
    }) << Stored([](const LibraryData& d) { return text(d.autoScan); }) << "true";

    QTest::newRow("text alert box") << scanningWith([] {}) << inScanner([](winTest* s) {
        s->btnText->click();
    }) << Stored([](const LibraryData& d) { return text(d.autoScanText); }) << "true";

    QTest::newRow("text alert number") << scanningWith([] { Globals::autoScanText = true; }) << inScanner([](winTest* s) {
        typeOver(s->fldText, QStringLiteral("5550100"));
    }) << Stored([](const LibraryData& d) { return d.autoScanTextNumber; }) << "5550100";

    QTest::newRow("text alert carrier") << scanningWith([] { Globals::autoScanText = true; }) << inScanner([](winTest* s) {
        s->popCarrier->setCurrentIndex(s->popCarrier->findText(QStringLiteral("Verizon")));
    }) << Stored([](const LibraryData& d) { return d.autoScanTextCarrier; }) << "Verizon";

    QTest::newRow("e-mail alert box") << scanningWith([] {}) << inScanner([](winTest* s) {
        s->btnEmail->click();
    }) << Stored([](const LibraryData& d) { return text(d.autoScanEmail); }) << "true";

    QTest::newRow("e-mail alert address") << scanningWith([] { Globals::autoScanEmail = true; }) << inScanner([](winTest* s) {
        typeOver(s->fldEmail, QStringLiteral("me@example.org"));
    }) << Stored([](const LibraryData& d) { return d.autoScanEmailAddress; }) << "me@example.org";

    QTest::newRow("alert mail server") << scanningWith([] {}) << inScanner([](winTest* s) {
        // The mail server dialog is modal, so a zero-delay timer queued before the click fills in
        // the host and accepts the dialog once it is the active modal widget.
        QTimer::singleShot(0, s, [] {
            auto* dialog = qobject_cast<MailServerDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->fldHost->setText(QStringLiteral("smtp.example.org"));
            dialog->accept();
        });
        s->btnMailServer->click();
    }) << Stored([](const LibraryData& d) { return d.alertMail.value(0); }) << "smtp.example.org";

    QTest::newRow("Turn Autoscanner On") << scanEveryTenMinutes << Step([](winMain* w) {
        w->scannerMenuChoice(ScannerButtonModel::TurnOn);
    }) << Stored([](const LibraryData& d) { return text(d.autoScan); }) << "true";

    QTest::newRow("groups sidebar hidden") << nothing << Step([](winMain* w) {
        QVERIFY(w->showGroupSidebar);
        w->_ViewShowGroupsSidebar_Action();
    }) << Stored([](const LibraryData& d) { return text(d.showGroupSidebar); }) << "false";

    // Two domains are added and both rows selected before the first save, so the bulk sheet opens
    // with them.
    QTest::newRow("DNS shortcut learnt in the bulk sheet, then Cancel") << Step([](winMain* w) {
        addDomain(w, QStringLiteral("one.example"));
        addDomain(w, QStringLiteral("two.example"));
        w->domainList()->refilter();
        w->boxDomains()->selectRows({0, 1});
    }) << Step([](winMain* w) {
        w->openBulkChangeDNS();
        auto* sheet = w->findChild<winBulkChangeDNS*>();
        QVERIFY(sheet);
        sheet->addRow();
        QLineEdit* editor = sheet->list()->ActiveCell();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ns7.learnt.net"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_VERIFY polls until the cell is no longer being edited, so the typed server is
        // committed before the sheet is closed.
        QTRY_VERIFY(!sheet->list()->isEditing());
        // Per the row's name this is Cancel; the learnt server must reach the file all the same,
        // as the second entry after an empty one.
        sheet->PushButton2()->click();
    }) << Stored([](const LibraryData& d) { return d.DNS.join(QLatin1Char(',')); }) << ",ns7.learnt.net";
}

void TestStoredSettings::testChangeReachesTheFile()
{
    QFETCH(Step, given);
    QFETCH(Step, change);
    QFETCH(Stored, stored);
    QFETCH(QString, expected);

    m_window = m_start.open();
    winMain* w = m_window;
    given(w);
    QString error;
    // The first save must succeed, and its error text is printed if it does not.
    QVERIFY2(w->run().saveLibraryNow(&error), qPrintable(error));
    std::optional<LibraryData> before = libraryOnDisk();
    QVERIFY(before);
    // Rejects a row whose expected value is already stored, since such a row would pass even if
    // the change never reached the file.
    QVERIFY(stored(*before) != expected);
    // After the save the window must not count as changed, so the later check of changed shows
    // that the user's step set it.
    QVERIFY(!w->changed);

    change(w);
    QVERIFY(w->changed);

    // The idle lock comes, and the person at the lock screen quits.
    LoginDriver driver({[](winLogin* login) { login->PushButton2_Action(); }});
    // Calling the re-login timer's handler directly brings the idle lock; the driver answers the
    // login with PushButton2, and the counts require exactly one login and one quit.
    w->tmrReLogin_Action();
    QCOMPARE(driver.loginsSeen, 1);
    QCOMPARE(m_start.quits, 1);
    std::optional<LibraryData> after = libraryOnDisk();
    QVERIFY(after);
    // The file held a different value before the change, so a match here shows that the save on
    // the way to the lock wrote it.
    QCOMPARE(stored(*after), expected);
}

// The application object, as in the program: Preferences... is its command.
int main(int argc, char* argv[])
{
    // App is built before the test object, so it is the running application that qExec uses for
    // every slot.
    App app(argc, argv);
    TestStoredSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestStoredSettings.moc"
