#include "app/AppLockFixture.h"
#include "store/CloseRequest.h"
#include "store/LibraryFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>

// The quit's own question answers the user's quit: answered "Quit Anyway", the program ends then.
// Nothing that comes on its own meanwhile (another program's file) is read or asked about: an end
// reads and asks nothing of its own.
class TestAppQuitAnyway : public QObject, private AppLockFixture
{
    Q_OBJECT

    const QString Unreadable = QStringLiteral("The Domain Library Could Not Be Read");

    // The program started on a library of its own (no lock) under the row's window manager, a
    // domain added and saved, the main window given the keyboard, and a watcher of the library's
    // folder that the test ticks. Null when the window manager does not run.
    winMain* openSaved(const QString& manager)
    {
        if (!manager.isEmpty()) {
            m_manager = std::make_unique<WindowManager>(manager);
            if (!m_manager->running())
                return nullptr;
        }
        m_window = AppRun::start();
        winMain* w = m_window;
        if (!w)
            return nullptr;
        Globals::iCalSync = false;
        addDomain(w, QStringLiteral("one.example"));
        QString error;
        if (!w->run().saveLibraryNow(&error))
            return nullptr;
        return watchedWithTheKeyboard(w);
    }

private Q_SLOTS:
    void initTestCase() { setUpRun(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testQuitAnywayEndsWhileTheReadAsks_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")})
            QTest::newRow(manager.isEmpty() ? "no window manager" : qPrintable(manager)) << manager;
    }

    void testQuitAnywayEndsWhileTheReadAsks()
    {
        // A folder lies where the window file goes: Ctrl+Q saves the library and asks "The Window's
        // Place and Size Could Not Be Saved". While that box is up another program puts bytes that
        // cannot be read in the library's place, and the watcher looks: an end reads nothing and
        // asks nothing of its own, so no read's question comes, in a box or in the notices.
        // "Quit Anyway" ends the program then, with exit code 0: the quit looked again after the
        // answer, found no file that can be read, and kept the library in one side file; the bytes
        // are as they landed.
        QFETCH(QString, manager);
        winMain* w = openSaved(manager);
        QVERIFY2(w, qPrintable(manager));
        addDomain(w, QStringLiteral("two.example"));
        const QString library = Paths::libraryFile();
        QFile::remove(Paths::windowFile());
        QVERIFY(QDir().mkpath(Paths::windowFile()));
        w->changedLocal = true;
        const QByteArray unreadable("\x05not a library");

        const QString windowFileFailed = CloseRequest::windowFileFailedTitle();
        QPointer<QMessageBox> box;
        QPointer<QAbstractButton> quitAnyway;
        bool looked = false;
        bool askedMeanwhile = true;
        Steps script({
            {QStringLiteral("the main window with the keyboard"),
             [&] {
                 if (!w->focusWidget() || !XWindows::keysGoTo(w->focusWidget()))
                     return false;
                 // From a call of its own: the quit's box runs its loop, and the steps go on in it.
                 QTimer::singleShot(0, w, [] { XKeys::key(QStringLiteral("ctrl+q")); });
                 return true;
             }},
            {QStringLiteral("the quit's box up"),
             [&] {
                 box = OnScreen::boxesShown(windowFileFailed).value(0);
                 if (!box)
                     return false;
                 replaceLibraryFile(unreadable, Globals::prefModDate.addSecs(10));
                 m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
                 QTimer::singleShot(0, m_watcher.get(), [this, &looked] {
                     m_watcher->check();
                     looked = true;
                 });
                 return true;
             }},
            {QStringLiteral("the watcher looked, and nothing came of it"),
             [&] {
                 if (!looked || !box || !box->isVisible())
                     return false;
                 askedMeanwhile = !OnScreen::questionsShown(Unreadable).isEmpty()
                                  || !OnScreen::boxesShown(Unreadable).isEmpty() || UserMessages::questionsWaiting() > 0;
                 for (QAbstractButton* button : box->buttons())
                     if (button->text() == CloseRequest::quitAnywayCaption())
                         quitAnyway = button;
                 return !quitAnyway.isNull();
             }},
            // Its default is Cancel: Tab to "Quit Anyway", a key at a time, then Space.
            {QStringLiteral("“Quit Anyway” with the keyboard"),
             [&] {
                 if (!box || !XWindows::keysGoTo(box->focusWidget()))
                     return false;
                 if (box->focusWidget() != quitAnyway) {
                     XKeys::key(QStringLiteral("Tab"));
                     return false;
                 }
                 QTimer::singleShot(0, [] { XKeys::key(QStringLiteral("space")); });
                 return true;
             }},
        });
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(script.where()));
        QVERIFY2(script.done(), qPrintable(script.where()));
        QCOMPARE(code, 0);
        QVERIFY(!askedMeanwhile);
        QVERIFY(!box);

        // Nothing is left waiting to be answered, and a moment later nothing has run.
        QCOMPARE(UserMessages::questionsWaiting(), 0);
        QElapsedTimer moment;
        moment.start();
        while (moment.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QVERIFY(OnScreen::boxesShown().isEmpty());
        QVERIFY(answersTo(Unreadable).isEmpty());
        QCOMPARE(fileBytes(library), unreadable);
        // The one side file holds the library as it was open.
        QCOMPARE(QDir(Paths::prefsDir())
                     .entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files)
                     .size(),
                 1);
        const std::optional<LibraryData> kept = libraryOnDisk(sideFileIn(Paths::prefsDir()));
        QVERIFY(kept);
        QCOMPARE(domainNames(kept->domains), (QStringList{QStringLiteral("one.example"), QStringLiteral("two.example")}));
    }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppQuitAnyway>(argc, argv);
}

#include "TestAppQuitAnyway.moc"
