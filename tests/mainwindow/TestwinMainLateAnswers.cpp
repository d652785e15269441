#include "app/AppRunFixture.h"
#include "mainwindow/DetailFtpTest.h"
#include "platform/ConnectionTest.h"
#include "platform/Menu.h"
#include "platform/ShellCommand.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>

#include <optional>

// The answer to a command of the user's that comes after they went on to something else (the
// connection check's, a lookup's), met through the real program on a real X server, with no window
// manager and under icewm: it is a notice naming the command, and every key typed meanwhile stays
// where it was typed, in the window or in a chooser of the user's. Straight after the command,
// with nothing typed since, it is still a box that answers it.
// A command chosen from a menu (the domain list's own, whose loop has ended when the command runs,
// or the menu bar), by mouse or by keys, is the user's own act as its shortcut is, under openbox
// too: what it opens (the Delete question, "No Connection" for a scan) opens at once and takes the
// keys, while the clock stands still so that nothing waiting for a pause in the user's work could
// open. A late answer under the question such a command opened is still a notice.
namespace {

using OnScreen::boxesShown;
using OnScreen::headOf;
using OnScreen::noticesIn;

const QString Delta = QStringLiteral("delta.example");
const QString DeleteQuestion = QStringLiteral("Are you sure you want to remove the domain delta.example?");
const QStringList WithOpenbox = {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")};

// Rows: no window manager, and icewm, whose defaults hand the keys to a new dialog (or the
// managers named).
void windowManagers(const QString& name,
                    const std::function<void(QTestData&)>& fill = {},
                    const QStringList& managers = {QString(), QStringLiteral("icewm")})
{
    for (const QString& manager : managers) {
        const QString row =
            name + QStringLiteral(", ") + (manager.isEmpty() ? QStringLiteral("no window manager") : manager);
        QTestData& data = QTest::newRow(qPrintable(row)) << manager;
        if (fill)
            fill(data);
    }
}

QStringList noticeHeads(const QWidget* window)
{
    QStringList heads;
    for (const QWidget* notice : noticesIn(window))
        heads << headOf(notice);
    return heads;
}

// Every box still up closes (the old fault left one open over the keys).
bool closeEveryBox()
{
    for (QMessageBox* box : boxesShown())
        box->done(0);
    return true;
}

// The box up with this text that has the keyboard, or null.
QMessageBox* activeBox(const QString& text)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->text() == text && QApplication::activeWindow() == box ? box : nullptr;
}

// The popup menu open now, with its item of this caption shown, or null.
QMenu* openMenuWith(const QString& caption, QAction** item)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == caption && !menu->actionGeometry(action).isEmpty()) {
            *item = action;
            return menu;
        }
    return nullptr;
}

// Chooses the item by mouse, or by keys (Down until it is the current one, then Return). The last
// click or key is only sent: what it opens runs a loop of its own, which the caller waits in.
bool choose(QMenu* menu, QAction* item, bool byKeys)
{
    if (!byKeys) {
        const QPoint at = menu->actionGeometry(item).center();
        XKeys::typeAhead([menu, at] { XKeys::click(menu, at); });
        return true;
    }
    for (qsizetype i = 0; i <= menu->actions().size() && menu->activeAction() != item; ++i)
        XKeys::key(QStringLiteral("Down"));
    if (menu->activeAction() != item)
        return false;
    XKeys::typeAhead([] { XKeys::key(QStringLiteral("Return")); });
    return true;
}

} // namespace

class TestwinMainLateAnswers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testLateNoConnectionLeavesTheKeysWhereTyped_data();
    void testLateNoConnectionLeavesTheKeysWhereTyped();
    void testNoConnectionWithNothingTypedSinceIsABox_data();
    void testNoConnectionWithNothingTypedSinceIsABox();
    void testLookupFailingWhileTheChooserIsOpenLeavesItsKeys_data();
    void testLookupFailingWhileTheChooserIsOpenLeavesItsKeys();
    void testLookupGoesOnWhenTheQuitIsCalledOff_data();
    void testLookupGoesOnWhenTheQuitIsCalledOff();
    void testAChosenCommandOpensAtOnce_data();
    void testAChosenCommandOpensAtOnce();
    void testALateAnswerUnderTheChosenQuestionIsANotice_data();
    void testALateAnswerUnderTheChosenQuestionIsANotice();
    void testAQuestionWhileTheMenuIsOpenWaitsBehindTheChosenCommand_data();
    void testAQuestionWhileTheMenuIsOpenWaitsBehindTheChosenCommand();

private:
    static App* app() { return App::instance(); }
    // The row's window manager, then the program as main starts it, delta.example chosen in the
    // list, which has the keyboard.
    winMain* open();
    const qvryDomain* record(const QString& name) const;
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }
    // Right-clicks delta.example's row: the list's menu opens a moment later.
    void rightClickTheRow();
    // Opens the menu bar's Domain menu with a click on its title.
    bool openDomainMenu();

    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    std::unique_ptr<FakeClock> m_clock;
    QPointer<winMain> m_window;
};

void TestwinMainLateAnswers::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_x.emplace(RealXFixture::Messages::Shown);
    m_commands = &m_x->commands();
}

void TestwinMainLateAnswers::cleanup()
{
    closeEveryBox();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* chooser = qobject_cast<QFileDialog*>(window); chooser && chooser->isVisible())
            chooser->reject();
    RealXFixture::recordMessages();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    AppRun::end(m_window);
    m_clock.reset();
    m_x.reset();
}

winMain* TestwinMainLateAnswers::open()
{
    QFETCH(QString, manager);
    if (!m_x->startWindowManager(manager))
        return nullptr;
    m_window = AppRun::start();
    Globals::autoGetWhoIs = false;
    if (!QTest::qWaitForWindowExposed(m_window))
        return nullptr;
    m_window->activateWindow();
    XKeys::focusWindow(m_window);
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    addDomain(m_window, Delta, QStringLiteral("Old Registrar"), QStringLiteral("1/1/2030"));
    m_window->boxDomains()->setListIndex(0);
    m_window->boxDomains()->setFocus();
    if (!QTest::qWaitFor([this] { return m_window->boxDomains()->hasFocus() && m_window->fldNotes()->isEnabled(); }))
        return nullptr;
    return m_window;
}

const qvryDomain* TestwinMainLateAnswers::record(const QString& name) const
{
    for (const qvryDomain& d : m_window->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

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
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);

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
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);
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
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);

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
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);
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

void TestwinMainLateAnswers::rightClickTheRow()
{
    ListBox* list = m_window->boxDomains();
    const QPoint row = list->visualRect(list->listModel()->index(0, 0)).center();
    XKeys::typeAhead([list, row] { XKeys::click(list->viewport(), row, Qt::RightButton); });
}

bool TestwinMainLateAnswers::openDomainMenu()
{
    QMenuBar* bar = m_window->menuBar();
    QAction* domain = Menu::instance()->menu(QStringLiteral("Domain"))->menuAction();
    XKeys::click(bar, bar->actionGeometry(domain).center());
    return QTest::qWaitFor([domain] { return domain->menu()->isVisible(); });
}

void TestwinMainLateAnswers::testAChosenCommandOpensAtOnce_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("menuBar"); // else the list's menu
    QTest::addColumn<bool>("byKeys");  // else by mouse
    QTest::addColumn<bool>("scan");    // Scan Domains with no connection, else Delete
    const auto row = [](bool menuBar, bool byKeys, bool scan) {
        return [=](QTestData& data) { data << menuBar << byKeys << scan; };
    };
    windowManagers(QStringLiteral("Delete, list's menu by mouse"), row(false, false, false), WithOpenbox);
    windowManagers(QStringLiteral("Delete, list's menu by keys"), row(false, true, false), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, list's menu by mouse"), row(false, false, true), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, menu bar by mouse"), row(true, false, true), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, menu bar by keys"), row(true, true, true), WithOpenbox);
}

void TestwinMainLateAnswers::testAChosenCommandOpensAtOnce()
{
    QFETCH(bool, menuBar);
    QFETCH(bool, byKeys);
    // The command chosen opens its box at once, though the click or key that chose it was the
    // last input and the clock never lets a pause come.
    QFETCH(bool, scan);
    m_clock = std::make_unique<FakeClock>();
    winMain* w = open();
    QVERIFY(w);
    if (scan)
        m_commands->setPing(QStringLiteral("down"));
    const QString caption = scan ? QStringLiteral("Scan Domains...") : QStringLiteral("Delete ") + Delta;
    const QString answer = scan ? ConnectionTest::noConnectionTitle() : DeleteQuestion;

    bool chosen = false;
    bool takesTheKeys = false;
    QList<Steps::Step> steps;
    if (!menuBar) {
        steps << [&] {
            QAction* item = nullptr;
            QMenu* menu = openMenuWith(caption, &item);
            chosen = menu && choose(menu, item, byKeys);
            return menu != nullptr;
        };
    }
    // The box has the keys (the window manager may give them a moment after it maps), or the
    // answer came with no box: a notice.
    steps << [&] {
        takesTheKeys = activeBox(answer);
        return takesTheKeys || (titlesShown().contains(answer) && boxesShown().isEmpty());
    };
    steps << [] {
        // Escape: the question is called off, the message closed.
        XKeys::key(QStringLiteral("Escape"));
        return true;
    };
    // The scanner's sheet, which had the keys under the message, is closed the same way.
    steps << [] { return boxesShown().isEmpty(); };
    steps << [scan] {
        if (scan)
            XKeys::key(QStringLiteral("Escape"));
        return true;
    };
    Steps run(steps);
    if (menuBar) {
        QVERIFY(openDomainMenu());
        QAction* item = nullptr;
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = openMenuWith(caption, &item)));
        chosen = choose(menu, item, byKeys);
    } else {
        rightClickTheRow();
    }
    QTRY_VERIFY_WITH_TIMEOUT(run.done(), 30000);

    QVERIFY(chosen);
    QVERIFY2(takesTheKeys, qPrintable(titlesShown().join(QLatin1Char('|'))));
    QCOMPARE(titlesShown(), QStringList{answer});
    QVERIFY(noticesIn(w).isEmpty());
    QCOMPARE(domainNames(w), QStringList{Delta}); // Escape is Cancel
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
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);

    QVERIFY(!failureBox);
    QVERIFY(questionKeptTheKeys);
    QCOMPARE(domainNames(w), QStringList{Delta});
    pauseTyping();
    QTRY_COMPARE(noticeHeads(w), QStringList{QStringLiteral("WhoIs Lookup Failed \u2014 delta.example")});
}

void TestwinMainLateAnswers::testAQuestionWhileTheMenuIsOpenWaitsBehindTheChosenCommand_data()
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

void TestwinMainLateAnswers::testAQuestionWhileTheMenuIsOpenWaitsBehindTheChosenCommand()
{
    // An FTP test of delta.example's server runs; the user opens the list's menu and the test
    // fails while it is open. The failure's question waits while the menu is open, a pause in it
    // too; the user chooses Delete: its question opens at once and takes the keys, and the
    // failure's question waits behind it for the pause after.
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
        [&] { return !w->ftpTest()->isRunning() && UserMessages::questionsWaiting() == 1; },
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
            questionOpenedFirst = titlesShown().isEmpty() && boxesShown().size() == 1;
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
            const QList<QMessageBox*> up = boxesShown(ftpProblem);
            if (up.isEmpty() || !up.first()->isVisible())
                return false;
            QAbstractButton* ok = up.first()->buttons().value(0);
            XKeys::click(ok, ok->rect().center());
            return true;
        },
    });
    rightClickTheRow();
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 30000);

    QVERIFY(menuKept);
    QVERIFY(questionOpenedFirst);
    QTRY_VERIFY(boxesShown().isEmpty());
    QCOMPARE(titlesShown(), (QStringList{DeleteQuestion, ftpProblem}));
    QCOMPARE(domainNames(w), QStringList{Delta}); // Escape is Cancel
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainLateAnswers, App>(argc, argv);
}

#include "TestwinMainLateAnswers.moc"
