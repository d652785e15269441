#include "app/AppRunFixture.h"

#include "platform/ALCalendarKit.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "prefs/winPrefs.h"
#include "store/LibraryDifferences.h"
#include "store/LibraryFile.h"
#include "support/OnScreen.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

#include <bit>
#include <memory>
#include <optional>

namespace {

// A library whose settings the preferences window cannot show as they are: a calendar it does not
// offer, an alarm and a sound it lists otherwise or not at all, an interval in other letters, a
// time-out with more digits than the field shows.
LibraryData oddSettings(const QString& calendar)
{
    LibraryData d;
    d.autoGetWhoIs = true;
    d.timeOutWait = 0.1 + 0.2; // 0.30000000000000004, shown as "0.3"
    d.iCalSync = false;
    d.theCalendar = calendar;
    d.alarmType = QStringLiteral("message WITH sound");
    d.alarmDays = QStringLiteral(" 3 ");
    d.alarmSound = QStringLiteral("Gone Bell");
    d.alarmEmail = QStringLiteral("me@example.com");
    d.requireReLogin = true;
    d.reLoginInterval = QStringLiteral("1 hour");
    d.playSounds = true;
    qvryDomain kept;
    kept.name = QStringLiteral("kept.example");
    kept.id = QStringLiteral("1");
    kept.active = true;
    d.domains.append(kept);
    return d;
}

} // namespace

// Opening Preferences and closing it, through real keys on an X server, stores again only what the
// user changed in it: the library saved afterwards holds every other setting as it held it.
class TestwinPrefsClose : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testClosingKeepsWhatTheUserLeftAlone_data();
    void testClosingKeepsWhatTheUserLeftAlone();
    void testQuitWhileTheRefusalIsUp_data();
    void testQuitWhileTheRefusalIsUp();

private:
    std::unique_ptr<TempHome> m_home;
    std::optional<WindowManager> m_manager;
    QPointer<winMain> m_window;
};

void TestwinPrefsClose::init()
{
    if (!XKeys::available())
        QSKIP("needs Xvfb with the XTest extension");
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
    // A sound folder whose one sound is not the library's.
    m_home->writeFile(QStringLiteral("sounds/Bell.oga"), "not really a sound");
    winPrefs::useSoundFolderForTests(m_home->filePath(QStringLiteral("sounds")));
}

void TestwinPrefsClose::cleanup()
{
    AppRun::end(m_window);
    m_manager.reset();
    winPrefs::useSoundFolderForTests(QString());
    m_home.reset();
}

void TestwinPrefsClose::testClosingKeepsWhatTheUserLeftAlone_data()
{
    QTest::addColumn<QString>("manager");  // empty: none
    QTest::addColumn<bool>("calendars");   // false: the machine has no calendar store
    QTest::addColumn<QString>("calendar"); // the library's
    QTest::addColumn<bool>("escape");      // else the close box
    QTest::addColumn<QString>("act");      // what the user does in the window (see below)
    QTest::newRow("calendar gone, close box") << "" << true << "Domains" << false << "";
    QTest::newRow("calendar gone, Escape") << "" << true << "Domains" << true << "";
    QTest::newRow("no calendars, Escape, icewm") << "icewm" << false << "Domains" << true << "";
    QTest::newRow("no calendars, close box, icewm") << "icewm" << false << "Domains" << false << "";
    // Offered, but under its identifier: chosen by its title in other letters, it stays so.
    QTest::newRow("calendar by its title, Escape") << "" << true << "QUILLORY" << true << "";
    // Changed and changed back: the library keeps its own values, in its own letters.
    QTest::newRow("changed back, close box") << "" << true << "Domains" << false << "change back";
    QTest::newRow("changed back, Escape, openbox") << "openbox" << true << "Domains" << true << "change back";
    // The guards: what the user does choose is stored, "Select a Calendar" too.
    QTest::newRow("calendar chosen, close box") << "" << true << "Domains" << false << "choose";
    QTest::newRow("no calendar chosen, close box") << "" << true << "Domains" << false << "clear";
    QTest::newRow("no calendar chosen, Escape, icewm") << "icewm" << true << "Domains" << true << "clear";
}

void TestwinPrefsClose::testClosingKeepsWhatTheUserLeftAlone()
{
    QFETCH(QString, manager);
    QFETCH(bool, calendars);
    QFETCH(QString, calendar);
    QFETCH(bool, escape);
    QFETCH(QString, act);
    const bool choose = act == QLatin1String("choose");
    const bool clear = act == QLatin1String("clear");

    const LibraryData stored = oddSettings(calendar);
    QVERIFY(Paths::ensurePrefsDir());
    const QByteArray original = LibraryFile::write(stored, BlowfishCipher(AppConfig::libraryKey()));
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), original);
    if (!manager.isEmpty()) {
        m_manager.emplace(manager);
        QVERIFY2(m_manager->running(), qPrintable(manager));
    }
    if (!calendars)
        ALCalendarKit::useStoreForTests(nullptr);
    m_window = AppRun::start();
    QCOMPARE(m_window->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(Globals::theCalendar, calendar);
    QVERIFY(XKeys::activate(m_window));

    XKeys::key(QStringLiteral("ctrl+comma"));
    QTRY_VERIFY(winPrefs::current());
    winPrefs* prefs = winPrefs::current();
    QVERIFY(XKeys::activate(prefs));
    QCOMPARE(prefs->popCalendar()->currentIndex(), calendar == QLatin1String("QUILLORY") ? 2 : 0);
    if (choose) {
        prefs->btnSynciCal()->setChecked(true);
        prefs->popCalendar()->setCurrentIndex(prefs->popCalendar()->findText(ALCalendarKit::DefaultCalendarTitle));
    }
    if (clear) {
        // The sync switched on, then "Select a Calendar" chosen with the keys: down to the
        // calendar offered, and up again past the separator.
        prefs->btnSynciCal()->setChecked(true);
        XKeys::key(QStringLiteral("ctrl+Tab"));
        QCOMPARE(prefs->currentPage(), 1);
        prefs->popCalendar()->setFocus();
        QTRY_VERIFY(prefs->popCalendar()->hasFocus());
        XKeys::key(QStringLiteral("Down"));
        QCOMPARE(prefs->popCalendar()->currentIndex(), 2);
        XKeys::key(QStringLiteral("Up"));
        QCOMPARE(prefs->popCalendar()->currentIndex(), 0);
    }
    if (act == QLatin1String("change back")) {
        QComboBox* interval = prefs->popRequireLogin();
        const int shown = interval->currentIndex();
        interval->setCurrentIndex(shown == 0 ? 1 : 0);
        interval->setCurrentIndex(shown);
        prefs->btnAutoUpdate()->toggle();
        prefs->btnAutoUpdate()->toggle();
    }
    if (escape)
        XKeys::key(QStringLiteral("Escape"));
    else
        XKeys::closeWindow(prefs);
    QTRY_VERIFY(!winPrefs::current());
    QCOMPARE(UserMessages::shown().size(), 0);

    QVERIFY(XKeys::activate(m_window));
    XKeys::key(QStringLiteral("ctrl+s"));
    // Saved: enciphered fields start with a new random IV at every save.
    QTRY_VERIFY(fileBytes(Paths::libraryFile()) != original);
    const std::optional<LibraryData> saved = AppRun::savedLibrary();
    QVERIFY(saved);

    // Compared as the unlink compares a home library with another: nothing but what the user
    // chose differs.
    LibraryData expected = stored;
    if (choose || clear) {
        expected.iCalSync = true;
        expected.theCalendar = choose ? ALCalendarKit::DefaultCalendarFolder : QString();
    }
    QCOMPARE(saved->theCalendar, expected.theCalendar);
    QCOMPARE(std::bit_cast<quint64>(saved->timeOutWait), std::bit_cast<quint64>(expected.timeOutWait));
    const LibraryDifferences differences = LibraryDifferences::of(*saved, expected);
    QVERIFY2(!differences.any(), qPrintable(differences.keptBecause()));
}

void TestwinPrefsClose::testQuitWhileTheRefusalIsUp_data()
{
    QTest::addColumn<QString>("manager"); // empty: none
    QTest::addColumn<bool>("password");   // else the time-out is refused
    for (const char* manager : {"", "icewm", "openbox"}) {
        const QString name = *manager ? QString::fromLatin1(manager) : QStringLiteral("no window manager");
        QTest::addRow("password problem, %s", qPrintable(name)) << QString::fromLatin1(manager) << true;
        QTest::addRow("time-out problem, %s", qPrintable(name)) << QString::fromLatin1(manager) << false;
    }
}

void TestwinPrefsClose::testQuitWhileTheRefusalIsUp()
{
    // The close box of Preferences is refused, and while the box saying why is up the user clicks
    // in the domain list and presses Ctrl+Q: the quit is refused as the close was, and Preferences
    // stay open with what was set in them.
    QFETCH(QString, manager);
    QFETCH(bool, password);
    if (!manager.isEmpty()) {
        m_manager.emplace(manager);
        QVERIFY2(m_manager->running(), qPrintable(manager));
    }
    m_window = AppRun::start();
    QVERIFY(XKeys::activate(m_window));
    XKeys::key(QStringLiteral("ctrl+comma"));
    QTRY_VERIFY(winPrefs::current());
    QPointer<winPrefs> prefs = winPrefs::current();
    QVERIFY(XKeys::activate(prefs));
    const bool update = !Globals::checkForUpdate;
    prefs->btnAutoUpdate()->setChecked(update);
    prefs->btnRestrict()->setChecked(true);
    prefs->fldPassword()->setText(QStringLiteral("a"));
    prefs->fldPasswordConfirm()->setText(password ? QStringLiteral("b") : QStringLiteral("a"));
    if (!password)
        prefs->fldTimeOutWait()->setText(QStringLiteral("0"));
    const QString title = password ? winPrefs::passwordProblemTitle() : winPrefs::timeoutProblemTitle();

    UserMessages::setTestMode(false);
    const auto recorded = qScopeGuard([] { UserMessages::setTestMode(true); });
    bool quitRefused = false;
    bool refusalUp = false;
    Steps steps({
        [&] { return OnScreen::boxesShown(title).size() == 1; },
        [&] {
            ListBox* domains = m_window->boxDomains();
            XKeys::click(domains, domains->rect().center());
            XKeys::key(QStringLiteral("ctrl+q"));
            quitRefused = !App::instance()->isQuitting() && !App::instance()->isEnding();
            refusalUp = OnScreen::boxesShown(title).size() == 1;
            return true;
        },
        [&] {
            for (QMessageBox* box : OnScreen::boxesShown(title))
                box->accept();
            return true;
        },
    });
    XKeys::closeWindow(prefs);
    QVERIFY_STEPS_DONE(steps);
    QVERIFY(quitRefused);
    QVERIFY(refusalUp);
    QVERIFY(prefs && prefs == winPrefs::current() && prefs->isVisible());
    QVERIFY(m_window->isVisible());
    QCOMPARE(prefs->btnAutoUpdate()->isChecked(), update);
    QCOMPARE(prefs->fldPassword()->text(), QStringLiteral("a"));

    // Put right, the close takes over what was set.
    prefs->fldPasswordConfirm()->setText(QStringLiteral("a"));
    prefs->fldTimeOutWait()->setText(QStringLiteral("4.5"));
    XKeys::closeWindow(prefs);
    QTRY_VERIFY(!winPrefs::current());
    QCOMPARE(Globals::checkForUpdate, update);
    QVERIFY(Globals::restrictAccess);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinPrefsClose, App>(argc, argv);
}

#include "TestwinPrefsClose.moc"
