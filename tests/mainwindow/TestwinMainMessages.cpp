#include "TestwinMainRunFixture.h"

#include "platform/ListBox.h"
#include "platform/WindowClicks.h"
#include "prefs/winPrefs.h"
#include "store/CloseRequest.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

// Messages that come on their own (a lookup's failure, a save that failed, another computer's save
// read) while the user types, and the boxes that answer the user, met through a real X server, with
// no window manager and under two: the keys come as the keyboard's do, through the window that has
// the focus, so they take the path where a window could take them from their field. (The questions
// the program asks by itself: TestwinMainQuestionStrip.)
namespace {

using namespace std::chrono_literals;

using OnScreen::boxesShown;
using OnScreen::closeOf;
using OnScreen::headOf;
using OnScreen::noticesIn;

QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class TestwinMainMessages : public QObject
{
    Q_OBJECT

    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        Globals::autoGetWhoIs = false;
        return XKeys::activate(w) ? w : nullptr;
    }
    // Under the row's window manager, the window open with one domain selected; null when the
    // window manager does not run or the window gets no keyboard.
    winMain* openOnADomain(const QString& manager)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        winMain* w = open();
        if (!w)
            return nullptr;
        addDomain(w, QStringLiteral("one.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        return w;
    }
    // The keyboard and the mouse rest long enough for what waits for a pause.
    void pause() { m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); }
    // Gives a box that waits for a pause every chance to open (its look comes every 100 ms).
    static void lookAWhile() { QTest::qWait(400); }
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }
    // Rows: no window manager, and icewm, whose defaults hand the keys to a new dialog.
    static void windowManagers()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
    }
    // Each notice lies in the window, below the content area, beside no other: it covers no
    // field, and the content area is where and as large as it was.
    static bool noticesCoverNothing(winMain* w, const QRect& contentBefore, QString* why)
    {
        const QRect content = onScreen(w->contentArea());
        if (content != contentBefore)
            *why = QStringLiteral("the content area moved or changed size: %1,%2 %3x%4, was %5,%6 %7x%8")
                       .arg(content.x())
                       .arg(content.y())
                       .arg(content.width())
                       .arg(content.height())
                       .arg(contentBefore.x())
                       .arg(contentBefore.y())
                       .arg(contentBefore.width())
                       .arg(contentBefore.height());
        const QList<QWidget*> notices = noticesIn(w);
        for (int i = 0; i < notices.size(); ++i) {
            const QRect r = onScreen(notices.at(i));
            if (r.intersects(content))
                *why = QStringLiteral("notice %1 lies over the content area").arg(i);
            if (!onScreen(w).contains(r))
                *why = QStringLiteral("notice %1 is not inside the window").arg(i);
            for (int j = 0; j < i; ++j)
                if (r.intersects(onScreen(notices.at(j))))
                    *why = QStringLiteral("notice %1 covers notice %2").arg(i).arg(j);
        }
        return why->isEmpty();
    }

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }

    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_commands = &m_x->commands();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        RealXFixture::recordMessages();
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_clock.reset();
        m_x.reset();
    }

    void testLookupFailureIsANoticeWhileTheFtpFieldsAreTyped_data() { windowManagers(); }

    void testLookupFailureIsANoticeWhileTheFtpFieldsAreTyped()
    {
        // A new domain's lookup fails while the user goes on into its FTP fields: the failure is
        // listed in the window's notices, no window of its own that a window manager could hand
        // the keys to, and every key, Space too, goes where it was typed.
        QFETCH(QString, manager);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        m_commands->setWhoisModeFor(QStringLiteral("t02-fail.com"), QStringLiteral("fail"));
        winMain* w = open();
        QVERIFY(w);
        Globals::autoGetWhoIs = true;
        const QRect content = onScreen(w->contentArea());

        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY(w->boxDomains()->isEditing());
        QTRY_VERIFY(w->boxDomains()->ActiveCell() && w->boxDomains()->ActiveCell()->hasFocus());
        XKeys::type(QStringLiteral("t02-fail.com"));
        XKeys::key(QStringLiteral("Return"));
        XKeys::key(QStringLiteral("Tab"));
        XKeys::type(QStringLiteral("srv02"));
        QTRY_VERIFY(titlesShown().contains(QStringLiteral("WhoIs Lookup Failed")));
        // Listed at once, while the keys still come: nothing waits for a pause.
        QTRY_COMPARE(noticesIn(w).size(), 1);
        XKeys::type(QStringLiteral(" k"));
        QTRY_VERIFY(w->boxDomains()->isEnabled());
        XKeys::type(QStringLiteral("k"));
        QCOMPARE(w->fldServer()->text(), QStringLiteral("srv02 kk"));
        QVERIFY(w->fldServer()->hasFocus());
        QCOMPARE(QApplication::activeWindow(), w);
        QVERIFY(boxesShown().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());

        QWidget* notice = noticesIn(w).first();
        QCOMPARE(headOf(notice), QStringLiteral("WhoIs Lookup Failed \u2014 t02-fail.com"));
        QString why;
        QVERIFY2(noticesCoverNothing(w, content, &why), qPrintable(why));

        // Closed by a click when the user chooses: the keyboard stays in the field.
        XKeys::click(closeOf(notice), closeOf(notice)->rect().center());
        QTRY_VERIFY(noticesIn(w).isEmpty());
        QVERIFY(w->fldServer()->hasFocus());
        XKeys::type(QStringLiteral("x"));
        QCOMPARE(w->fldServer()->text(), QStringLiteral("srv02 kkx"));
        QCOMPARE(w->library().myDomains.last().ftpServer, QStringLiteral("srv02 kkx"));
        QCOMPARE(onScreen(w->contentArea()), content);
    }

    void testNoticesAreListedNewestFirst_data() { windowManagers(); }

    void testNoticesAreListedNewestFirst()
    {
        // Three lookups go wrong one after another: each is listed above the one before, none
        // covering another or a field, and each names the domain it is about (a time-out too,
        // whose text only says "this domain").
        QFETCH(QString, manager);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        m_commands->setWhoisModeFor(QStringLiteral("t01-fail.com"), QStringLiteral("fail"));
        m_commands->setWhoisModeFor(QStringLiteral("t02-fail.com"), QStringLiteral("fail"));
        m_commands->setWhoisModeFor(QStringLiteral("t03-hang.com"), QStringLiteral("hang"));
        winMain* w = open();
        QVERIFY(w);
        // At the screen's top, so that the window has the room to grow for all three under a
        // window manager's panel too (without it, the strip takes the form's bottom instead).
        w->move(w->frameGeometry().x(), 0);
        QTRY_COMPARE(w->frameGeometry().y(), 0);
        QVERIFY(m_x->settle());
        Globals::autoGetWhoIs = true;
        const QRect content = onScreen(w->contentArea());

        const QStringList names{
            QStringLiteral("t01-fail.com"), QStringLiteral("t02-fail.com"), QStringLiteral("t03-hang.com")};
        for (const QString& name : names) {
            QTRY_VERIFY(w->boxDomains()->isEnabled());
            XKeys::focusWindow(w); // the window manager has seen the window grow
            XKeys::key(QStringLiteral("ctrl+n"));
            // Under load icewm now and then drops a key sent right after it moved the focus.
            if (!QTest::qWaitFor([w] { return w->boxDomains()->isEditing(); }, 2000))
                XKeys::key(QStringLiteral("ctrl+n"));
            QTRY_VERIFY(w->boxDomains()->isEditing());
            QTRY_VERIFY(w->boxDomains()->ActiveCell() && w->boxDomains()->ActiveCell()->hasFocus());
            XKeys::type(name);
            XKeys::key(QStringLiteral("Return"));
        }
        QTRY_COMPARE(m_commands->whoisRuns().size(), 3);
        QTRY_COMPARE(noticesIn(w).size(), 2);
        w->tmrWhoIsTimeout_Action(); // the last one hangs
        QTRY_COMPARE(noticesIn(w).size(), 3);
        QStringList heads;
        for (const QWidget* notice : noticesIn(w))
            heads << headOf(notice);
        const QStringList made = domainNames(w);
        QCOMPARE(made.size(), 3);
        const QString dash = QStringLiteral(" \u2014 ");
        QCOMPARE(heads,
                 (QStringList{QStringLiteral("WhoIs Timeout") + dash + made.at(2),
                              QStringLiteral("WhoIs Lookup Failed") + dash + made.at(1),
                              QStringLiteral("WhoIs Lookup Failed") + dash + made.at(0)}));
        QString why;
        QVERIFY2(noticesCoverNothing(w, content, &why), qPrintable(why));
        QVERIFY(boxesShown().isEmpty());
        QCOMPARE(QApplication::activeWindow(), w);
    }

    void testHalfAnswerTakesNoReturn()
    {
        // Ctrl+G while typing in Notes; the answer has no date. Its notice has no default button
        // to invite Return: Return and the next letter go into Notes, and nothing is renamed.
        m_commands->setWhoisAnswer(QStringLiteral("bravo.example"),
                                   "Domain Name: BRAVO.EXAMPLE\nRegistrar: Example Registrar, Inc.\n");
        winMain* w = open();
        QVERIFY(w);
        addDomain(w, QStringLiteral("bravo.example"), QStringLiteral("Old Registrar"), QStringLiteral("2030-01-01"));
        w->boxDomains()->setListIndex(0);
        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());
        XKeys::type(QStringLiteral("n"));

        XKeys::key(QStringLiteral("ctrl+g"));
        QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
        QTRY_VERIFY2(noticesIn(w).size() == 1, qPrintable(titlesShown().join(QLatin1Char('|'))));
        QCOMPARE(headOf(noticesIn(w).first()), QStringLiteral("WhoIs Answer Incomplete \u2014 bravo.example"));
        XKeys::key(QStringLiteral("Return"));
        XKeys::type(QStringLiteral("b"));
        QCOMPARE(w->fldNotes()->toPlainText(), QStringLiteral("n\nb"));
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("bravo.example")});
        QVERIFY(!w->boxDomains()->isEditing());
        QCOMPARE(noticesIn(w).size(), 1); // still there to be read
        QVERIFY(boxesShown().isEmpty());
    }

    void testKeyboardIsBackInTheWindowAsABoxCloses_data()
    {
        windowManagers();
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    void testKeyboardIsBackInTheWindowAsABoxCloses()
    {
        // Delete in the list asks whether to remove the domain; Escape calls it off. The keyboard
        // is back in the window, at the X server and for Qt, as it is after any box: with no
        // window manager the server would leave it on the screen's root, where typed letters still
        // reach the window under the pointer but its shortcuts (Ctrl+Q) do nothing.
        QFETCH(QString, manager);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(manager));
        ListBox* list = w->boxDomains();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        XKeys::focusWindow(w);
        const qsizetype domains = w->library().myDomains.size();
        const QString question = QStringLiteral("Are you sure you want to delete one.example?");
        // The keys from calls of their own: the question runs its loop inside the key's.
        const auto press = [this](const char* key) {
            QTimer::singleShot(0, this, [key] { XKeys::key(QString::fromLatin1(key)); });
        };
        Steps script({
            {QStringLiteral("the list with the keyboard"),
             [&] {
                 if (XWindows::withInputFocus() != w || !list->hasFocus())
                     return false;
                 press("Delete");
                 return true;
             }},
            {QStringLiteral("the question with the keyboard"),
             [&] {
                 const QList<QMessageBox*> up = boxesShown(question);
                 if (up.size() != 1 || QApplication::activeWindow() != up.first())
                     return false;
                 press("Escape");
                 return true;
             }},
            {QStringLiteral("the question closed"), [&] { return boxesShown(question).isEmpty(); }},
            {QStringLiteral("the keyboard in the window, for the X server and for Qt"),
             [&] { return XWindows::keysGoTo(list); }},
        });
        QVERIFY_STEPS_DONE(script);
        QCOMPARE(w->library().myDomains.size(), domains);
    }

    void testNoticeIsClosedByTheKeyboard_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("close");
        for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
            const QString m = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::addRow("%s, F6 then Escape", qPrintable(m)) << manager << "F6" << "Escape";
            QTest::addRow("%s, F6 then Space", qPrintable(m)) << manager << "F6" << "space";
        }
    }

    void testNoticeIsClosedByTheKeyboard()
    {
        // A keyboard user reaches the newest notice by F6 or Tab and closes it by Escape or Space;
        // the keyboard stays in the strip, on the notice left, and the same key closes that one
        // too; then the keyboard goes back where it was, and the next key goes there.
        QFETCH(QString, manager);
        QFETCH(QString, reach);
        QFETCH(QString, close);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(manager));
        QLineEdit* field = w->fldPassword();
        clickInto(field);
        QTRY_VERIFY(field->hasFocus());
        XKeys::focusWindow(w); // the window manager's answer to the click has come
        field->setText(QStringLiteral("ab"));
        UserMessages::show(w, QStringLiteral("The Domain Library Could Not Be Saved"), QStringLiteral("Text"));
        UserMessages::show(w, QStringLiteral("WhoIs Lookup Failed"), QStringLiteral("Text"));
        QTRY_COMPARE(noticesIn(w).size(), 2);
        QVERIFY(field->hasFocus());

        QWidget* newest = noticesIn(w).first();
        QWidget* from = field;
        XKeys::focusWindow(w); // the window manager has seen the window grow
        if (reach == QLatin1String("F6")) {
            XKeys::key(QStringLiteral("F6"));
        } else {
            // Tab goes round the window's fields and comes to the notices.
            for (int i = 0; i < 60 && !newest->isAncestorOf(QApplication::focusWidget()); ++i) {
                from = QApplication::focusWidget();
                XKeys::key(QStringLiteral("Tab"));
            }
        }
        QTRY_COMPARE(QApplication::focusWidget(), closeOf(newest));
        XKeys::key(close);
        QTRY_COMPARE(noticesIn(w).size(), 1);
        QCOMPARE(headOf(noticesIn(w).first()), QStringLiteral("The Domain Library Could Not Be Saved"));
        QTRY_COMPARE(QApplication::focusWidget(), closeOf(noticesIn(w).first()));
        XKeys::key(close);
        QTRY_VERIFY(noticesIn(w).isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), from);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        if (from == field) {
            XKeys::type(QStringLiteral("c"));
            QCOMPARE(field->text(), QStringLiteral("abc"));
        }
    }

    void testNoticeLeftOpenGoesToTheLog()
    {
        // The program ends with a notice nobody closed: the log keeps it.
        winMain* w = open();
        QVERIFY(w);
        UserMessages::show(w, QStringLiteral("Changes Kept"), QStringLiteral("They are in the file x.unsaved."));
        QTRY_COMPARE(noticesIn(w).size(), 1);
        QTest::ignoreMessage(QtWarningMsg, "Changes Kept: They are in the file x.unsaved.");
        delete w;
    }

    void testFailedSaveLeavesANameBeingTypedOpen()
    {
        // The autosave, once the typing pauses, fails while a domain is renamed in place: its notice
        // is listed and ends nothing, so the name stays open and the whole name is stored.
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
        QTRY_COMPARE(noticesIn(w).size(), 1);
        QCOMPARE(headOf(noticesIn(w).first()), CloseRequest::windowFileFailedTitle());
        QVERIFY(boxesShown().isEmpty());
        QVERIFY(list->isEditing());

        XKeys::type(QStringLiteral("owlytyped.example"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(!list->isEditing());
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("slowlytyped.example")});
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
        QTRY_COMPARE(noticesIn(w).size(), 1);
        QCOMPARE(headOf(noticesIn(w).first()), UnsavedChangesKeeper::noticeTitle());
        QVERIFY(boxesShown().isEmpty());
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
        QVERIFY_STEPS_DONE(steps);
        QVERIFY(closedByReturn);
        QVERIFY(prefs->isVisible()); // refused: still open for the fix
    }

private:
    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainMessages, QApplication>(argc, argv);
}

#include "TestwinMainMessages.moc"
