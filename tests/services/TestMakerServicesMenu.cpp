/*
 * Chooses the Help menu's maker services from the running main window's menu bar, served by a
 * local MakerServerFixture HTTP server. Each test gets a new fixture and a new window from a fresh
 * RunStart, with currentVersion 3.0 so the served 3.1 counts as newer. menuItem finds an item by
 * its text across the menu bar, shownWindow finds the first visible top-level window of a type,
 * and choose activates the main window before triggering the item. cleanup closes every other
 * visible top-level window and waits until the winAbout and winDownload singletons are gone before
 * deleting the window, then the server.
 */
#include "app/App.h"
#include "controls/AKCore.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/UserMessages.h"
#include "services/winAbout.h"
#include "services/winDownload.h"
#include "services/winFeedback.h"
#include "services/winNotes.h"
#include "services/winUpdate.h"
#include "prefs/winPrefs.h"
#include "support/MakerServerFixture.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// The item of the main window's menu bar with this text, as the user finds it.
QAction* menuItem(winMain* window, const QString& text)
{
    // Looks one level into each menu of the bar and returns the first item whose text matches
    // exactly, or null when none does.
    for (QAction* action : window->menuBar()->actions()) {
        if (QMenu* menu = action->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
    }
    return nullptr;
}

template <class T> T* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows of type T are skipped, so a closed but not yet deleted window is not
        // found.
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    }
    return nullptr;
}
} // namespace

// The Help menu's maker services, chosen from the running main window's menu bar.
class TestMakerServicesMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MakerServerFixture> m_maker;
    RunStart m_start;
    winMain* m_window = nullptr;

    void choose(const QString& text)
    {
        QAction* item = menuItem(m_window, text);
        // A missing item fails the test with the text that was looked for.
        QVERIFY2(item, qPrintable(text));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        item->trigger();
    }

private Q_SLOTS:
    void init()
    {
        m_maker = std::make_unique<MakerServerFixture>();
        QVERIFY(m_maker->listening());
        // A fresh RunStart per test, so counters such as quits start over.
        m_start = RunStart{};
        m_window = m_start.open();
        // 3.0 is below the 3.1 served in updater.txt, so the update check finds a newer version.
        Globals::currentVersion = 3.0;
    }

    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != m_window && w->isVisible())
                w->close();
        }
        // Closing deletes these windows later, so the test waits until the current() pointers are
        // cleared.
        QTRY_VERIFY(!winAbout::current() && !winDownload::current());
        delete m_window;
        m_window = nullptr;
        m_maker.reset();
    }

    void testAboutSlidesInOnce()
    {
        choose(QStringLiteral("About Quillory..."));
        QPointer<winAbout> about = winAbout::current();
        QVERIFY(about && about->isVisible());
        // Watch the logo on its way down: it passes its place and comes back.
        int lowest = INT_MIN;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (about)
                lowest = qMax(lowest, about->cnvLogo->y());
        });
        // Sampled every 2 ms so the brief moment past its place is caught.
        watch.start(2);
        // The logo passes its place once on the way down; the slide is over when it is back there.
        QTRY_VERIFY(lowest > 12 && about->cnvLogo->geometry() == QRect(156, 6, 128, 128));
        // An empty AKCore task list means no animation step is pending that could still move the
        // logo.
        QTRY_VERIFY(AKCore::Tasks().isEmpty()); // no frame is left to move it on
        QCOMPARE(about->cnvLogo->geometry(), QRect(156, 6, 128, 128));
        watch.stop();
        // The overshoot must stay between 12 and 30 pixels.
        QVERIFY2(lowest > 12 && lowest < 30, qPrintable(QString::number(lowest)));

        choose(QStringLiteral("About Quillory..."));
        // With the box still open, choosing the item again returns the same box with its logo
        // already at rest.
        QCOMPARE(winAbout::current(), about.data()); // the same box, no second slide
        QCOMPARE(about->cnvLogo->y(), 6);

        about->close();
        QTRY_VERIFY(!about);
        choose(QStringLiteral("About Quillory..."));
        QVERIFY(winAbout::current());
        // After the box closes, a new one starts above its resting y and slides again.
        QVERIFY(winAbout::current()->cnvLogo->y() < 6); // a new box slides in again
    }

    void testProvideFeedbackOpensTheForm()
    {
        choose(QStringLiteral("Provide Feedback..."));
        winFeedback* form = shownWindow<winFeedback>();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Send Feedback to Fernwick"));
        QCOMPARE(form->parentWidget(), m_window); // a sheet of the main window
        QCOMPARE(form->windowModality(), Qt::WindowModal);
        QVERIFY(form->btnSend->isEnabled());
    }

    void testWindowsOpenInTheirPlace()
    {
        // Placed by the program itself, whatever window manager there is (none here).
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A window counts as centred when its frame centre is within 3 pixels of the available
        // screen area's centre on each axis.
        const auto centred = [&screen](const QWidget* w) {
            // Placed before the window system adds its frame (2 pixels a side here).
            const QPoint off = w->frameGeometry().center() - screen.center();
            return qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3;
        };
        // The feedback sheet must hang from this content frame: for a form 400 wide, x = 100 +
        // (600 − 400) / 2 = 200 and y = 80.
        m_window->setContentFrame(QRect(100, 80, 600, 450));

        choose(QStringLiteral("Provide Feedback..."));
        winFeedback* form = shownWindow<winFeedback>();
        QVERIFY(form);
        // Hung from the top of the window's content, centred across it.
        const QRect content = m_window->contentFrame();
        QCOMPARE(form->frameGeometry().topLeft(),
                 QPoint(content.x() + (content.width() - form->width()) / 2, content.y()));
        form->close();

        choose(QStringLiteral("About Quillory..."));
        QVERIFY(winAbout::current());
        QVERIFY(centred(winAbout::current()));
        winAbout::current()->close();

        choose(QStringLiteral("Preferences..."));
        QVERIFY(winPrefs::current());
        QVERIFY(centred(winPrefs::current()));
        winPrefs::current()->close();
    }

    void testNewerVersionLeadsToTheDownload()
    {
        // 3000 bytes of z; the .sha256 file serves the hex SHA-256 of these very bytes, so the
        // download's check agrees with its content.
        const QByteArray archive(3000, 'z');
        HttpTestServer& server = m_maker->server();
        server.byPath[QStringLiteral("/software/qvry/updater.txt")] = {200, "3.1\n"};
        server.byPath[QStringLiteral("/software/qvry/notes.txt")] = {200, "Faster checks."};
        server.byPath[QStringLiteral("/software/qvry/qvry_1.zip.sha256")] = {
            200, QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()};
        server.byPath[QStringLiteral("/pub/bin/files/qvry_1.zip")] = {200, archive, 3, 50};

        const auto centred = [](const QWidget* w) {
            const QPoint off = w->frameGeometry().center()
                               - QGuiApplication::primaryScreen()->availableGeometry().center();
            return qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3;
        };
        choose(QStringLiteral("Check For Update..."));
        winUpdate* asking = shownWindow<winUpdate>();
        QVERIFY(asking);
        QVERIFY(centred(asking));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow<winNotes>(), 5000);
        winNotes* notes = shownWindow<winNotes>();
        QVERIFY(centred(notes));
        QTRY_COMPARE(notes->fldNotes->toPlainText(), QStringLiteral("Faster checks."));

        // The save dialog is answered with the suggested path, which the checks below expect to be
        // Downloads/Quillory.zip in the fixture's home.
        FileDialogs::queueAnswer(winDownload::suggestedPath());
        QTest::mouseClick(notes->PushButton1, Qt::LeftButton); // "Download Now"
        QTRY_VERIFY(winDownload::current());
        QVERIFY(centred(winDownload::current()));
        // The download window closes itself once the file is saved; up to 5 s is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!winDownload::current(), 5000);

        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Download Complete!"));
        const QString saved = m_maker->home().filePath(QStringLiteral("Downloads/Quillory.zip"));
        QVERIFY(UserMessages::lastShown().explanation.contains(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file must hold exactly the served bytes.
        QCOMPARE(file.readAll(), archive);
        // The update runs inside the program: no URL is opened, the program does not quit and the
        // main window stays shown.
        QVERIFY(OpenUrl::opened().isEmpty()); // nothing opened
        QCOMPARE(m_start.quits, 0);
        QVERIFY(m_window->isVisible());
    }
};

int main(int argc, char* argv[])
{
    // The program's own App object is built instead of using QTEST_MAIN, then the test object is
    // run with the same arguments.
    App app(argc, argv);
    TestMakerServicesMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestMakerServicesMenu.moc"
