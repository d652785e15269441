/*
 * Drives a real main window through named acts: typing a domain, another save or stray bytes
 * landing on the library file, folders turning read-only or writable, the watcher's look, the
 * autosave, and an idle lock with acts while the login window is up. Afterwards it reads the
 * titles and explanations in the window's notice strip. Each notice test opens the window through
 * openSavedAndWatched, which saves one domain, keeps the file's bytes and time and hooks up a
 * watcher that the test runs by hand. act maps each name to its work and reports when this machine
 * cannot make a folder read-only, so that row is skipped.
 */
#include "TestwinMainRunFixture.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/KeyboardActivity.h"
#include "platform/NoticeArea.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/OffscreenScreen.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Titles compared with the strip's notices: the first while the library file cannot be read, the
// second once it reads again.
const QString UnreadableTitle = QStringLiteral("The Domain Library Could Not Be Read");
const QString ReadAgainTitle = QStringLiteral("The Library File Can Be Read Again");

} // namespace

// What the notices say of the library's file is what is true of it when they show, and a notice
// whose state has ended goes: the file, the folders and the lock change under the running window
// in the order a row names, and the notice strip (the real one, not the test record) is read
// afterwards.
class TestLibraryFileNotices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testNoticesSayWhatIsTrueNow_data();
    void testNoticesSayWhatIsTrueNow();
    void testQuestionRewordedInItsPlace();
    void testQuitBoxStaysTrueWhileItIsUp_data();
    void testQuitBoxStaysTrueWhileItIsUp();

private:
    // Runs one act of a row on the window: false (with why) where this machine cannot do it.
    bool act(winMain* w, const QString& what, QString* cannot);
    // The window with alpha.example saved, its watcher's looks run by the test, the notices in
    // the real strip.
    winMain* openSavedAndWatched();
    // From the event loop, as the program's own timers run it.
    void fromTheLoop(winMain* w, const std::function<void()>& work);

    std::unique_ptr<TempHome> m_home;
    // Moved on by fromTheLoop after each piece of work run from the loop, by the typing pause.
    std::unique_ptr<FakeClock> m_clock;
    // Set up by openSavedAndWatched over the library folder; it looks only when the "watcher" act
    // calls check.
    std::unique_ptr<LibraryWatcher> m_watcher;
    // Held while a folder must stay read-only; the "folders writable again" act resets it.
    std::unique_ptr<ReadOnlyFolder> m_readOnly;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
    // The library file's bytes and modification time right after the first save, which the "our
    // file back" act writes back.
    QByteArray m_ours;
    QDateTime m_ourTime;
    // Counts acts, so each one gets its own landing time and its own domain names.
    int m_landings = 0;
};

void TestLibraryFileNotices::init()
{
    winMainRun::pauseBetweenLooksMs = 0;
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    m_landings = 0;
    UserMessages::clearShown();
}

// Test mode is switched back on because openSavedAndWatched turns it off. Windows go first,
// through QPointer, so a window already destroyed gives null and deleting it does nothing. The
// watcher they were given is released only after them, and the read-only folder before the
// temporary home.
void TestLibraryFileNotices::cleanup()
{
    UserMessages::clearShown();
    UserMessages::setTestMode(true);
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_watcher.reset();
    m_readOnly.reset();
    m_clock.reset();
    m_home.reset();
}

// Order matters: tmrWrite_Action must write the domain before the file's bytes and time are kept,
// and test mode goes off only after that setup, so the notices from here on reach the real strip.
winMain* TestLibraryFileNotices::openSavedAndWatched()
{
    winMain* w = m_start.open();
    m_windows << w;
    addDomain(w, QStringLiteral("alpha.example"));
    w->tmrWrite_Action();
    m_ours = fileBytes(Paths::libraryFile());
    m_ourTime = QFileInfo(Paths::libraryFile()).lastModified();
    m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
    w->run().watch(m_watcher.get());
    UserMessages::setTestMode(false);
    return w;
}

// The work runs from a zero-delay timer with the window as its context, so it runs inside the
// event loop as the program's own timers do. QTRY_VERIFY spins that loop until the work has run.
// The fake clock then moves on by the typing pause.
void TestLibraryFileNotices::fromTheLoop(winMain* w, const std::function<void()>& work)
{
    bool done = false;
    QTimer::singleShot(0, w, [&work, &done] {
        work();
        done = true;
    });
    QTRY_VERIFY(done);
    m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
}

bool TestLibraryFileNotices::act(winMain* w, const QString& what, QString* cannot)
{
    // Pre-increment gives the first act a landing one second after our save, the second act two
    // seconds, and so on, so no landed file shares our file's time.
    const QDateTime landed = m_ourTime.addSecs(++m_landings);
    if (what == QLatin1String("a domain typed")) {
        addDomain(w, QStringLiteral("typed%1.example").arg(m_landings));
    } else if (what == QLatin1String("bytes land")) {
        replaceLibraryFile("\x05not a library " + QByteArray::number(m_landings), landed);
    } else if (what == QLatin1String("their save lands")) {
        // Another save: the current library plus one active domain with a name and an ID of its
        // own, written encrypted with the library key.
        LibraryData data = LibraryData::fromCurrent(w->library());
        qvryDomain d;
        d.name = QStringLiteral("theirs%1.example").arg(m_landings);
        d.id = QStringLiteral("9%1").arg(m_landings);
        d.active = true;
        data.domains.append(d);
        replaceLibraryFile(LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey())), landed);
    } else if (what == QLatin1String("our file back")) {
        replaceLibraryFile(m_ours, m_ourTime);
    } else if (what == QLatin1String("no side file anywhere")) {
        // The home folder read-only, the preferences folder in it.
        m_readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
    } else if (what == QLatin1String("the library's folder read-only")) {
        m_readOnly = std::make_unique<ReadOnlyFolder>(Paths::prefsDir());
    } else if (what == QLatin1String("folders writable again")) {
        m_readOnly.reset();
    } else if (what == QLatin1String("watcher")) {
        fromTheLoop(w, [this] { m_watcher->check(); });
    } else if (what == QLatin1String("autosave")) {
        fromTheLoop(w, [w] { w->tmrWrite_Action(); });
    } else if (what.startsWith(QLatin1String("idle lock"))) {
        // "idle lock, unlocked", or "idle lock: an act; another act; unlocked" for what happens
        // while the login window is up.
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
        // Trace: "idle lock: autosave; our file back; watcher; unlocked" splits after the colon
        // into four parts, and the last one is dropped. "idle lock, unlocked" has no colon and
        // gives an empty list; the guard keeps removeLast off it, since removeLast needs an
        // element.
        QStringList whileLocked = what.section(QLatin1Char(':'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!whileLocked.isEmpty())
            whileLocked.removeLast(); // "unlocked"
        bool couldNot = false;
        // The first step runs the nested acts while the login window is up and stops at the first
        // one that cannot be done. The second step types the password set above.
        LoginDriver driver({[this, w, whileLocked, cannot, &couldNot](winLogin*) {
                                for (const QString& locked : whileLocked)
                                    if (!couldNot && !act(w, locked.trimmed(), cannot))
                                        couldNot = true;
                            },
                            LoginDriver::type(QStringLiteral("Secret"))});
        // The re-login timer's action runs from the loop and brings up the login window, and with
        // it the driver's steps.
        fromTheLoop(w, [w] { w->tmrReLogin_Action(); });
        if (couldNot)
            return false;
        if (!QTest::qWaitFor([w] { return !w->isLocked(); }))
            QTest::qFail("the window stayed locked", __FILE__, __LINE__);
    } else {
        // An unknown act name stops the whole run instead of passing unnoticed.
        qFatal("no act named %s", qPrintable(what));
    }
    // Every act ends here: a folder that was asked to be read-only but could not be made so turns
    // into a skip, with its reason.
    if (m_readOnly && !m_readOnly->mounted()) {
        *cannot = m_readOnly->error();
        return false;
    }
    return true;
}

void TestLibraryFileNotices::testNoticesSayWhatIsTrueNow_data()
{
    QTest::addColumn<QStringList>("acts");
    QTest::addColumn<QStringList>("notices"); // the titles in the strip afterwards, as listed
    QTest::addColumn<QString>("notSaid");     // in none of them
    // The unsaved-changes notice's title, expected in rows where a domain was typed and another
    // save was then read.
    const QString changed = UnsavedChangesKeeper::noticeTitle();
    QTest::newRow("their save not read, then read once a side file can be written")
        << QStringList{"a domain typed", "their save lands", "no side file anywhere", "watcher",
                       "folders writable again", "autosave"}
        << QStringList{changed} << QStringLiteral("was not read");
    QTest::newRow("their save not read, then our file back in its place")
        << QStringList{"a domain typed", "their save lands", "no side file anywhere", "watcher",
                       "folders writable again", "our file back", "watcher"}
        << QStringList{} << QString();
    QTest::newRow("their save not read by the autosave, then read")
        << QStringList{"a domain typed", "their save lands", "no side file anywhere", "autosave",
                       "folders writable again", "autosave"}
        << QStringList{changed} << QStringLiteral("was not read");
    // After stray bytes are seen twice and our file twice comes back, only the read-again notice
    // remains; a return followed by new bytes leaves only the unreadable one.
    QTest::newRow("our file back twice")
        << QStringList{"bytes land", "watcher", "our file back", "watcher", "bytes land", "watcher", "our file back",
                       "watcher"}
        << QStringList{ReadAgainTitle} << QString();
    QTest::newRow("our file back, then bytes again")
        << QStringList{"bytes land", "watcher", "our file back", "watcher", "bytes land", "watcher"}
        << QStringList{UnreadableTitle} << QString();
    QTest::newRow("the read's question once its folder takes a new library")
        << QStringList{"bytes land", "the library's folder read-only", "watcher", "folders writable again",
                       "autosave"}
        << QStringList{UnreadableTitle} << QStringLiteral("cannot be started");
    QTest::newRow("the read's question once its folder takes none")
        << QStringList{"bytes land", "watcher", "the library's folder read-only", "autosave"}
        << QStringList{UnreadableTitle} << QStringLiteral("start a new, empty library");
    // In lock rows, the acts after the colon happen while the login window is up, and the strip is
    // read after the unlock.
    QTest::newRow("a save refused under the lock")
        << QStringList{"a domain typed", "bytes land", "idle lock, unlocked"} << QStringList{UnreadableTitle}
        << QString();
    QTest::newRow("a save refused under the lock, our file back meanwhile")
        << QStringList{"a domain typed", "bytes land", "idle lock: autosave; our file back; watcher; unlocked"}
        << QStringList{ReadAgainTitle} << QStringLiteral("Could Not Be");
    QTest::newRow("a save refused under the lock, their save read meanwhile")
        << QStringList{"a domain typed", "bytes land", "idle lock: autosave; their save lands; watcher; unlocked"}
        << QStringList{changed} << QStringLiteral("Could Not Be");
    QTest::newRow("a save refused under the lock, the folder writable meanwhile")
        << QStringList{"a domain typed", "the library's folder read-only",
                       "idle lock: folders writable again; autosave; unlocked"}
        << QStringList{} << QString();
    QTest::newRow("a save refused under the lock, the folder still read-only")
        << QStringList{"a domain typed", "the library's folder read-only", "idle lock: autosave; unlocked"}
        << QStringList{CloseRequest::saveFailedTitle()} << QString();
    QTest::newRow("a save refused by the autosave")
        << QStringList{"a domain typed", "bytes land", "autosave"} << QStringList{UnreadableTitle} << QString();
}

void TestLibraryFileNotices::testNoticesSayWhatIsTrueNow()
{
    QFETCH(QStringList, acts);
    QFETCH(QStringList, notices);
    QFETCH(QString, notSaid);
    winMain* w = openSavedAndWatched();
    for (const QString& what : std::as_const(acts)) {
        QString cannot;
        // A false act skips the row, stating why this machine cannot do it.
        if (!act(w, what, &cannot))
            QSKIP(qPrintable(cannot));
        // act can fail the test through QTRY or qFail without returning false; going on would read
        // the strip of a half-run row.
        if (QTest::currentTestFailed())
            return;
    }
    QCoreApplication::processEvents();
    QStringList titles;
    QString said;
    for (const NoticeArea::Notice& notice : w->noticeArea()->notices()) {
        titles << notice.title;
        // Every title and explanation, one per line, serves both as the failure text and as the
        // text that notSaid is searched in.
        said += notice.title + QStringLiteral(": ") + notice.explanation + QLatin1Char('\n');
    }
    QVERIFY2(titles == notices, qPrintable(said));
    if (!notSaid.isEmpty())
        QVERIFY2(!said.contains(notSaid), qPrintable(said));
}

void TestLibraryFileNotices::testQuestionRewordedInItsPlace()
{
    // The read's question says what the folders allow as they change; the user may have brought
    // the keyboard to it meanwhile. It is reworded where it stands: the same question, the same
    // button with the keyboard.
    winMain* w = openSavedAndWatched();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QString cannot;
    QVERIFY(act(w, QStringLiteral("bytes land"), &cannot));
    QVERIFY(act(w, QStringLiteral("watcher"), &cannot));
    NoticeArea* strip = w->noticeArea();
    QTRY_COMPARE(strip->notices().size(), 1);
    const QString before = strip->notices().first().explanation;
    // A QPointer goes null if the button is destroyed, which tells a question asked anew from one
    // reworded in its place.
    const QPointer<QAbstractButton> button = strip->keyButtons().first();
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button.data());

    // The autosave after the folder turns read-only rewords the notice; the notice must stay
    // single and keep its button, with the focus on it.
    if (!act(w, QStringLiteral("the library's folder read-only"), &cannot))
        QSKIP(qPrintable(cannot));
    QVERIFY(act(w, QStringLiteral("autosave"), &cannot));

    QCOMPARE(strip->notices().size(), 1);
    QCOMPARE(strip->notices().first().title, UnreadableTitle);
    QVERIFY2(strip->notices().first().explanation != before, qPrintable(before));
    QVERIFY2(button, "the question was asked anew");
    QCOMPARE(strip->keyButtons().first(), button.data());
    QCOMPARE(QApplication::focusWidget(), button.data());
    QVERIFY2(strip->notices().first().explanation.contains(QLatin1String("A new library cannot be started")),
             qPrintable(strip->notices().first().explanation));
}

void TestLibraryFileNotices::testQuitBoxStaysTrueWhileItIsUp_data()
{
    QTest::addColumn<bool>("writableMeanwhile"); // the window file's place takes it while the box is up
    QTest::newRow("the window file can be written meanwhile") << true;
    QTest::newRow("the window file still cannot be written") << false;
}

void TestLibraryFileNotices::testQuitBoxStaysTrueWhileItIsUp()
{
    // The quit cannot write the window file and asks, in a box; the autosave's timer runs in the
    // box's loop. What the box says stays so until it is answered, and it is said once.
    QFETCH(bool, writableMeanwhile);
    winMain* w = m_start.open();
    m_windows << w;
    addDomain(w, QStringLiteral("alpha.example"));
    w->tmrWrite_Action();
    w->changedLocal = true;
    QFile::remove(Paths::windowFile());
    // A folder at the window file's path, so writing the file fails.
    QVERIFY(QDir().mkpath(Paths::windowFile())); // a folder where the window file goes
    UserMessages::clearShown();
    bool writtenWhileAsked = false;
    // Runs while the quit's question is up: it may free the path, then autosaves and records
    // whether the window file appeared.
    UserMessages::whileNextQuestionOpen([w, writableMeanwhile, &writtenWhileAsked] {
        if (writableMeanwhile)
            QVERIFY(QDir().rmdir(Paths::windowFile()));
        w->tmrWrite_Action();
        writtenWhileAsked = QFileInfo(Paths::windowFile()).isFile();
    });
    // The queued cancel answers the question, so the close is called off.
    UserMessages::queueAnswer(CloseRequest::cancelCaption());
    QVERIFY(w->Event_CancelClose(true));
    // Only one box was shown, whatever the autosave did while it was up.
    QCOMPARE(titlesShown(), QStringList{CloseRequest::windowFileFailedTitle()});
    QVERIFY(!writtenWhileAsked);
    // Called off, the run goes on, and its autosave writes what it can.
    w->tmrWrite_Action();
    QCOMPARE(QFileInfo(Paths::windowFile()).isFile(), writableMeanwhile);
}

int main(int argc, char** argv)
{
    // Runs the tests on an offscreen screen of 1280 by 900.
    return runOnOffscreenScreen<TestLibraryFileNotices>(argc, argv, 1280, 900);
}

#include "TestLibraryFileNotices.moc"
