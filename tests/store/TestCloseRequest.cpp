#include "platform/UserMessages.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "support/TempHome.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <utility>

namespace {
// Records what the close request asked of the window, in order.
class FakeWindow : public CloseRequest::Host
{
public:
    QStringList log;
    bool dontSave = false;
    bool changed = false;
    bool unsaved = false; // the library holds changes a save could not write
    bool clipboardPending = false;
    bool saveWorks = true;
    bool quitRefused = false;         // another window refuses the quit
    bool othersRefuse = false;        // another window refuses to close as the run ends
    std::optional<QStringList> logAtOthersClose; // what had run when the other windows were closed
    bool login = false;               // the lock's login window is up
    OnlyCopy onlyHere = OnlyCopy::No; // no library file on disk can be read
    bool keepWorks = true;            // a side file can be written
    bool homeWorks = false;           // one can be written in the home folder
    bool windowFileWorks = true;      // the window file can be written
    bool keptWhole = false;           // what the last keepUnsaved was asked to keep
    QString heldIn;                   // a side file that holds the library as it is now
    mutable int looks = 0;            // how often the library file was looked at
    std::function<void()> duringSync; // what happens meanwhile
    QString saveError = QStringLiteral("The disk is full.");      // why a save fails
    QString keepError = QStringLiteral("The folder is read-only."); // why a side file cannot be written

    void stopIdleTimer() override { log << QStringLiteral("stop idle"); }
    bool dontSaveData() const override { return dontSave; }
    void setDontSaveData(bool on) override { dontSave = on; }
    bool loginAsking() const override { return login; }
    bool libraryUnsaved() const override { return unsaved; }
    bool changedLocal() const override { return changed; }
    bool saveLibrary(QString* error) override
    {
        log << QStringLiteral("save library");
        if (!saveWorks && error)
            *error = saveError;
        return saveWorks;
    }
    bool saveWindowFile(QString* error) override
    {
        log << QStringLiteral("save window file");
        if (!windowFileWorks && error)
            *error = QStringLiteral("A folder is in the window file's place.");
        return windowFileWorks;
    }
    OnlyCopy onlyCopyHere() const override
    {
        ++looks;
        return onlyHere;
    }
    bool holdsUsersLibrary() const override { return true; }
    QString sideFileHoldingTheLibrary() const override { return heldIn; }
    QString keepUnsaved(bool wholeLibrary, QString* error) override
    {
        log << QStringLiteral("keep unsaved");
        keptWhole = wholeLibrary;
        if (keepWorks)
            return heldIn = QStringLiteral("side file");
        if (homeWorks)
            return heldIn = QStringLiteral("side file at home");
        if (error)
            *error = keepError;
        return QString();
    }
    bool clipboardRestorePending() const override { return clipboardPending; }
    void restoreClipboard() override
    {
        log << QStringLiteral("restore clipboard");
        clipboardPending = false;
    }
    void hideWindow() override { log << QStringLiteral("hide"); }
    bool closeOtherWindows() override
    {
        logAtOthersClose = log;
        return !othersRefuse;
    }
    bool requestQuit() override
    {
        log << QStringLiteral("quit");
        return !quitRefused;
    }
    void runCalendarSync() override
    {
        log << QStringLiteral("calendar sync");
        if (duringSync)
            std::exchange(duringSync, {})();
    }
    void closeCancelled(bool windowHidden) override
    {
        log << (windowHidden ? QStringLiteral("cancelled, hidden") : QStringLiteral("cancelled"));
    }
    QWidget* dialogParent() const override { return nullptr; }
};
// What the fake window logs, as the rows of the ends name it.
const QString StopIdle = QStringLiteral("stop idle");
const QString SaveLibrary = QStringLiteral("save library");
const QString Keep = QStringLiteral("keep unsaved");
} // namespace

Q_DECLARE_METATYPE(OnlyCopy)

// Closing and quitting: what is saved, when the window only hides, when the user is asked,
// and that the login window's Quit neither saves nor exports.
class TestCloseRequest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;

private Q_SLOTS:
    void init()
    {
        Globals::resetToStartValues();
        m_home = std::make_unique<TempHome>();
    }

    void cleanup() { m_home.reset(); }

    void testDecisionTable_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("autoScan");
        QTest::addColumn<bool>("iCalSync");
        QTest::addColumn<bool>("clipboardPending");
        QTest::addColumn<bool>("changedLocal");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("cancelled");

        const QString idle = QStringLiteral("stop idle");
        const QString save = QStringLiteral("save library");
        QTest::newRow("close, scanner on, clipboard pending")
            << false << true << true << true << false << QString()
            << QStringList{idle, save, "restore clipboard", "hide", "cancelled, hidden"} << true;
        QTest::newRow("close, scanner on") << false << true << false << false << false << QString()
                                           << QStringList{idle, save, "hide", "cancelled, hidden"} << true;
        QTest::newRow("close, scanner off, clipboard pending")
            << false << false << true << true << false << QString()
            << QStringList{idle, save, "restore clipboard", "quit"} << false;
        QTest::newRow("close, scanner off, window moved")
            << false << false << false << false << true << QString()
            << QStringList{idle, save, "save window file", "quit"} << false;
        QTest::newRow("quit, scanner on, keep scanning")
            << true << true << true << true << false << QStringLiteral("Keep Scanning")
            << QStringList{idle, save, "cancelled"} << true;
        QTest::newRow("quit, scanner on, quit") << true << true << true << false << false << QStringLiteral("&Quit")
                                                << QStringList{idle, save, "calendar sync"} << false;
        QTest::newRow("quit, scanner off, calendar on") << true << false << true << false << false << QString()
                                                        << QStringList{idle, save, "calendar sync"} << false;
        QTest::newRow("quit puts a copied password back") << true << false << false << true << false << QString()
                                                          << QStringList{idle, save, "restore clipboard"} << false;
    }

    void testDecisionTable()
    {
        QFETCH(bool, quitting);
        QFETCH(bool, autoScan);
        QFETCH(bool, iCalSync);
        QFETCH(bool, clipboardPending);
        QFETCH(bool, changedLocal);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, cancelled);

        Globals::autoScan = autoScan;
        Globals::iCalSync = iCalSync;
        FakeWindow window;
        window.clipboardPending = clipboardPending;
        window.changed = changedLocal;
        if (!answer.isEmpty())
            UserMessages::queueAnswer(answer);
        CloseRequest request(window);

        QCOMPARE(request.handle(quitting), cancelled);
        QCOMPARE(window.log, expected);

        const bool asks = quitting && autoScan;
        QCOMPARE(UserMessages::shown().size(), asks ? 1 : 0);
        if (asks) {
            const UserMessages::Shown question = UserMessages::lastShown();
            QCOMPARE(question.title, QStringLiteral("Auto Scanner is On"));
            QCOMPARE(question.explanation,
                     QStringLiteral("If you quit QVRY, your domains will not be monitored for uptime. Are you sure "
                                    "you want to quit?"));
            QCOMPARE(question.buttons, (QStringList{"&Quit", "Keep Scanning"}));
            QCOMPARE(UserMessages::beepCount(), 1);
        }
    }

    void testLoginQuitSavesAndExportsNothing()
    {
        Globals::autoScan = false;
        Globals::iCalSync = true;
        FakeWindow window;
        window.dontSave = true;
        window.changed = true;
        CloseRequest request(window);
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, QStringList{"stop idle"});
    }

    void testLoginQuitCalledOffLetsTheWindowLockAgainAndSave()
    {
        Globals::autoScan = true;
        FakeWindow window;
        window.dontSave = true;
        CloseRequest request(window);
        UserMessages::queueAnswer(QStringLiteral("Keep Scanning"));
        QCOMPARE(request.handle(true), true);
        QCOMPARE(window.log, (QStringList{"stop idle", "cancelled"}));
        QVERIFY(!window.dontSave);

        // The next quit saves again.
        window.log.clear();
        UserMessages::queueAnswer(QStringLiteral("&Quit"));
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library"}));
    }

    void testLoginQuitRefusedAtOnceIsCalledOff()
    {
        // The login window's Quit, refused at once by another window (the preferences' refusal is
        // up): called off as any quit, so the login comes back and the next close saves again.
        Globals::autoScan = false;
        FakeWindow window;
        window.changed = true;
        window.quitRefused = true;
        CloseRequest request(window);
        request.quitFromTheLogin();
        QCOMPARE(window.log, (QStringList{"quit", "cancelled"}));
        QVERIFY(!window.dontSave);

        window.log.clear();
        window.quitRefused = false;
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "save window file"}));
    }

    void testQuitWhileTheLoginAsksIsCalledOffUnasked_data()
    {
        // A quit from outside the login (a logout that may ask, the tray's Quit) that would ask:
        // nobody can answer behind the login, so it is called off without a question.
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("autoScan");
        QTest::addColumn<QStringList>("expected");
        // What no file holds is kept wherever it can be first: only a loss would be asked about.
        QTest::newRow("the save fails, nothing can be kept")
            << false << false << QStringList{StopIdle, SaveLibrary, Keep, "cancelled"};
        QTest::newRow("the scanner is on") << true << true << QStringList{StopIdle, SaveLibrary, "cancelled"};
    }

    void testQuitWhileTheLoginAsksIsCalledOffUnasked()
    {
        QFETCH(bool, saveWorks);
        QFETCH(bool, autoScan);
        QFETCH(QStringList, expected);
        Globals::autoScan = autoScan;
        UserMessages::clearShown();
        FakeWindow window;
        window.login = true;
        window.saveWorks = saveWorks;
        window.keepWorks = false;
        CloseRequest request(window);
        QCOMPARE(request.handle(true), true);
        QCOMPARE(window.log, expected);
        QVERIFY(UserMessages::shown().isEmpty());

        // With the login gone (its own Quit, or the unlock), the same quit asks.
        window.login = false;
        UserMessages::queueAnswer(saveWorks ? CloseRequest::keepScanningCaption() : CloseRequest::cancelCaption());
        QCOMPARE(request.handle(true), true);
        QCOMPARE(UserMessages::shown().size(), 1);
    }

    void testLoginQuitKeepsWhatTheLockCouldNotSave_data()
    {
        // The lock's save failed, so the library holds the user's last changes; then the login
        // window's Quit, or the session's end after it.
        QTest::addColumn<bool>("sessionEnd");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("keepWorks");
        QTest::addColumn<QString>("answer"); // to the failed save's question
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("quit, the save works now")
            << false << true << true << QString() << QStringList{StopIdle, SaveLibrary} << false;
        // Kept in a side file: nothing is lost, and the quit ends without a question.
        QTest::newRow("quit, save fails, kept aside")
            << false << false << true << QString() << QStringList{StopIdle, SaveLibrary, Keep} << false;
        // Nowhere to keep them: asked first.
        QTest::newRow("quit, save fails, nothing kept, Cancel")
            << false << false << false << CloseRequest::cancelCaption()
            << QStringList{StopIdle, SaveLibrary, Keep, "cancelled"} << true;
        QTest::newRow("quit, save fails, nothing kept, Quit Anyway")
            << false << false << false << CloseRequest::quitAnywayCaption()
            << QStringList{StopIdle, SaveLibrary, Keep, Keep} << false;
        QTest::newRow("session end, save fails")
            << true << false << true << QString() << QStringList{StopIdle, SaveLibrary, Keep} << false;
    }

    void testLoginQuitKeepsWhatTheLockCouldNotSave()
    {
        QFETCH(bool, sessionEnd);
        QFETCH(bool, saveWorks);
        QFETCH(bool, keepWorks);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, cancelled);
        UserMessages::clearShown();
        // Calendar on: the lock screen's Quit never exports, whatever it saves.
        Globals::autoScan = false;
        Globals::iCalSync = true;
        FakeWindow window;
        window.dontSave = true;
        window.unsaved = true;
        window.changed = true; // the window file, which is not the user's changes
        window.saveWorks = saveWorks;
        window.keepWorks = keepWorks;
        CloseRequest request(window);
        if (!answer.isEmpty())
            UserMessages::queueAnswer(answer);
        if (sessionEnd)
            QVERIFY(request.endSession());
        else
            QCOMPARE(request.handle(true), cancelled);
        QCOMPARE(window.log, expected);
        // Asked only when the changes would be lost, and only where someone may be asked.
        const bool asked = !saveWorks && !keepWorks && !sessionEnd;
        QCOMPARE(UserMessages::shown().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(UserMessages::lastShown().title, CloseRequest::saveFailedTitle());
            QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("The disk is full.")));
            QCOMPARE(UserMessages::lastShown().buttons,
                     (QStringList{CloseRequest::quitAnywayCaption(), CloseRequest::cancelCaption()}));
        }
        // Called off, the quit leaves the next lock's saves as they were.
        QCOMPARE(window.dontSave, !cancelled);
    }

    void testFailedSaveKeptAsideEndsWithoutAsking()
    {
        Globals::autoScan = false;
        FakeWindow window;
        window.saveWorks = false;
        CloseRequest request(window);

        // What the library holds is kept aside: nothing is lost, so nothing is asked, and the log
        // says why the save was not made and where the changes are.
        QTest::ignoreMessage(QtWarningMsg, "The changes not saved in the library were kept in the file “side file”.");
        QTest::ignoreMessage(QtWarningMsg, "The library was not saved as Quillory ended: The disk is full.");
        QCOMPARE(request.handle(false), false);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "keep unsaved", "quit"}));
        QVERIFY(UserMessages::shown().isEmpty());

        // The quit that follows keeps nothing a second time, and tells the log nothing again.
        window.log.clear();
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library"}));
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testFailedSaveKeptAsideStillWritesTheWindowFile_data()
    {
        QTest::addColumn<bool>("windowFileWorks");
        QTest::newRow("the window file written") << true;
        QTest::newRow("the window file refused too") << false;
    }

    void testFailedSaveKeptAsideStillWritesTheWindowFile()
    {
        // The library's save fails and what it held is kept aside; the window was moved. The
        // window file is written all the same (it holds nothing of the library), and where it
        // cannot be, the window's place is the one loss asked about, as with the library saved.
        QFETCH(bool, windowFileWorks);
        Globals::autoScan = false;
        FakeWindow window;
        window.saveWorks = false;
        window.changed = true;
        window.windowFileWorks = windowFileWorks;
        CloseRequest request(window);
        QTest::ignoreMessage(QtWarningMsg, "The changes not saved in the library were kept in the file “side file”.");
        if (windowFileWorks)
            QTest::ignoreMessage(QtWarningMsg, "The library was not saved as Quillory ended: The disk is full.");
        else
            UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log.mid(0, 4), (QStringList{StopIdle, SaveLibrary, QStringLiteral("save window file"), Keep}));
        QCOMPARE(UserMessages::shown().size(), windowFileWorks ? 0 : 1);
        if (windowFileWorks)
            return;
        const UserMessages::Shown question = UserMessages::lastShown();
        QCOMPARE(question.title, CloseRequest::windowFileFailedTitle());
        for (const QString& says : {QStringLiteral("The disk is full."),
                                    QStringLiteral("A folder is in the window file's place."),
                                    QStringLiteral("side file")})
            QVERIFY2(question.explanation.contains(says), qPrintable(question.explanation));
    }

    void testEveryEndKeepsALibraryNoFileHolds_data()
    {
        // No library file on disk can be read, and nothing is unsaved: every end keeps the library
        // aside all the same, and so does a save for the session, in the home folder where need be;
        // a close that only hides the window does not.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quit") << "quit" << QStringList{StopIdle, SaveLibrary, Keep};
        QTest::newRow("the login's Quit") << "login quit" << QStringList{StopIdle, Keep};
        // Nobody is asked: the home folder is tried too.
        QTest::newRow("session end") << "session end" << QStringList{StopIdle, SaveLibrary, Keep};
        QTest::newRow("session end after the login's Quit")
            << "login session end" << QStringList{StopIdle, Keep};
        QTest::newRow("close that hides the window")
            << "hide" << QStringList{StopIdle, SaveLibrary, "hide", "cancelled, hidden"};
        QTest::newRow("save request of the session") << "save request" << QStringList{SaveLibrary, Keep};
    }

    void testEveryEndKeepsALibraryNoFileHolds()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        UserMessages::clearShown();
        Globals::autoScan = how == QLatin1String("hide");
        FakeWindow window;
        window.onlyHere = OnlyCopy::UnreadableFile;
        window.dontSave = how.startsWith(QLatin1String("login"));
        CloseRequest request(window);
        if (how.endsWith(QLatin1String("session end")))
            QVERIFY(request.endSession());
        else if (how == QLatin1String("save request"))
            QVERIFY(request.saveForSession());
        else
            QCOMPARE(request.handle(how != QLatin1String("hide")), how == QLatin1String("hide"));
        QCOMPARE(window.log, expected);
        QVERIFY(UserMessages::shown().isEmpty());
        // Each end decides on one look at the library file.
        QCOMPARE(window.looks, expected.filter(QStringLiteral("keep unsaved")).size());
    }

    void testEndThatWouldLoseTheWholeLibraryAsks_data()
    {
        // No library file on disk can be read, nothing is unsaved, and no side file can be written:
        // an end the user asks for would leave no copy of the library anywhere. It asks first; an
        // end nobody may be asked in goes on, and the log says what was lost.
        QTest::addColumn<QString>("how");
        QTest::addColumn<OnlyCopy>("onlyCopy");
        QTest::addColumn<QString>("answer"); // empty: nobody is asked
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("cancelled");
        const QString cancel = CloseRequest::cancelCaption();
        const QString quitAnyway = CloseRequest::quitAnywayCaption();
        const OnlyCopy unreadable = OnlyCopy::UnreadableFile;
        QTest::newRow("quit, Cancel") << "quit" << unreadable << cancel
                                      << QStringList{StopIdle, SaveLibrary, Keep, "cancelled"} << true;
        // After the answer the file is looked at again, and the keep tried again.
        QTest::newRow("quit, Quit Anyway")
            << "quit" << unreadable << quitAnyway << QStringList{StopIdle, SaveLibrary, Keep, Keep} << false;
        QTest::newRow("quit, no library file, Quit Anyway")
            << "quit" << OnlyCopy::NoFile << quitAnyway << QStringList{StopIdle, SaveLibrary, Keep, Keep} << false;
        QTest::newRow("close box, Cancel")
            << "close" << unreadable << cancel << QStringList{StopIdle, SaveLibrary, Keep, "cancelled"} << true;
        QTest::newRow("close box, Quit Anyway")
            << "close" << unreadable << quitAnyway << QStringList{StopIdle, SaveLibrary, Keep, Keep, "quit"} << false;
        QTest::newRow("the login's Quit, Cancel")
            << "login quit" << unreadable << cancel << QStringList{StopIdle, Keep, "cancelled"} << true;
        QTest::newRow("session end") << "session end" << unreadable << QString()
                                     << QStringList{StopIdle, SaveLibrary, Keep} << false;
    }

    void testEndThatWouldLoseTheWholeLibraryAsks()
    {
        QFETCH(QString, how);
        QFETCH(OnlyCopy, onlyCopy);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, cancelled);
        const QString quitAnyway = CloseRequest::quitAnywayCaption();
        UserMessages::clearShown();
        Globals::autoScan = false;
        FakeWindow window;
        window.onlyHere = onlyCopy;
        window.keepWorks = false;
        window.dontSave = how == QLatin1String("login quit");
        CloseRequest request(window);
        if (!answer.isEmpty())
            UserMessages::queueAnswer(answer);
        // Said once, though looked at again after Quit Anyway.
        const int looks = answer == quitAnyway ? 2 : 1;
        const char* notKept = "No library file on disk can be read, and the library could not be kept in a side "
                              "file either: The folder is read-only.";
        QTest::ignoreMessage(QtWarningMsg, notKept);
        QTest::failOnWarning(notKept);
        if (how == QLatin1String("session end"))
            QVERIFY(request.endSession());
        else
            QCOMPARE(request.handle(how != QLatin1String("close")), cancelled);
        QCOMPARE(window.log, expected);
        QVERIFY(window.keptWhole);
        // One look at the library file decides the end, and one more after Quit Anyway.
        QCOMPARE(window.looks, looks);
        QCOMPARE(UserMessages::shown().size(), answer.isEmpty() ? 0 : 1);
        if (answer.isEmpty())
            return;
        const UserMessages::Shown question = UserMessages::lastShown();
        QCOMPARE(question.title, CloseRequest::saveFailedTitle());
        QCOMPARE(question.buttons, (QStringList{quitAnyway, CloseRequest::cancelCaption()}));
        QVERIFY2(question.explanation.contains(QStringLiteral("The folder is read-only.")),
                 qPrintable(question.explanation));
        QVERIFY2(question.explanation.endsWith(QStringLiteral("If you quit now, the whole library is lost.")),
                 qPrintable(question.explanation));
        QVERIFY(!question.explanation.contains(QStringLiteral("changes")));
        QCOMPARE(question.explanation.contains(QStringLiteral("no library file")), onlyCopy == OnlyCopy::NoFile);
        window.log.clear();
        UserMessages::clearShown();
        if (cancelled) {
            // Called off, the next end looks and asks again, says so again, and looks once more
            // after the answer.
            UserMessages::queueAnswer(quitAnyway);
            QTest::ignoreMessage(QtWarningMsg, notKept);
        }
        // A loss accepted is not asked about again (a close's Quit Anyway, then its quit).
        QCOMPARE(request.handle(true), false);
        QCOMPARE(UserMessages::shown().size(), cancelled ? 1 : 0);
    }

    void testEndDecidesAgainAfterItsQuestion_data()
    {
        // The end's question is up (the failed save's, the window file's, or the one saying the
        // whole library would be lost) while the library file goes, another computer's save that
        // cannot be read comes, the library changes, or a signal ends the program. What follows
        // the question looks at the file again, and a keep that failed is tried again.
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("windowFileWorks");
        QTest::addColumn<bool>("keepWorks"); // in the preferences folder (the home folder takes one)
        QTest::addColumn<OnlyCopy>("before");
        QTest::addColumn<OnlyCopy>("meanwhile");
        QTest::addColumn<bool>("changedMeanwhile"); // the side file kept before no longer holds it
        QTest::addColumn<bool>("sessionEnds");      // a signal while the question is up
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("cancelled");
        const OnlyCopy no = OnlyCopy::No;
        const OnlyCopy unreadable = OnlyCopy::UnreadableFile;
        const QString quitAnyway = CloseRequest::quitAnywayCaption();
        const QString cancel = CloseRequest::cancelCaption();
        const QString windowFile = QStringLiteral("save window file");
        QTest::newRow("the whole library's question, then a signal")
            << true << true << false << unreadable << unreadable << false << true << QStringList{cancel}
            << QStringList{StopIdle, SaveLibrary, Keep, StopIdle, SaveLibrary, Keep, "cancelled"} << true;
        QTest::newRow("a failed save's question, then a signal")
            << false << true << false << no << no << false << true << QStringList{cancel}
            << QStringList{StopIdle, SaveLibrary, Keep, StopIdle, SaveLibrary, Keep, "cancelled"} << true;
        QTest::newRow("the window file's question, the library file gone, Quit Anyway")
            << true << false << true << no << OnlyCopy::NoFile << false << false << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, windowFile, Keep} << false;
        QTest::newRow("the window file's question, an unreadable save come, Quit Anyway")
            << true << false << true << no << unreadable << false << false << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, windowFile, Keep} << false;
        // Quit Anyway lost the window's place only: the whole library is asked about.
        QTest::newRow("the window file's question, the library file gone, no side file")
            << true << false << false << no << OnlyCopy::NoFile << false << false << QStringList{quitAnyway, cancel}
            << QStringList{StopIdle, SaveLibrary, windowFile, Keep, "cancelled"} << true;
        QTest::newRow("a failed save's question, the library changed, Quit Anyway")
            << false << true << false << no << no << true << false << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, Keep, Keep} << false;
        // Kept aside: nothing is lost, and nothing asked.
        QTest::newRow("a failed save kept aside")
            << false << true << true << no << no << false << false << QStringList{}
            << QStringList{StopIdle, SaveLibrary, Keep} << false;
    }

    void testEndDecidesAgainAfterItsQuestion()
    {
        QFETCH(bool, saveWorks);
        QFETCH(bool, windowFileWorks);
        QFETCH(bool, keepWorks);
        QFETCH(OnlyCopy, before);
        QFETCH(OnlyCopy, meanwhile);
        QFETCH(bool, changedMeanwhile);
        QFETCH(bool, sessionEnds);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, expected);
        QFETCH(bool, cancelled);
        UserMessages::clearShown();
        Globals::autoScan = false;
        FakeWindow window;
        window.saveWorks = saveWorks;
        window.windowFileWorks = windowFileWorks;
        window.changed = !windowFileWorks;
        window.keepWorks = keepWorks;
        window.onlyHere = before;
        CloseRequest request(window);
        bool ended = !sessionEnds;
        if (!answers.isEmpty())
            UserMessages::whileNextQuestionOpen([&] {
                window.onlyHere = meanwhile;
                if (changedMeanwhile)
                    window.heldIn.clear();
                // The signal's end finds room in the home folder, which the quit found none in.
                if (sessionEnds) {
                    window.homeWorks = true;
                    ended = request.endSession();
                }
            });
        for (const QString& answer : answers)
            UserMessages::queueAnswer(answer);
        QCOMPARE(request.handle(true), cancelled);
        QCOMPARE(window.log, expected);
        QVERIFY(ended);
        QCOMPARE(UserMessages::shown().size(), answers.size());
        if (expected.last() == Keep || sessionEnds)
            QCOMPARE(window.keptWhole, meanwhile != OnlyCopy::No);
        if (sessionEnds)
            QCOMPARE(window.heldIn, QStringLiteral("side file at home"));
    }

    void testEndLooksAgainAfterItsLastAnswer_data()
    {
        // What happens while each question of a quit is up, one entry a question: the library
        // changed here (the side file written before no longer holds it), its file gone, the
        // preferences folder made writable. After every answer, the last one too, the quit looks
        // again: a greater loss than the one accepted is asked about, a keep that now works is made.
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<OnlyCopy>("before");
        QTest::addColumn<QString>("heldBefore"); // a side file that holds the library as it is
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("heldAfter");
        QTest::addColumn<bool>("cancelled");
        const QString quitAnyway = CloseRequest::quitAnywayCaption();
        const QString earlier = QStringLiteral("earlier side file");
        QTest::newRow("the whole library's question, the folder made writable, Quit Anyway")
            << true << OnlyCopy::UnreadableFile << QString() << QStringList{"writable"} << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, Keep, Keep} << QStringLiteral("side file") << false;
        // The changes' question accepted a loss of the latest changes; the next says the whole
        // library would be lost.
        QTest::newRow("the changes' question, the library file gone, Quit Anyway")
            << false << OnlyCopy::No << QString() << QStringList{"gone"}
            << QStringList{quitAnyway, CloseRequest::cancelCaption()}
            << QStringList{StopIdle, SaveLibrary, Keep, Keep, "cancelled"} << QString() << true;
        QTest::newRow("the changes' question, the library file gone, the folder made writable, Quit Anyway")
            << false << OnlyCopy::No << QString() << QStringList{"gone writable"} << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, Keep, Keep} << QStringLiteral("side file") << false;
        // Nothing more lost: the quit ends without a second question.
        QTest::newRow("the changes' question, nothing more lost, Quit Anyway")
            << false << OnlyCopy::No << QString() << QStringList{""} << QStringList{quitAnyway}
            << QStringList{StopIdle, SaveLibrary, Keep, Keep} << QString() << false;
        // A side file written before holds the library as it is: nothing is lost, nothing asked.
        QTest::newRow("a failed save, an earlier side file holds the library")
            << false << OnlyCopy::No << earlier << QStringList{} << QStringList{} << QStringList{StopIdle, SaveLibrary}
            << earlier << false;
    }

    void testEndLooksAgainAfterItsLastAnswer()
    {
        QFETCH(bool, saveWorks);
        QFETCH(OnlyCopy, before);
        QFETCH(QString, heldBefore);
        QFETCH(QStringList, meanwhile);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, expected);
        QFETCH(QString, heldAfter);
        QFETCH(bool, cancelled);
        UserMessages::clearShown();
        Globals::autoScan = false;
        FakeWindow window;
        window.saveWorks = saveWorks;
        window.keepWorks = false;
        window.onlyHere = before;
        window.heldIn = heldBefore;
        CloseRequest request(window);
        std::function<void(int)> whileAsked = [&](int question) {
            if (question < meanwhile.size())
                UserMessages::whileNextQuestionOpen([&, question] {
                    const QStringList happened = meanwhile.at(question).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    if (happened.contains(QStringLiteral("changed")))
                        window.heldIn.clear();
                    if (happened.contains(QStringLiteral("gone")))
                        window.onlyHere = OnlyCopy::NoFile;
                    if (happened.contains(QStringLiteral("writable")))
                        window.keepWorks = true;
                    whileAsked(question + 1);
                });
        };
        whileAsked(0);
        for (const QString& answer : answers)
            UserMessages::queueAnswer(answer);
        QCOMPARE(request.handle(true), cancelled);
        QCOMPARE(window.log, expected);
        QCOMPARE(UserMessages::shown().size(), answers.size());
        // One look before the first question and after every answer but a Cancel.
        QCOMPARE(window.looks, answers.size() + (cancelled ? 0 : 1));
        QCOMPARE(window.heldIn, heldAfter);
        if (window.onlyHere != OnlyCopy::No)
            QVERIFY(window.keptWhole);
        if (cancelled)
            QVERIFY2(UserMessages::lastShown().explanation.endsWith(
                         QStringLiteral("If you quit now, the whole library is lost.")),
                     qPrintable(UserMessages::lastShown().explanation));
    }

    void testWindowFileQuestionIsTitledByWhatIsLost_data()
    {
        // The library needed no save (nothing new, or its save refused over a file that could not be
        // read, which writes nothing); only the window file could not be written. Where no file holds
        // the library and no side file could take it, the library is what the quit loses: the
        // question is the library's.
        QTest::addColumn<OnlyCopy>("onlyHere");
        QTest::addColumn<bool>("keepWorks");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ending");
        const QString windowFile = CloseRequest::windowFileFailedTitle();
        const QString library = CloseRequest::saveFailedTitle();
        QTest::newRow("library file read")
            << OnlyCopy::No << false << windowFile
            << CloseRequest::windowFileFailedExplanation() + QStringLiteral(" If you quit now, they are lost.");
        // Kept aside: only the window's place is lost, and the text says nothing else is.
        QTest::newRow("library file unreadable, kept in a side file")
            << OnlyCopy::UnreadableFile << true << windowFile
            << CloseRequest::windowFileFailedExplanation(OnlyCopy::UnreadableFile)
                   + QStringLiteral(" The library as it is open here was kept in the file “side file”. If you quit "
                                    "now, only the window's place and size are lost.");
        QTest::newRow("library file unreadable, no side file")
            << OnlyCopy::UnreadableFile << false << library
            << QStringLiteral("If you quit now, the whole library is lost.");
        QTest::newRow("no library file, no side file")
            << OnlyCopy::NoFile << false << library << QStringLiteral("If you quit now, the whole library is lost.");
    }

    void testWindowFileQuestionIsTitledByWhatIsLost()
    {
        QFETCH(OnlyCopy, onlyHere);
        QFETCH(bool, keepWorks);
        QFETCH(QString, title);
        QFETCH(QString, ending);
        UserMessages::clearShown();
        Globals::autoScan = false;
        FakeWindow window;
        window.windowFileWorks = false;
        window.changed = true;
        window.onlyHere = onlyHere;
        window.keepWorks = keepWorks;
        CloseRequest request(window);
        UserMessages::queueAnswer(CloseRequest::cancelCaption());
        QVERIFY(request.handle(true));
        QCOMPARE(UserMessages::shown().size(), 1);
        const UserMessages::Shown question = UserMessages::lastShown();
        QCOMPARE(question.title, title);
        QVERIFY2(question.explanation.startsWith(QStringLiteral("A folder is in the window file's place.\n\n")),
                 qPrintable(question.explanation));
        QVERIFY2(question.explanation.endsWith(ending), qPrintable(question.explanation));
    }

    void testEndNamesASideFileThatHoldsTheLibrary()
    {
        // A side file written earlier (a re-read's) holds the library as it is now; the library file
        // cannot be read, the save fails and no other side file could be written. Nothing is lost:
        // the end names that file in the log and ends, asking nothing and writing nothing more.
        Globals::autoScan = false;
        FakeWindow window;
        window.onlyHere = OnlyCopy::UnreadableFile;
        window.saveWorks = false;
        window.keepWorks = false;
        window.heldIn = QStringLiteral("earlier side file");
        CloseRequest request(window);
        QTest::ignoreMessage(QtWarningMsg,
                             "No library file on disk can be read: the library and any changes not saved in it were "
                             "kept in the file “earlier side file”.");
        QTest::ignoreMessage(QtWarningMsg, "The library was not saved as Quillory ended: The disk is full.");
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, (QStringList{StopIdle, SaveLibrary}));
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testSaveRequestKeepsALibraryNoFileHolds_data()
    {
        // No library file on disk can be read: a save request keeps the library in a side file, once
        // while it stays as it is, and answers a failure where nothing could be written.
        QTest::addColumn<bool>("keepWorks");
        QTest::addColumn<QStringList>("second"); // what the next save request does
        QTest::newRow("kept") << true << QStringList{SaveLibrary};
        QTest::newRow("nothing writable") << false << QStringList{SaveLibrary, Keep};
    }

    void testSaveRequestKeepsALibraryNoFileHolds()
    {
        QFETCH(bool, keepWorks);
        QFETCH(QStringList, second);
        FakeWindow window;
        window.onlyHere = OnlyCopy::UnreadableFile;
        window.keepWorks = keepWorks;
        CloseRequest request(window);
        QCOMPARE(request.saveForSession(), keepWorks);
        QCOMPARE(window.log, (QStringList{SaveLibrary, Keep}));
        window.log.clear();
        QCOMPARE(request.saveForSession(), keepWorks);
        QCOMPARE(window.log, second);
        // The library as it was when it could be read: nothing to keep.
        window.onlyHere = OnlyCopy::No;
        window.log.clear();
        QVERIFY(request.saveForSession());
        QCOMPARE(window.log, QStringList{SaveLibrary});
    }

    void testSessionEndSavesWithoutAsking_data()
    {
        QTest::addColumn<bool>("dontSave");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<QStringList>("expected");
        const QString idle = QStringLiteral("stop idle");
        QTest::newRow("saves both files, syncs, puts the clipboard back")
            << false << true
            << QStringList{idle, "save library", "save window file", "calendar sync", "restore clipboard"};
        QTest::newRow("a failed save keeps the changes aside, still writes the window file")
            << false << false
            << QStringList{idle,
                           "save library",
                           "keep unsaved",
                           "save window file",
                           "calendar sync",
                           "restore clipboard"};
        QTest::newRow("after the login window's Quit nothing is saved")
            << true << true << QStringList{idle, "restore clipboard"};
    }

    void testSessionEndSavesWithoutAsking()
    {
        QFETCH(bool, dontSave);
        QFETCH(bool, saveWorks);
        QFETCH(QStringList, expected);
        // Scanner and calendar on: a quit would ask and export; the end of a session that may not
        // ask exports all the same (unless the lock screen's Quit ends it), without a question.
        Globals::autoScan = true;
        Globals::iCalSync = true;
        FakeWindow window;
        window.dontSave = dontSave;
        window.saveWorks = saveWorks;
        window.changed = true;
        window.clipboardPending = true;
        CloseRequest(window).endSession();
        QCOMPARE(window.log, expected);
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testQuitRefusedElsewhereKeepsTheWindow()
    {
        // Closing the window asks for a quit, which the preferences refuse: the window stays, saved,
        // with the idle lock armed again, and nothing is exported.
        Globals::autoScan = false;
        Globals::iCalSync = true;
        FakeWindow window;
        window.quitRefused = true;
        CloseRequest request(window);
        QCOMPARE(request.handle(false), true);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "quit", "cancelled"}));
    }

    void testCloseThatEndsTheRunClosesTheOtherWindowsFirst_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("they close") << false;
        QTest::newRow("the preferences refuse") << true;
    }

    void testCloseThatEndsTheRunClosesTheOtherWindowsFirst()
    {
        // The close box ends the run: the other windows close before anything is saved, so that
        // what the preferences take over is in the one save of this end. Refused there, nothing is
        // saved, and the window stays.
        QFETCH(bool, refused);
        Globals::autoScan = false;
        Globals::iCalSync = false;
        FakeWindow window;
        window.othersRefuse = refused;
        CloseRequest request(window);
        QCOMPARE(request.handle(false), refused);
        QCOMPARE(window.logAtOthersClose, std::optional<QStringList>(QStringList()));
        const QStringList expected = refused ? QStringList{"cancelled"} : QStringList{"stop idle", "save library", "quit"};
        QCOMPARE(window.log, expected);
    }

    void testSessionEndDuringAQuit_data()
    {
        QTest::addColumn<bool>("inQuestion"); // the session ends while "Auto Scanner is On" is up
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("endRan");
        const QString idle = QStringLiteral("stop idle");
        const QString save = QStringLiteral("save library");
        const QString sync = QStringLiteral("calendar sync");
        // Its steps run then; the answer that follows adds nothing.
        QTest::newRow("during the question") << true << QStringList{idle, save, idle, save, sync} << true;
        // The quit is syncing already: it finishes, and the session end does nothing.
        QTest::newRow("during the calendar sync") << false << QStringList{idle, save, sync} << false;
    }

    void testSessionEndDuringAQuit()
    {
        QFETCH(bool, inQuestion);
        QFETCH(QStringList, expected);
        QFETCH(bool, endRan);
        Globals::autoScan = true;
        Globals::iCalSync = true;
        FakeWindow window;
        CloseRequest request(window);
        bool ran = !endRan;
        const auto endSession = [&] {
            ran = request.endSession();
        };
        if (inQuestion)
            UserMessages::whileNextQuestionOpen(endSession);
        else
            window.duringSync = endSession;
        UserMessages::queueAnswer(CloseRequest::quitCaption());
        QCOMPARE(request.handle(true), false);
        QCOMPARE(window.log, expected);
        QCOMPARE(ran, endRan);
        // A later session end runs its steps again.
        window.log.clear();
        QVERIFY(request.endSession());
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "calendar sync"}));
    }

    void testSecondEndDuringTheEndDoesNothing()
    {
        // A second signal while the first one's calendar sync runs: one save, one sync.
        Globals::iCalSync = true;
        FakeWindow window;
        CloseRequest request(window);
        bool secondRan = true;
        bool quitGoesOn = false;
        window.duringSync = [&] {
            secondRan = request.endSession();
            quitGoesOn = !request.handle(true); // a quit then asks and syncs nothing either
        };
        QVERIFY(request.endSession());
        QVERIFY(!secondRan);
        QVERIFY(quitGoesOn);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "calendar sync"}));
    }

    void testCauseOfTheSaveAndOfTheSideFileIsToldOnce_data()
    {
        QTest::addColumn<OnlyCopy>("onlyHere");
        QTest::addColumn<QString>("keepError");
        const QString folder = QStringLiteral("The folder “/home/u/.config/Quillory” could not be created.");
        QTest::newRow("changes, the same folder") << OnlyCopy::No << folder;
        QTest::newRow("the whole library, the same folder") << OnlyCopy::NoFile << folder;
        QTest::newRow("changes, another cause") << OnlyCopy::No << QStringLiteral("The folder is read-only.");
    }

    void testCauseOfTheSaveAndOfTheSideFileIsToldOnce()
    {
        // The side file goes to the folder the save could not make: the question says why once, and
        // says that the side file failed for that reason. Another cause is told as it is.
        QFETCH(OnlyCopy, onlyHere);
        QFETCH(QString, keepError);
        Globals::autoScan = false;
        FakeWindow window;
        window.saveWorks = false;
        window.keepWorks = false;
        window.onlyHere = onlyHere;
        window.saveError = QStringLiteral("The folder “/home/u/.config/Quillory” could not be created.");
        window.keepError = keepError;
        CloseRequest request(window);
        UserMessages::queueAnswer(CloseRequest::cancelCaption());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be kept in a side file")));
        QVERIFY(request.handle(true));
        const QString said = UserMessages::lastShown().explanation;
        QCOMPARE(said.count(window.saveError), 1);
        QCOMPARE(said.count(keepError), 1);
        QVERIFY2(said.contains(keepError == window.saveError ? QStringLiteral("side file either, for the same reason.")
                                                             : QStringLiteral("side file either: ") + keepError),
                 qPrintable(said));
        QVERIFY2(said.endsWith(onlyHere == OnlyCopy::No ? QStringLiteral("If you quit now, they are lost.")
                                                        : QStringLiteral("If you quit now, the whole library is lost.")),
                 qPrintable(said));
    }

    void testFailedSaveWhileHidingAsksNothing()
    {
        Globals::autoScan = true;
        FakeWindow window;
        window.saveWorks = false;
        CloseRequest request(window);
        QCOMPARE(request.handle(false), true);
        QCOMPARE(window.log, (QStringList{"stop idle", "save library", "hide", "cancelled, hidden"}));
        QVERIFY(UserMessages::shown().isEmpty());
    }
};

QTEST_MAIN(TestCloseRequest)
#include "TestCloseRequest.moc"
