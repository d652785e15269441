#include "LateAnswersFixture.h"
#include "mainwindow/DetailFtpTest.h"
#include "platform/ConnectionTest.h"
#include "platform/Menu.h"
#include "platform/NoticeArea.h"
#include "platform/ShellCommand.h"
#include "store/CloseRequest.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>

// The answer to a command of the user's that comes after they went on to something else (the
// connection check's, a lookup's), met through the real program on a real X server, with no window
// manager and under icewm: it is a notice naming the command, and every key typed meanwhile stays
// where it was typed, in the window or in a chooser of the user's. Straight after the command,
// with nothing typed since, it is still a box that answers it. A late answer under the question a
// command chosen from a menu opened is a notice, and a question that came while the menu was open
// waits behind the chosen command's (under openbox too).
using OnScreen::boxesShown;
using OnScreen::noticesIn;

class TestwinMainLateAnswers : public QObject, private LateAnswersFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testLateNoConnectionLeavesTheKeysWhereTyped_data();
    void testLateNoConnectionLeavesTheKeysWhereTyped();
    void testNoConnectionWithNothingTypedSinceIsABox_data();
    void testNoConnectionWithNothingTypedSinceIsABox();
    void testLookupFailingWhileTheChooserIsOpenLeavesItsKeys_data();
    void testLookupFailingWhileTheChooserIsOpenLeavesItsKeys();
    void testLookupGoesOnWhenTheQuitIsCalledOff_data();
    void testLookupGoesOnWhenTheQuitIsCalledOff();
    void testALateAnswerUnderTheChosenQuestionIsANotice_data();
    void testALateAnswerUnderTheChosenQuestionIsANotice();
    void testANoticeWhileTheMenuIsOpenWaitsBehindTheChosenCommand_data();
    void testANoticeWhileTheMenuIsOpenWaitsBehindTheChosenCommand();

private:
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }
};

void TestwinMainLateAnswers::testLateNoConnectionLeavesTheKeysWhereTyped_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("newDomain"); // else Notes
    windowManagers(QStringLiteral("Notes"), [](QTestData& row) { row << false; });
    windowManagers(QStringLiteral("a new domain"), [](QTestData& row) { row << true; });
}

void TestwinMainLateAnswers::testLateNoConnectionLeavesTheKeysWhereTyped()
{
    // Ctrl+G, then the user goes on (Notes, or a new domain's name) while ping is slow to answer;
    // the check fails in the middle of the words, and the rest of them follow at once.
    QFETCH(bool, newDomain);
    winMain* w = open();
    QVERIFY(w);
    m_commands->setPing(QStringLiteral("down"));
    m_commands->setPingHeld();
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->pingRuns().size(), 1);
    if (newDomain) {
        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY(w->boxDomains()->isEditing());
        XKeys::type(QStringLiteral("newone"));
    } else {
        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());
        XKeys::type(QStringLiteral("one two thr"));
    }

    bool boxUp = false;
    Steps steps({
        [] { return titlesShown().contains(ConnectionTest::noConnectionTitle()); },
        [&] {
            boxUp = !boxesShown().isEmpty();
            if (newDomain) {
                XKeys::type(QStringLiteral("domain.example"));
                XKeys::key(QStringLiteral("Return"));
                XKeys::key(QStringLiteral("Tab"));
                XKeys::type(QStringLiteral("ftp.typed.example"));
            } else {
                XKeys::type(QStringLiteral("ee four five"));
            }
            return true;
        },
        closeEveryBox,
    });
    m_commands->releaseHeldPing();
    QVERIFY_STEPS_DONE(steps);

    QVERIFY(!boxUp);
    if (newDomain) {
        QVERIFY2(record(QStringLiteral("newonedomain.example")), qPrintable(domainNames(w).join(QLatin1Char(','))));
        QCOMPARE(record(QStringLiteral("newonedomain.example"))->ftpServer, QStringLiteral("ftp.typed.example"));
        QCOMPARE(domainNames(w).size(), 2);
    } else {
        QCOMPARE(w->fldNotes()->toPlainText(), QStringLiteral("one two three four five"));
        QCOMPARE(record(Delta)->notes, QStringLiteral("one two three four five"));
    }
    QTRY_COMPARE(noticeHeads(w), QStringList{QStringLiteral("No Connection \u2014 WhoIs for delta.example")});
    QVERIFY(m_commands->whoisRuns().isEmpty());
}

void TestwinMainLateAnswers::testNoConnectionWithNothingTypedSinceIsABox_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("slow"); // ping answers only when released, else at once
    windowManagers(QStringLiteral("at once"), [](QTestData& row) { row << false; });
    windowManagers(QStringLiteral("slow, nothing typed"), [](QTestData& row) { row << true; });
}

void TestwinMainLateAnswers::testNoConnectionWithNothingTypedSinceIsABox()
{
    // Nothing typed or clicked since Ctrl+G: the failed check answers the user, a box that takes
    // the next key, Return, and is not listed too.
    QFETCH(bool, slow);
    winMain* w = open();
    QVERIFY(w);
    m_commands->setPing(QStringLiteral("down"));
    if (slow)
        m_commands->setPingHeld();

    bool closedByReturn = false;
    Steps steps({
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->text() == ConnectionTest::noConnectionTitle() && QApplication::activeWindow() == box;
        },
        [&] {
            XKeys::key(QStringLiteral("Return"));
            closedByReturn = boxesShown().isEmpty();
            return true;
        },
    });
    XKeys::typeAhead([] { XKeys::key(QStringLiteral("ctrl+g")); });
    if (slow) {
        QTRY_COMPARE(m_commands->pingRuns().size(), 1);
        m_commands->releaseHeldPing();
    }
    QVERIFY_STEPS_DONE(steps);
    QVERIFY(closedByReturn);
    QVERIFY(noticesIn(w).isEmpty());
    QCOMPARE(titlesShown(), QStringList{ConnectionTest::noConnectionTitle()});
}

void TestwinMainLateAnswers::testLookupFailingWhileTheChooserIsOpenLeavesItsKeys_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("byTheMenu"); // else Ctrl+I
    windowManagers(QStringLiteral("Ctrl+I"), [](QTestData& row) { row << false; });
    windowManagers(QStringLiteral("the menu"), [](QTestData& row) { row << true; });
}

void TestwinMainLateAnswers::testLookupFailingWhileTheChooserIsOpenLeavesItsKeys()
{
    // A lookup runs; the user opens the import chooser and types a file name, and the lookup
    // fails in the middle of it. The chooser keeps every key; the failure is listed once the
    // chooser is gone.
    QFETCH(bool, byTheMenu);
    winMain* w = open();
    QVERIFY(w);
    m_commands->setWhoisModeFor(Delta, QStringLiteral("held"));
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);

    QPointer<QFileDialog> chooser;
    QString typed;
    bool boxUp = false;
    Steps steps({
        [&] {
            chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return chooser && QApplication::activeWindow() == chooser &&
                   qobject_cast<QLineEdit*>(QApplication::focusWidget());
        },
        [&] {
            XKeys::type(QStringLiteral("typed-file-name"));
            m_commands->releaseHeldWhois();
            return true;
        },
        [] { return titlesShown().contains(QStringLiteral("WhoIs Lookup Failed")); },
        [&] {
            boxUp = !boxesShown().isEmpty();
            XKeys::type(QStringLiteral(" while it fails"));
            return true;
        },
        closeEveryBox,
        [&] {
            if (chooser) {
                if (const auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    typed = name->text();
                chooser->reject();
            }
            return true;
        },
    });
    if (byTheMenu) {
        QMenuBar* bar = w->menuBar();
        QAction* file = bar->actions().first();
        XKeys::click(bar, bar->actionGeometry(file).center());
        QMenu* menu = file->menu();
        QTRY_VERIFY(menu->isVisible());
        QAction* import = Menu::instance()->item(QStringLiteral("fileImport"));
        QTRY_VERIFY(!menu->actionGeometry(import).isEmpty());
        XKeys::typeAhead([menu, import] { XKeys::click(menu, menu->actionGeometry(import).center()); });
    } else {
        XKeys::typeAhead([] { XKeys::key(QStringLiteral("ctrl+i")); });
    }
    QVERIFY_STEPS_DONE(steps);

    QVERIFY(!boxUp);
    QCOMPARE(typed, QStringLiteral("typed-file-name while it fails"));
    QTRY_COMPARE(noticeHeads(w), QStringList{QStringLiteral("WhoIs Lookup Failed \u2014 delta.example")});
}

void TestwinMainLateAnswers::testLookupGoesOnWhenTheQuitIsCalledOff_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("connected");
    windowManagers(QStringLiteral("connected"), [](QTestData& row) { row << true; });
    windowManagers(QStringLiteral("no connection"), [](QTestData& row) { row << false; });
}

void TestwinMainLateAnswers::testLookupGoesOnWhenTheQuitIsCalledOff()
{
    // Ctrl+G, then Ctrl+Q while ping is slow: the check answers while "Auto Scanner is On" is up,
    // and the user keeps scanning. The lookup then runs, or its failed check is listed.
    QFETCH(bool, connected);
    winMain* w = open();
    QVERIFY(w);
    Globals::autoScan = true;
    m_commands->setPing(connected ? QStringLiteral("up") : QStringLiteral("down"));
    m_commands->setPingHeld();
    m_commands->setWhoisAnswer(
        Delta, FakeCommands::whoisAnswer(QStringLiteral("Delta Registrar"), QStringLiteral("2031-01-02")));
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->pingRuns().size(), 1);
    QPointer<ShellCommand> ping;
    for (ShellCommand* command : w->findChildren<ShellCommand*>())
        if (command->isRunning())
            ping = command;
    QVERIFY(ping);
    // The check answers when ping ends, or at its bound: whether the question was up then.
    std::optional<bool> answeredDuringTheQuestion;
    const auto answered = [&answeredDuringTheQuestion] {
        if (!answeredDuringTheQuestion)
            answeredDuringTheQuestion = !boxesShown(CloseRequest::scannerQuestion()).isEmpty();
    };
    connect(ping, &ShellCommand::completed, this, answered);
    for (QTimer* bound : ping->findChildren<QTimer*>())
        connect(bound, &QTimer::timeout, this, answered);

    Steps steps({
        [] {
            const QList<QMessageBox*> asked = boxesShown(CloseRequest::scannerQuestion());
            return !asked.isEmpty() && QApplication::activeWindow() == asked.first();
        },
        [&] {
            m_commands->releaseHeldPing();
            return true;
        },
        [&] { return answeredDuringTheQuestion.has_value(); },
        [&] {
            XKeys::key(QStringLiteral("Escape"));
            return true;
        },
    });
    XKeys::typeAhead([] { XKeys::key(QStringLiteral("ctrl+q")); });
    QVERIFY_STEPS_DONE(steps);
    QVERIFY(answeredDuringTheQuestion.value_or(false));
    QTRY_VERIFY(!app()->isQuitting());
    QVERIFY(w->isVisible());

    if (connected) {
        QTRY_COMPARE_WITH_TIMEOUT(record(Delta)->registrar, QStringLiteral("Delta Registrar"), 10000);
        QCOMPARE(m_commands->whoisRuns(), QStringList{"[--][delta.example]"});
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(
            noticeHeads(w), QStringList{QStringLiteral("No Connection \u2014 WhoIs for delta.example")}, 10000);
        QVERIFY(m_commands->whoisRuns().isEmpty());
    }
    QVERIFY(boxesShown().isEmpty());
}

void TestwinMainLateAnswers::testALateAnswerUnderTheChosenQuestionIsANotice_data()
{
    QTest::addColumn<QString>("manager");
    windowManagers(QStringLiteral("Delete, list's menu"), {}, WithOpenbox);
}

void TestwinMainLateAnswers::testALateAnswerUnderTheChosenQuestionIsANotice()
{
    // A lookup runs; the user deletes the domain from the list's menu, and the lookup fails while
    // the question is up. The question keeps the keyboard and the failure is listed, not a box.
    m_clock = std::make_unique<FakeClock>();
    winMain* w = open();
    QVERIFY(w);
    m_commands->setWhoisModeFor(Delta, QStringLiteral("held"));
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);

    bool failureBox = true;
    bool questionKeptTheKeys = false;
    Steps steps({
        [] {
            QAction* item = nullptr;
            QMenu* menu = openMenuWith(QStringLiteral("Delete ") + Delta, &item);
            return menu && choose(menu, item, false);
        },
        [] { return activeBox(DeleteQuestion) != nullptr; },
        [&] {
            m_commands->releaseHeldWhois();
            return true;
        },
        [] { return titlesShown().contains(QStringLiteral("WhoIs Lookup Failed")); },
        [&] {
            failureBox = !boxesShown(QStringLiteral("WhoIs Lookup Failed")).isEmpty();
            questionKeptTheKeys = activeBox(DeleteQuestion) != nullptr;
            XKeys::key(QStringLiteral("Escape"));
            return true;
        },
    });
    rightClickTheRow();
    QVERIFY_STEPS_DONE(steps);

    QVERIFY(!failureBox);
    QVERIFY(questionKeptTheKeys);
    QCOMPARE(domainNames(w), QStringList{Delta});
    pauseTyping();
    QTRY_COMPARE(noticeHeads(w), QStringList{QStringLiteral("WhoIs Lookup Failed \u2014 delta.example")});
}

void TestwinMainLateAnswers::testANoticeWhileTheMenuIsOpenWaitsBehindTheChosenCommand_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<bool>("pauseInTheMenu"); // the user rests in the open menu, then chooses
    const auto row = [](bool byKeys, bool pause) {
        return [=](QTestData& data) { data << byKeys << pause; };
    };
    windowManagers(QStringLiteral("Delete by keys"), row(true, false), WithOpenbox);
    windowManagers(QStringLiteral("Delete by mouse"), row(false, false), {QStringLiteral("icewm")});
    windowManagers(QStringLiteral("Delete by keys after a pause in the menu"),
                   row(true, true),
                   {QString(), QStringLiteral("openbox")});
}

void TestwinMainLateAnswers::testANoticeWhileTheMenuIsOpenWaitsBehindTheChosenCommand()
{
    // An FTP test of delta.example's server runs; the user opens the list's menu and the test
    // fails while it is open. The failure's notice goes into the window's notices and leaves the
    // menu open, a pause in it too; the user chooses Delete: its question opens at once and takes
    // the keys, and the failure's notice waits in the notices for a click on its close button.
    QFETCH(bool, byKeys);
    QFETCH(bool, pauseInTheMenu);
    m_clock = std::make_unique<FakeClock>();
    winMain* w = open();
    QVERIFY(w);
    QTcpServer server; // takes the connection and says nothing until it is dropped
    QVERIFY(server.listen(QHostAddress::LocalHost));
    w->fldServer()->setText(QStringLiteral("127.0.0.1"));
    w->ftpTest()->port = server.serverPort();
    w->ftpTest()->timeoutMs = 60000;
    w->ftpTest()->start();
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket* connection = server.nextPendingConnection();
    w->boxDomains()->setFocus();
    QTRY_VERIFY(w->boxDomains()->hasFocus());
    const QString ftpProblem = Delta + QStringLiteral(" FTP Problem");

    QElapsedTimer resting;
    bool menuKept = false;
    bool questionOpenedFirst = false;
    Steps steps({
        [&] {
            QAction* item = nullptr;
            if (!openMenuWith(QStringLiteral("Delete ") + Delta, &item))
                return false;
            connection->abort();
            return true;
        },
        [&] { return !w->ftpTest()->isRunning(); },
        [&] {
            if (pauseInTheMenu)
                pauseTyping();
            resting.start();
            return true;
        },
        [&] {
            // The waiting question looks for a pause every 100 ms, from its own loop.
            if (pauseInTheMenu && resting.elapsed() < 500)
                return false;
            QAction* item = nullptr;
            QMenu* menu = openMenuWith(QStringLiteral("Delete ") + Delta, &item);
            menuKept = menu && boxesShown().isEmpty();
            return menu && choose(menu, item, byKeys);
        },
        [&] {
            if (!activeBox(DeleteQuestion))
                return false;
            questionOpenedFirst = boxesShown().size() == 1;
            XKeys::key(QStringLiteral("Escape"));
            return true;
        },
        [] {
            if (!boxesShown().isEmpty())
                return false;
            pauseTyping();
            return true;
        },
        [&] {
            NoticeArea* notices = NoticeArea::of(w);
            if (notices->notices().value(0).title != ftpProblem)
                return false;
            QAbstractButton* close = notices->keyButtons().value(0);
            if (!close || !XWindows::showsWhole(close))
                return false;
            XKeys::click(close, close->rect().center());
            return true;
        },
    });
    rightClickTheRow();
    QVERIFY_STEPS_DONE(steps);

    QVERIFY(menuKept);
    QVERIFY(questionOpenedFirst);
    QTRY_VERIFY(boxesShown().isEmpty() && NoticeArea::of(w)->notices().isEmpty());
    QCOMPARE(titlesShown(), (QStringList{ftpProblem, DeleteQuestion}));
    QCOMPARE(domainNames(w), QStringList{Delta}); // Escape is Cancel
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainLateAnswers, App>(argc, argv);
}

#include "TestwinMainLateAnswers.moc"
