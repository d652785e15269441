/*
 * Drives the update-check window, the release-notes window and the start of a download against a
 * test HTTP server owned by MakerServerFixture. Its byPath table maps a request path to a status
 * and a body, and its silent flag leaves every request unanswered. Each test sets those answers,
 * shows a window got from instance(), then polls with the QTRY macros until the window closes
 * itself or fills its text. UserMessages records each message shown and counts the beeps, and
 * FileDialogs queues the save dialog's answer. init builds a fresh server for each test, and
 * cleanup closes every window of the three kinds before the server goes, so no window outlives the
 * server it talks to.
 */
#include "platform/FileDialogs.h"
#include "platform/UserMessages.h"
#include "services/StartupUpdateCheck.h"
#include "services/winDownload.h"
#include "services/winNotes.h"
#include "services/winUpdate.h"
#include "support/MakerServerFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// "Check For Update...": the window closes itself and says up to date, says the server gave
// no usable answer, or opens the release notes. An error page or a silent server is never
// taken for an answer.
class TestwinUpdate : public QObject
{
    Q_OBJECT

private:
    // Owns the server. m_server only borrows it and is valid from init to cleanup.
    std::unique_ptr<MakerServerFixture> m_maker;
    HttpTestServer* m_server = nullptr;

    // Names 3.0, the version the data rows treat as current: a body of 3.0 or 2.5 counts as up to
    // date, and 3.1 counts as newer.
    static QString upToDate()
    {
        return QStringLiteral("You have the latest version of Quillory (3.0)");
    }
    static QString unable()
    {
        return QStringLiteral("Quillory was unable to contact the Fernwick Server. Please ensure you are "
                              "connected to the internet and try again.");
    }

private Q_SLOTS:
    void init()
    {
        m_maker = std::make_unique<MakerServerFixture>();
        QVERIFY(m_maker->listening());
        m_server = &m_maker->server();
    }

    void cleanup()
    {
        // Matches the three window classes these tests can leave open: a check window, the notes
        // it opens, and a download started from them.
        const auto ours = [](QWidget* w) {
            return qobject_cast<winUpdate*>(w) || qobject_cast<winNotes*>(w) || qobject_cast<winDownload*>(w);
        };
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (ours(w))
                w->close();
        }
        // Polled, because a closed window may leave the top-level list only once events have run.
        // A window still listed here would outlive the server reset below.
        QTRY_VERIFY(std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(), ours));
        // Cleared before the fixture is destroyed so the pointer never dangles.
        m_server = nullptr;
        m_maker.reset();
    }

    void testOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: the release notes open
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<int>("beeps");
        // A newer version opens the notes, shows no message and beeps twice. One beep comes from
        // the notes window itself (see testNotesText), the other from the check.
        QTest::newRow("newer") << 200 << QByteArray("3.1\n") << QString() << QString() << 2;
        QTest::newRow("same") << 200 << QByteArray("3.0") << "Up To Date!" << upToDate() << 0;
        QTest::newRow("older") << 200 << QByteArray("2.5") << "Up To Date!" << upToDate() << 0;
        // The body is a readable version, so this row shows that a status other than 200 wins over
        // a parseable answer.
        QTest::newRow("not found") << 404 << QByteArray("9.9") << "Unable to check for update" << unable() << 1;
        QTest::newRow("server error") << 500 << QByteArray("<html>oops</html>") << "Unable to check for update"
                                      << unable() << 1;
        // A 200 whose body is not a version, or is empty, is still no usable answer.
        QTest::newRow("garbage") << 200 << QByteArray("<html>parked domain</html>") << "Unable to check for update"
                                 << unable() << 1;
        QTest::newRow("empty") << 200 << QByteArray() << "Unable to check for update" << unable() << 1;
    }

    void testOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, explanation);
        QFETCH(int, beeps);
        // The notes path always answers 200 so that the newer row can check that the notes text
        // arrives.
        m_server->byPath[QStringLiteral("/software/qvry/updater.txt")] = {status, body};
        m_server->byPath[QStringLiteral("/software/qvry/notes.txt")] = {200, "Faster checks."};

        // QPointer goes null when the window is destroyed; that is how the wait below sees it
        // close itself.
        QPointer<winUpdate> window = winUpdate::instance();
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Check For Update"));
        QCOMPARE(window->size(), QSize(370, 76));
        QCOMPARE(window->ProgressBar1->maximum(), 0);
        QCOMPARE(window->StaticText1->text(), QStringLiteral("Communicating with Server..."));
        // While a check window is open, instance() hands back that same window, not a second one.
        QCOMPARE(winUpdate::instance(), window.data());

        QTRY_VERIFY_WITH_TIMEOUT(!window, 6000); // closes itself in every outcome
        if (title.isEmpty()) {
            winNotes* notes = winNotes::instance();
            QVERIFY(notes->isVisible());
            QTRY_COMPARE(notes->fldNotes->toPlainText(), QStringLiteral("Faster checks."));
            QVERIFY(UserMessages::shown().isEmpty());
        } else {
            // The message can appear after the window is gone, so the count is polled.
            QTRY_COMPARE(UserMessages::shown().size(), 1);
            QCOMPARE(UserMessages::lastShown().title, title);
            QCOMPARE(UserMessages::lastShown().explanation, explanation);
        }
        QCOMPARE(UserMessages::beepCount(), beeps);
    }

    void testSilentServerTimesOut()
    {
        m_server->silent = true;
        QPointer<winUpdate> window = winUpdate::instance();
        QElapsedTimer open;
        open.start();
        window->show();
        QTRY_COMPARE(m_server->requestedPaths.size(), 1); // asked; no answer comes
        QVERIFY(window); // still waiting, the bar running
        // The 8 s limit must stay above StartupUpdateCheck::DefaultTimeout. Below that, the check
        // before this wait fails. For example, a 5000 ms time-out requires at least 4500 ms to
        // have elapsed.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 8000);
        // It waited out the check's whole time-out (a coarse timer may fire a little early).
        QVERIFY(open.elapsed() >= StartupUpdateCheck::DefaultTimeout.count() * 9 / 10);
        QTRY_COMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Unable to check for update"));
    }

    void testCancelClosesAtOnceAndTheOutcomeStillComes()
    {
        m_server->silent = true;
        QPointer<winUpdate> window = winUpdate::instance();
        window->show();
        // PushButton1 is the Cancel button here; as the default button it would take Return.
        QVERIFY(!window->PushButton1->isDefault());
        QTest::mouseClick(window->PushButton1, Qt::LeftButton);
        QTRY_VERIFY(!window);
        // Cancel shows nothing at once. The failure message comes only when the check's own
        // time-out runs out.
        QVERIFY(UserMessages::shown().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(UserMessages::shown().size(), 1, 8000);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Unable to check for update"));
    }

    void testNotesText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The marker text "# encoding: UTF-8" is removed wherever it stands, and the newline after
        // it stays. For example, "a # encoding: UTF-8b" shows as "a b".
        QTest::newRow("marker line") << QByteArray("# encoding: UTF-8\nNew: sync") << QStringLiteral("\nNew: sync");
        QTest::newRow("marker inside") << QByteArray("a # encoding: UTF-8b") << QStringLiteral("a b");
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9 \xe2\x9c\x93") << QStringLiteral("Café ✓");
        QTest::newRow("markup stays text") << QByteArray("<b>bold</b>") << QStringLiteral("<b>bold</b>");
    }

    void testNotesText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_server->byPath[QStringLiteral("/software/qvry/notes.txt")] = {200, body};
        winNotes* notes = winNotes::instance();
        notes->show();
        // Showing the notes window beeps once by itself, before any answer comes.
        QCOMPARE(UserMessages::beepCount(), 1);
        QTRY_COMPARE(notes->fldNotes->toPlainText(), shown);
        QVERIFY(notes->fldNotes->isReadOnly());
    }

    void testNotesErrorPageIsNotShownAsNotes()
    {
        // A 404 body is never shown as notes; a fixed sentence takes its place.
        m_server->byPath[QStringLiteral("/software/qvry/notes.txt")] = {404, "<html>Not here</html>"};
        winNotes* notes = winNotes::instance();
        notes->show();
        QTRY_COMPARE(notes->fldNotes->toPlainText(), QStringLiteral("The release notes could not be fetched."));
    }

    void testNotesButtonsAndResize()
    {
        // With no answer coming, the field keeps its placeholder and the layout can be checked
        // without it changing.
        m_server->silent = true;
        QPointer<winNotes> notes = winNotes::instance();
        notes->show();
        QCOMPARE(notes->fldNotes->toPlainText(), QStringLiteral("Getting release information..."));
        QCOMPARE(notes->size(), QSize(547, 315));
        notes->resize(700, 400);
        // At 700×400 the field is 660×324 (20 px each side, 26 above, 50 below). The Download
        // button's right edge sits 112 px in from the right, and the canvas 96 px in from the
        // right and the bottom.
        QCOMPARE(notes->fldNotes->geometry(), QRect(20, 26, 660, 324));
        QCOMPARE(notes->PushButton2->x(), 20);
        QCOMPARE(notes->PushButton1->geometry().right(), 700 - 112);
        QCOMPARE(notes->Canvas1->pos(), QPoint(604, 304));

        QTest::keyClick(notes, Qt::Key_Escape); // Remind Me Later
        QTRY_VERIFY(!notes);
        // Remind Me Later starts no download.
        QVERIFY(!winDownload::current());

        notes = winNotes::instance();
        notes->show();
        QVERIFY(notes->PushButton1->isDefault());
        FileDialogs::queueAnswer(QString()); // the save dialog declined
        QTest::mouseClick(notes->PushButton1, Qt::LeftButton); // Download Now
        QTRY_VERIFY(!notes);
        // Download Now asks for a save place once. Declined, the notes close and no download
        // window is left.
        QCOMPARE(FileDialogs::asked(), 1);
        QTRY_VERIFY(!winDownload::current());
    }
};

QTEST_MAIN(TestwinUpdate)
#include "TestwinUpdate.moc"
