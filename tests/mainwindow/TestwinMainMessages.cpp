#include "TestwinMainRunFixture.h"

#include "prefs/winPrefs.h"
#include "store/CloseRequest.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

// Messages that open on their own (a lookup's failure, a save that failed, another computer's save
// read) while the user types, and the questions the program asks by itself, met through a real X
// server: the keys come as the keyboard's do, through the window that has the focus, so they take
// the path where a box could take them from their field.
namespace {

using namespace std::chrono_literals;

// The message boxes on screen now with this title line (all of them when title is empty).
QList<QMessageBox*> boxesShown(const QString& title = {})
{
    QList<QMessageBox*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()
                                                             && (title.isEmpty() || box->text() == title))
            found << box;
    return found;
}

// Work done from inside the loop a question runs, one step a tick: a step that returns false is
// tried again at the next tick. A failing test cannot hang: once the steps stop moving, every box
// still up is closed.
class Steps : public QObject
{
public:
    using Step = std::function<bool()>;

    explicit Steps(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    void tick()
    {
        if (m_running)
            return;
        m_running = true;
        const auto ran = qScopeGuard([this] { m_running = false; });
        if (!m_steps.isEmpty() && m_steps.first()()) {
            m_steps.removeFirst();
            m_stuck = 0;
        } else if (++m_stuck > 500) {
            for (QMessageBox* box : boxesShown())
                box->done(0);
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
    bool m_running = false;
    int m_stuck = 0;
};

} // namespace

class TestwinMainMessages : public QObject
{
    Q_OBJECT

    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        Globals::autoGetWhoIs = false;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }
    // The keyboard and the mouse rest long enough for what waits for a pause.
    void pause() { m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); }
    // Gives a box that waits for a pause every chance to open (its look comes every 100 ms).
    static void lookAWhile() { QTest::qWait(400); }
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
        UserMessages::clearShown();
        UserMessages::setTestMode(false);
    }

    void cleanup()
    {
        UserMessages::clearShown();
        UserMessages::setTestMode(true);
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_commands.reset();
        m_clock.reset();
        m_home.reset();
    }

    void testLookupFailureWaitsWhileTheFtpFieldsAreTyped()
    {
        // A new domain's lookup fails while the user goes on into its FTP fields: every key goes
        // where it was typed, and the failure opens once the typing has paused, beside the window,
        // which keeps the keyboard.
        m_commands = std::make_unique<FakeCommands>();
        m_commands->setWhoisModeFor(QStringLiteral("echo-fail.com"), QStringLiteral("fail"));
        winMain* w = open();
        QVERIFY(w);
        Globals::autoGetWhoIs = true;
        const QString failed = QStringLiteral("WhoIs Lookup Failed");

        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY(w->boxDomains()->isEditing());
        XKeys::type(QStringLiteral("echo-fail.com"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(titlesShown().contains(failed));
        QTRY_VERIFY(w->boxDomains()->isEnabled());
        XKeys::key(QStringLiteral("Tab"));
        XKeys::type(QStringLiteral("ftp.example.net"));
        XKeys::key(QStringLiteral("Tab"));
        XKeys::type(QStringLiteral("webuser"));
        XKeys::key(QStringLiteral("Tab"));
        XKeys::type(QStringLiteral("s3cret"));
        lookAWhile();
        QVERIFY(boxesShown().isEmpty());

        QCOMPARE(w->fldServer()->text(), QStringLiteral("ftp.example.net"));
        QCOMPARE(w->fldUsername()->text(), QStringLiteral("webuser"));
        QCOMPARE(w->fldPassword()->text(), QStringLiteral("s3cret"));
        const qvryDomain& typed = w->library().myDomains.last();
        QCOMPARE(typed.name, QStringLiteral("echo-fail.com"));
        QCOMPARE(typed.ftpServer, QStringLiteral("ftp.example.net"));

        pause();
        QTRY_COMPARE(boxesShown(failed).size(), 1);
        QMessageBox* box = boxesShown(failed).first();
        QVERIFY(!box->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!box->frameGeometry().intersects(w->frameGeometry()) || box->x() > w->x());
        // The window was not blocked, nor its field left: the next keys still go there.
        QCOMPARE(QApplication::activeWindow(), w);
        XKeys::type(QStringLiteral("9"));
        QCOMPARE(w->fldPassword()->text(), QStringLiteral("s3cret9"));
        // Read and closed when the user chooses.
        XKeys::click(box->button(QMessageBox::Ok), box->button(QMessageBox::Ok)->rect().center());
        QTRY_VERIFY(boxesShown(failed).isEmpty());
    }

    void testFailedSaveLeavesANameBeingTypedOpen()
    {
        // The autosave fails while a domain is renamed in place: its message waits for the name to
        // be ended, so the whole name is stored and the message opens after it.
        winMain* w = open();
        QVERIFY(w);
        addDomain(w, QStringLiteral("one.example"));
        w->tmrWrite_Action();
        ListBox* list = typeNameLeftOpen(w, false, QString());
        QVERIFY(list);
        QLineEdit* editor = list->ActiveCell();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        XKeys::type(QStringLiteral("sl"));

        w->changedLocal = true;
        QFile::remove(Paths::windowFile());
        QVERIFY(QDir().mkpath(Paths::windowFile())); // a folder where the window file goes
        w->tmrWrite_Action(); // waits while the keys still come
        QVERIFY(!titlesShown().contains(CloseRequest::windowFileFailedTitle()));
        pause(); // a pause in the typing, but the name is still open: the save comes and fails
        QTRY_VERIFY(titlesShown().contains(CloseRequest::windowFileFailedTitle()));
        lookAWhile();
        QVERIFY(boxesShown().isEmpty());
        QVERIFY(list->isEditing());

        XKeys::type(QStringLiteral("owlytyped.example"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(!list->isEditing());
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("slowlytyped.example")});
        pause();
        QTRY_COMPARE(boxesShown(CloseRequest::windowFileFailedTitle()).size(), 1);
    }

    void testQuestionOnItsOwnIsAnOrdinaryBox_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Escape") << "Escape" << "&Keep My Old Data";
        QTest::newRow("Return") << "Return" << "&Delete My Old Data";
        QTest::newRow("mnemonic") << "alt+k" << "&Keep My Old Data";
    }

    void testQuestionOnItsOwnIsAnOrdinaryBox()
    {
        // A question the program asks by itself while the user types in Notes opens only once the
        // typing has paused; the keys before that stay in Notes, and once it is up its keys answer it
        // as in any box, the first time.
        QFETCH(QString, key);
        QFETCH(QString, answer);
        winMain* w = open();
        QVERIFY(w);
        addDomain(w, QStringLiteral("one.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        QTextEdit* notes = w->fldNotes();
        clickInto(notes);
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("abc"));

        bool openTooSoon = false;
        Steps steps({
            [&] {
                XKeys::type(QStringLiteral("d"));
                XKeys::key(QStringLiteral("Return"));
                lookAWhile();
                openTooSoon = !boxesShown().isEmpty();
                pause();
                return true;
            },
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
                XKeys::key(key);
                return true;
            },
        });
        const QString given = UserMessages::ask(w,
                                                QStringLiteral("Delete your old data?"),
                                                QStringLiteral("Your domains were converted."),
                                                {QStringLiteral("&Delete My Old Data"), QStringLiteral("&Keep My Old Data")},
                                                0,
                                                1);
        QVERIFY(steps.done());
        QVERIFY(!openTooSoon);
        QCOMPARE(given, answer);
        QCOMPARE(notes->toPlainText(), QStringLiteral("abcd\n"));
    }

    void testClickHoldsAnotherComputersSave()
    {
        // The keyboard has rested, then the user clicks into Notes: the read of another computer's
        // save waits for that step too, and its notice, once a pause came, leaves the window free.
        winMain* w = open();
        QVERIFY(w);
        addDomain(w, QStringLiteral("one.example"));
        w->tmrWrite_Action();
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        w->run().watch(&watcher);
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        const QByteArray theirs = w->run().store().currentLibraryBytes();
        pause();

        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());
        replaceLibraryFile(theirs, Globals::prefModDate.addSecs(10));
        watcher.check();
        lookAWhile();
        QVERIFY(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()));
        XKeys::type(QStringLiteral("kept words"));
        QCOMPARE(w->library().myDomains.at(1).notes, QStringLiteral("kept words"));

        pause();
        watcher.check();
        QTRY_COMPARE(boxesShown(UnsavedChangesKeeper::noticeTitle()).size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!sideFileIn(Paths::libraryDir()).isEmpty());
    }

    void testBoxAnsweringTheCloseBoxTakesKeysAtOnce()
    {
        // The user closes Preferences with the window manager's close box and the scanner time-out
        // is refused: that message answers the user's own act, so Return closes it at once.
        winMain* w = open();
        QVERIFY(w);
        winPrefs* prefs = winPrefs::instance();
        const auto gone = qScopeGuard([] { delete winPrefs::instance(); });
        prefs->show();
        prefs->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(prefs));
        prefs->fldTimeOutWait()->setText(QStringLiteral("0"));

        bool closedByReturn = false;
        Steps steps({
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
                XKeys::key(QStringLiteral("Return"));
                closedByReturn = boxesShown(winPrefs::timeoutProblemTitle()).isEmpty();
                return true;
            },
        });
        XKeys::closeWindow(prefs);
        QTRY_VERIFY(steps.done());
        QVERIFY(closedByReturn);
        QVERIFY(prefs->isVisible()); // refused: still open for the fix
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeCommands> m_commands;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainMessages, QApplication>(argc, argv);
}

#include "TestwinMainMessages.moc"
