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
// read) while the user types, and the questions the program asks by itself, met through a real X
// server, with no window manager and under two: the keys come as the keyboard's do, through the
// window that has the focus, so they take the path where a window could take them from their field.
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
    // A step: a click on the button with this caption of the box with this title, once one is up.
    static Steps::Step clickOn(const QString& title, const QString& caption)
    {
        return [title, caption] {
            const QList<QMessageBox*> up = boxesShown(title);
            if (up.isEmpty())
                return true;
            for (QAbstractButton* button : up.first()->buttons())
                if (button->text() == caption)
                    XKeys::click(button, button->rect().center());
            return true;
        };
    }
    // Under the row's window manager, the window open with one domain, shown, and listening to a
    // watcher of the library.
    winMain* openWatched(const QString& manager, LibraryWatcher& watcher)
    {
        winMain* w = openOnADomain(manager);
        if (w)
            w->run().watch(&watcher);
        return w;
    }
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

    void testQuestionOnItsOwnTakesKeysOnceTurnedTo_data()
    {
        QTest::addColumn<QString>("manager");
        // Empty: a click on the button. Else keys after a pause, one by one; "pause" pauses again,
        // "registrar" clicks into that one-line field, "box" on the question's text.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("typedAfter"); // what went on into Notes after "next "
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString m = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::addRow("%s, Return after a pause in a one-line field", qPrintable(m))
                << manager << "registrar pause Return" << "&Delete My Old Data" << "";
            // In Notes Return is a new line, whenever it comes: Escape answers.
            QTest::addRow("%s, Return after a pause in Notes, then Escape", qPrintable(m))
                << manager << "Return pause Escape" << "&Keep My Old Data" << "\n";
            QTest::addRow("%s, a click", qPrintable(m)) << manager << QString() << "&Keep My Old Data" << "";
            // Typing in bursts: a word after a pause is more typing, not an answer, its space too.
            QTest::addRow("%s, a word after a pause, then Return", qPrintable(m))
                << manager << "w o r d space pause registrar pause Return" << "&Delete My Old Data" << "word ";
        }
        QTest::newRow("Escape after a pause") << QString() << "Escape" << "&Keep My Old Data" << "";
        QTest::newRow("a click on it, then Tab and Space") << QString() << "box Tab space" << "&Keep My Old Data" << "";
        QTest::newRow("mnemonic after a pause") << QString() << "alt+k" << "&Keep My Old Data" << "";
    }

    void testQuestionOnItsOwnTakesKeysOnceTurnedTo()
    {
        // A question the program asks by itself while the user types in Notes opens only once the
        // typing has paused. The next word, typed at once as it opens, goes on into Notes, its
        // space too: the box takes keys only once the user has turned to it, with a click on it or
        // a key that answers a box (Return where it is no new line, Escape, Alt and a letter)
        // pressed a while after it showed and after a pause. Then it answers that key, the first
        // time, and the keys after it as any box does.
        QFETCH(QString, manager);
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        QFETCH(QString, typedAfter);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(manager));
        QTextEdit* notes = w->fldNotes();
        clickInto(notes);
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("abc"));

        const QString title = QStringLiteral("Delete your old data?");
        bool openTooSoon = false;
        bool answeredByTheWordAfter = false;
        Steps steps({
            [&] {
                XKeys::type(QStringLiteral("d"));
                XKeys::key(QStringLiteral("Return"));
                lookAWhile();
                openTooSoon = !boxesShown().isEmpty();
                pause();
                return true;
            },
            [&] { return !boxesShown(title).isEmpty(); },
            [&] {
                XKeys::type(QStringLiteral("next "));
                answeredByTheWordAfter = boxesShown(title).isEmpty();
                return true;
            },
            [&] {
                const QList<QMessageBox*> up = boxesShown(title);
                if (up.isEmpty())
                    return true;
                if (keys.isEmpty()) {
                    for (QAbstractButton* button : up.first()->buttons())
                        if (button->text() == answer)
                            XKeys::click(button, button->rect().center());
                    return true;
                }
                pause();
                for (const QString& key : keys.split(QLatin1Char(' '))) {
                    if (key == QLatin1String("pause"))
                        pause();
                    else if (key == QLatin1String("registrar"))
                        clickInto(w->fldRegistrar());
                    else if (key == QLatin1String("box"))
                        XKeys::click(up.first(), QPoint(up.first()->width() / 2, 12));
                    else
                        XKeys::key(key);
                }
                return true;
            },
        });
        const QString given = UserMessages::ask(w,
                                                title,
                                                QStringLiteral("Your domains were converted."),
                                                {QStringLiteral("&Delete My Old Data"), QStringLiteral("&Keep My Old Data")},
                                                0,
                                                1);
        QVERIFY2(steps.done(), qPrintable(steps.where()));
        QVERIFY(!openTooSoon);
        QVERIFY(!answeredByTheWordAfter);
        QCOMPARE(given, answer);
        QCOMPARE(notes->toPlainText(), QStringLiteral("abcd\nnext ") + typedAfter);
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

    void testKeysTypedAsTheLibraryIsLookedAtAgainStayInNotes_data()
    {
        windowManagers();
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    void testKeysTypedAsTheLibraryIsLookedAtAgainStayInNotes()
    {
        // Another program puts bytes that cannot be read in the library's place while the user
        // types in Notes, a word every 0.4 s, on through the looks the read takes at the file and
        // after them. Every word goes into Notes; the question the read asks opens only once the
        // typing has paused, and no key typed before it answers it, nor the next word, typed at
        // once as it opens: the user's click on it does.
        QFETCH(QString, manager);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY2(w, qPrintable(manager));
        QTextEdit* notes = w->fldNotes();
        clickInto(notes);
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("base "));
        QVERIFY(w->_fileSave_Action());
        XKeys::type(QStringLiteral("one two three "));
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
        const QStringList words{"w0 ", "w1 ", "w2 ", "w3 ", "w4 ", "w5 "};
        qsizetype typed = 0;
        QTimer typing;
        typing.setInterval(400);
        QObject::connect(&typing, &QTimer::timeout, &typing, [&] {
            // Sent as the keyboard sends them, whether or not the program takes them in now.
            XKeys::typeAhead([&] { XKeys::type(words.at(typed)); });
            if (++typed == words.size())
                typing.stop();
        });
        QString notesBeforeThePause;
        bool boxAmidTheTyping = true;
        Steps steps({
            [&] { return typed == words.size() && UserMessages::questionsWaiting() == 1; },
            [&] {
                XKeys::settle();
                notesBeforeThePause = notes->toPlainText();
                boxAmidTheTyping = !boxesShown().isEmpty();
                pause();
                return true;
            },
            [&] { return !boxesShown(unreadable).isEmpty(); },
            [&] {
                // The next word comes at once, as the box opens: it is no answer.
                XKeys::type(QStringLiteral("w6 "));
                return true;
            },
            clickOn(unreadable, QStringLiteral("Keep Working Read-Only")),
        });
        typing.start();
        watcher.check();
        QVERIFY_STEPS_DONE(steps);

        QVERIFY(!boxAmidTheTyping);
        const QString all = QStringLiteral("base one two three w0 w1 w2 w3 w4 w5 ");
        QCOMPARE(notesBeforeThePause, all);
        QTRY_VERIFY(boxesShown().isEmpty());
        QCOMPARE(notes->toPlainText(), all + QStringLiteral("w6 "));
        QCOMPARE(answersTo(unreadable), QStringList{QStringLiteral("Keep Working Read-Only")});
    }

    void testConfirmAfterAClickOnTheQuestionTakesItsKeys_data()
    {
        windowManagers();
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    void testConfirmAfterAClickOnTheQuestionTakesItsKeys()
    {
        // The read asks what to do with a library it cannot read, and the user clicks "Start a
        // New Library…": the question that confirms it answers that click, and has the keyboard
        // as it shows. Escape at once calls it off, and the library stays as it is.
        QFETCH(QString, manager);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY2(w, qPrintable(manager));
        QVERIFY(w->_fileSave_Action());
        const qsizetype domains = w->library().myDomains.size();
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
        const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
        const QString confirm = QStringLiteral("Start a new, empty library?");
        Steps steps({
            {QStringLiteral("the question"), [&] { return !boxesShown(unreadable).isEmpty(); }},
            clickOn(unreadable, QStringLiteral("Start a New Library\u2026")),
            {QStringLiteral("the confirmation with the keyboard"),
             [&] {
                 const QList<QMessageBox*> up = boxesShown(confirm);
                 if (up.isEmpty() || QApplication::activeWindow() != up.first())
                     return false;
                 XKeys::key(QStringLiteral("Escape"));
                 return true;
             }},
            {QStringLiteral("both closed"), [] { return boxesShown().isEmpty(); }},
        });
        watcher.check();
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(answersTo(confirm), QStringList{QStringLiteral("Cancel")});
        QCOMPARE(w->library().myDomains.size(), domains);
        QCOMPARE(QApplication::activeWindow(), w);
    }

    void testKeysThatAnswerNoQuestionGoOnIntoTheField_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("field"); // where the user types as the question opens
        // After a pause, one by one: a key by its X name, "'text" typed, "pause", or a click
        // into "server".
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("notes");    // Notes after them
        QTest::addColumn<QString>("other");    // the field named, or the one with the keyboard
        QTest::addColumn<QString>("otherText"); // its text after them
        QTest::addColumn<bool>("answers");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString m = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            const auto row = [&m](const char* name) -> QTestData& { return QTest::addRow("%s, %s", qPrintable(m), name); };
            row("a capital's word in Notes") << manager << "notes" << QStringList{"'Hello "} << "base w1 Hello "
                                             << QString() << QString() << false;
            row("a capital's word in Registrar") << manager << "registrar" << QStringList{"'Hello "} << "base "
                                                 << "registrar" << "w1 Hello " << false;
            row("editing keys and arrows in Notes")
                << manager << "notes"
                << QStringList{"BackSpace", "pause", "Left", "pause", "Delete", "pause", "Home", "pause", "'x"}
                << "xbase w" << QString() << QString() << false;
            row("Control+Z in Notes") << manager << "notes" << QStringList{"ctrl+z", "pause", "'ok "} << "ok " << QString()
                                      << QString() << false;
            row("Tab, then a word") << manager << "registrar" << QStringList{"Tab", "pause", "'Word "} << "base "
                                    << "focus" << "Word " << false;
            row("Return in Notes") << manager << "notes" << QStringList{"Return", "'x"} << "base w1 \nx" << QString()
                                   << QString() << false;
            row("Return in Registrar") << manager << "registrar" << QStringList{"Return"} << "base " << "registrar"
                                       << "w1 " << true;
            row("Escape in Notes") << manager << "notes" << QStringList{"Escape"} << "base w1 " << QString()
                                   << QString() << true;
            row("a click into Server beside it") << manager << "notes" << QStringList{"'a1 ", "server", "'mA "}
                                                 << "base w1 a1 " << "server" << "mA " << false;
        }
    }

    void testKeysThatAnswerNoQuestionGoOnIntoTheField()
    {
        // The library cannot be read again as the user types, and the read asks what to do. The
        // user, after a pause, goes on with their work: every key that answers no box (a word
        // with a capital, an editing key, an arrow, Undo, Tab, Return where it is a new line)
        // goes on into the field it was typed in, and a click beside the box is a click in the
        // window. Only Return where it is no new line, and Escape, answer it.
        QFETCH(QString, manager);
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, notes);
        QFETCH(QString, other);
        QFETCH(QString, otherText);
        QFETCH(bool, answers);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY2(w, qPrintable(manager));
        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());
        XKeys::type(QStringLiteral("base "));
        QVERIFY(w->_fileSave_Action());
        QWidget* typedIn = field == QLatin1String("notes") ? static_cast<QWidget*>(w->fldNotes()) : w->fldRegistrar();
        clickInto(typedIn);
        QTRY_VERIFY(typedIn->hasFocus());
        XKeys::type(QStringLiteral("w1 "));
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
        bool answeredByThem = false;
        bool boxFocusMoved = false;
        QString notesThen;
        QString otherThen;
        Steps steps({
            [&] { return !boxesShown(unreadable).isEmpty(); },
            [&] {
                pause();
                for (const QString& key : std::as_const(keys)) {
                    if (key == QLatin1String("pause"))
                        pause();
                    else if (key == QLatin1String("server"))
                        clickInto(w->fldServer());
                    else if (key.startsWith(QLatin1Char('\'')))
                        XKeys::type(key.mid(1));
                    else
                        XKeys::key(key);
                }
                XKeys::settle();
                notesThen = w->fldNotes()->toPlainText();
                QWidget* there = other == QLatin1String("registrar") ? w->fldRegistrar()
                                 : other == QLatin1String("server")  ? w->fldServer()
                                                                     : QApplication::focusWidget();
                if (auto* line = qobject_cast<QLineEdit*>(there))
                    otherThen = line->text();
                const QList<QMessageBox*> up = boxesShown(unreadable);
                answeredByThem = up.isEmpty();
                if (!up.isEmpty()) {
                    const auto* focused = qobject_cast<QAbstractButton*>(up.first()->focusWidget());
                    boxFocusMoved = focused && focused->text() != QLatin1String("Keep Working Read-Only");
                }
                return true;
            },
            [&] {
                // The question answered, and whatever a wrong answer asked next called off: a
                // question that waits to be asked opens in a pause.
                const QList<QMessageBox*> up = boxesShown();
                if (up.isEmpty()) {
                    if (UserMessages::questionsWaiting() == 0)
                        return true;
                    pause();
                    return false;
                }
                QMessageBox* box = up.first();
                QAbstractButton* button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
                if (button)
                    XKeys::click(button, button->rect().center());
                return false;
            },
        });
        watcher.check();
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(boxesShown().isEmpty());

        QCOMPARE(answeredByThem, answers);
        QVERIFY(!boxFocusMoved);
        QCOMPARE(notesThen, notes);
        if (!other.isEmpty())
            QCOMPARE(otherThen, otherText);
        QCOMPARE(answersTo(unreadable), QStringList{QStringLiteral("Keep Working Read-Only")});
    }

    void testKeyboardStaysWhereMovedWhileTheReadAsks_data()
    {
        QTest::addColumn<QString>("manager");
        // FTP Login typed in, then Tab and a word in Password while the question is up; else Notes
        // with its cursor moved to the start, and a word typed there.
        QTest::addColumn<bool>("ftp");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString m = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::addRow("%s, Notes from its start", qPrintable(m)) << manager << false;
            QTest::addRow("%s, FTP Login, Tab to Password", qPrintable(m)) << manager << true;
        }
    }

    void testKeyboardStaysWhereMovedWhileTheReadAsks()
    {
        // The library is replaced by bytes that cannot be read, and the read's question comes while
        // the keyboard is in a field. The user goes on while it is up: the keys go where they are
        // typed, and once the question is answered, the next key goes where the user left the
        // keyboard and the cursor, not where they were as the question came.
        QFETCH(QString, manager);
        QFETCH(bool, ftp);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY(w);
        QTextEdit* notes = w->fldNotes();
        QWidget* first = ftp ? static_cast<QWidget*>(w->fldUsername()) : notes;
        clickInto(first);
        QTRY_VERIFY(first->hasFocus());
        XKeys::type(ftp ? QStringLiteral("log") : QStringLiteral("base"));
        QVERIFY(w->_fileSave_Action());
        if (!ftp)
            XKeys::key(QStringLiteral("ctrl+Home"));
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
        Steps steps({
            [&] { return !boxesShown(unreadable).isEmpty(); },
            [&] {
                // At once, as the box opens: the keys are the window's.
                if (ftp) {
                    XKeys::key(QStringLiteral("Tab"));
                    XKeys::type(QStringLiteral("pw"));
                } else {
                    XKeys::type(QStringLiteral("xy "));
                }
                return true;
            },
            clickOn(unreadable, QStringLiteral("Keep Working Read-Only")),
        });
        watcher.check();
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(boxesShown().isEmpty());
        QTRY_COMPARE(QApplication::activeWindow(), w);

        XKeys::type(ftp ? QStringLiteral("Z") : QStringLiteral("z"));
        if (ftp) {
            QTRY_COMPARE(w->fldPassword()->text(), QStringLiteral("pwZ"));
            QCOMPARE(w->fldUsername()->text(), QStringLiteral("log"));
        } else {
            QTRY_COMPARE(notes->toPlainText(), QStringLiteral("xy zbase"));
        }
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
