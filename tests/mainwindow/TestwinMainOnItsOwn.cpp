#include "TestwinMainRunFixture.h"

#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/ModeTimer.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "platform/NoticeArea.h"
#include "store/LibraryData.h"
#include "support/FakeClock.h"
#include "support/OtherXClient.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// What the program does on its own meets the user's keys, sent through a real X server.
// The autosave meets someone typing slowly, key by key, in a grid cell or a field that stores its
// text as it is typed: the file never holds the word half typed, and once the user pauses the whole
// word is saved without waiting for the next tick.
// The idle lock comes while the user types in another program beside the window (a terminal, a
// window of another X client), with and without a window manager: the keys stay with that program,
// and the login takes the keyboard only once the user comes back to the window.
class TestwinMainOnItsOwn : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        delete m_window.data();
        QTRY_VERIFY(!winLogin::current());
        m_clock.reset();
        m_x.reset();
    }

    void testSlowTypingIsSavedWhole_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("Logins cell") << QStringLiteral("logins");
        QTest::newRow("Notes") << QStringLiteral("notes");
        QTest::newRow("Registrar") << QStringLiteral("registrar");
    }

    void testSlowTypingIsSavedWhole()
    {
        QFETCH(QString, place);
        winMain* w = openOnASavedDomain();
        QVERIFY(w);

        // What the file holds of the place typed in; the current text in the window.
        std::function<QString(const qvryDomain&)> stored;
        std::function<QString()> shown;
        if (place == QLatin1String("logins")) {
            dclistbox* logins = w->boxLogins();
            w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(logins->parentWidget()));
            XKeys::click(w->btnAddLogin(), QPoint(3, 3));
            QTRY_VERIFY(logins->ActiveCell() && logins->ActiveCell()->hasFocus());
            stored = [](const qvryDomain& d) { return d.logins; };
            shown = [logins] { return logins->ActiveCell() ? logins->ActiveCell()->text() : QString(); };
        } else if (place == QLatin1String("notes")) {
            QTextEdit* notes = w->fldNotes();
            XKeys::click(notes, notes->rect().center());
            QTRY_VERIFY(notes->hasFocus());
            stored = [](const qvryDomain& d) { return d.notes; };
            shown = [notes] { return notes->toPlainText(); };
        } else {
            QLineEdit* registrar = w->fldRegistrar();
            XKeys::click(registrar, registrar->rect().center());
            QTRY_VERIFY(registrar->hasFocus());
            stored = [](const qvryDomain& d) { return d.registrar; };
            shown = [registrar] { return registrar->text(); };
        }
        const auto onDisk = [&stored]() -> QString {
            const std::optional<LibraryData> saved = libraryOnDisk();
            return saved && saved->domains.size() == 2 ? stored(saved->domains.at(1)) : QStringLiteral("<unreadable>");
        };
        const QString before = onDisk();

        // A key each 0.8 s for well over the autosave's 25 s, the timer's tick coming at 25 s and
        // again at 50 s of the typing, and the pause looked for between keys.
        const QString word = QStringLiteral("slowlytypedcellvaluethroughtheautosavetimeagainandagainandagainuntilnow");
        QVERIFY(word.size() * 800 > 2 * 25000);
        qint64 typingMs = 0;
        int ticks = 0;
        for (const QChar c : word) {
            m_clock->advance(800ms);
            typingMs += 800;
            XKeys::type(QString(c));
            if (typingMs >= (ticks + 1) * 25000) {
                ++ticks;
                w->tmrWrite_Action();
            }
            QTest::qWait(120);
            QVERIFY2(onDisk() == before, qPrintable(QStringLiteral("saved mid-word: %1").arg(onDisk())));
        }
        QCOMPARE(ticks, 2);
        QVERIFY(shown().endsWith(word));
        QVERIFY(w->changed);

        // The user pauses: the whole word is saved, with no tick in between, and what is being
        // typed stays open for the next key.
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTRY_VERIFY(!w->changed);
        QCOMPARE(onDisk(), stored(w->library().myDomains.at(1)));
        QVERIFY(onDisk().contains(word));
        QVERIFY(UserMessages::shown().isEmpty());
        XKeys::type(QStringLiteral("z"));
        QVERIFY(shown().endsWith(word + QLatin1Char('z')));
    }

    void testLongTypingIsSavedAtABreakBetweenWords_data()
    {
        QTest::addColumn<QString>("input"); // "words": typed into Notes; "clicks": into it, once a second
        QTest::newRow("words and spaces") << QStringLiteral("words");
        QTest::newRow("clicks") << QStringLiteral("clicks");
    }

    void testLongTypingIsSavedAtABreakBetweenWords()
    {
        // Input without a pause for much longer than the autosave waits: after one more period
        // held back, the save runs at a break between words, never mid-word, so that a crash
        // never takes more than about one period.
        QFETCH(QString, input);
        winMain* w = openOnASavedDomain();
        QVERIFY(w);
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        const auto onDisk = [] {
            const std::optional<LibraryData> saved = libraryOnDisk();
            return saved && saved->domains.size() == 2 ? saved->domains.at(1).notes : QStringLiteral("<unreadable>");
        };
        const QString period = QStringLiteral("one more period of typing");
        if (input == QLatin1String("clicks"))
            XKeys::type(QStringLiteral("abc"));

        // A step every half second (or a click every second), the autosave's tick every 25 s.
        const int stepMs = input == QLatin1String("clicks") ? 1000 : 500;
        const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                             "tempor incididunt ut labore et dolore magna aliqua ");
        qint64 typedMs = 0;
        int ticks = 0;
        int step = 0;
        QString savedAt;
        while (typedMs < 80000 && savedAt.isEmpty()) {
            m_clock->advance(std::chrono::milliseconds(stepMs));
            typedMs += stepMs;
            if (input == QLatin1String("clicks"))
                XKeys::click(notes, QPoint(4 + step % 20, 4));
            else
                XKeys::type(QString(words.at(step % words.size())));
            ++step;
            if (typedMs >= (ticks + 1) * 25000) {
                ++ticks;
                w->tmrWrite_Action();
            }
            // A space once the save was held back for a whole period: it runs now, at the look that a
            // held save makes every 100 ms.
            if (input == QLatin1String("words") && typedMs >= 50000 &&
                words.at((step - 1) % words.size()) == QLatin1Char(' '))
                (void)QTest::qWaitFor([&] { return !onDisk().isEmpty(); }, 5000);
            const QString saved = onDisk();
            if (!saved.isEmpty()) {
                savedAt = saved;
                QVERIFY2(typedMs >= 50000,
                         qPrintable(QStringLiteral("saved after %1 ms, within %2").arg(typedMs).arg(period)));
            }
        }
        QVERIFY2(!savedAt.isEmpty(), "nothing saved in 80 s of input without a pause");
        QVERIFY(typedMs < 60000);
        if (input == QLatin1String("clicks")) {
            QCOMPARE(savedAt, QStringLiteral("abc"));
        } else {
            // Whole words only: all that was typed up to a space.
            QVERIFY2(savedAt.endsWith(QLatin1Char(' ')) && words.startsWith(savedAt), qPrintable(savedAt));
        }
        QVERIFY(notes->hasFocus());
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testTypingOnIsSavedEveryPeriod()
    {
        // Words typed into Notes for three minutes without a pause, the autosave's tick every
        // period: once the first save has run at a break between words, each next one comes a
        // period after the one before, at the next break, so that a crash takes about one period.
        winMain* w = openOnASavedDomain();
        QVERIFY(w);
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        const qint64 period = w->tmrWrite()->period();
        QCOMPARE(period, qint64(25000));
        const auto onDisk = [] {
            const std::optional<LibraryData> saved = libraryOnDisk();
            return saved && saved->domains.size() == 2 ? saved->domains.at(1).notes : QStringLiteral("<unreadable>");
        };

        // A key every half second; the longest word takes 6 s, so a break comes within that of
        // any moment.
        const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                             "tempor incididunt ut labore et dolore magna aliqua ");
        constexpr qint64 WordMs = 6000;
        QString last = onDisk();
        QList<qint64> savedAtMs;
        qint64 dueMs = 2 * period; // the first: held back a whole period from the first tick
        qint64 typedMs = 0;
        int ticks = 0;
        for (int step = 0; typedMs < 180000; ++step) {
            m_clock->advance(500ms);
            typedMs += 500;
            const QChar key = words.at(step % words.size());
            XKeys::type(QString(key));
            if (typedMs >= (ticks + 1) * period) {
                ++ticks;
                w->tmrWrite_Action();
            }
            // A space once a save is due: the look that a held save makes every 100 ms runs it.
            if (key == QLatin1Char(' ') && typedMs >= dueMs)
                (void)QTest::qWaitFor([&] { return onDisk() != last; }, 5000);
            const QString saved = onDisk();
            if (saved != last) {
                QVERIFY2(saved.endsWith(QLatin1Char(' ')), qPrintable(QStringLiteral("saved mid-word: ") + saved));
                last = saved;
                savedAtMs << typedMs;
                dueMs = typedMs + period;
            }
        }
        QString times;
        for (qint64 ms : savedAtMs)
            times += QStringLiteral(" %1 s").arg(ms / 1000.0);
        QVERIFY2(!savedAtMs.isEmpty() && savedAtMs.first() >= 2 * period && savedAtMs.first() <= 2 * period + WordMs,
                 qPrintable(QStringLiteral("saved at") + times));
        for (qsizetype i = 1; i < savedAtMs.size(); ++i) {
            const qint64 gap = savedAtMs.at(i) - savedAtMs.at(i - 1);
            QVERIFY2(gap >= period && gap <= period + WordMs, qPrintable(QStringLiteral("saved at") + times));
        }
        // Every period after the first save, until the typing ends.
        QVERIFY2(savedAtMs.last() >= typedMs - period - WordMs, qPrintable(QStringLiteral("saved at") + times));
        QVERIFY(notes->hasFocus());
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testHeldSaveWaitsWhileTheAutosaveIsOff()
    {
        // A save held back by typing does not come at the pause when the autosave was switched
        // off meanwhile (the shortcut editor keeps a half-edited list out of the file).
        winMain* w = openOnASavedDomain();
        QVERIFY(w);
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("abc"));
        w->tmrWrite_Action();
        QVERIFY(w->changed);
        w->tmrWrite()->setMode(ModeTimer::Off);
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTest::qWait(400);
        QVERIFY(w->changed);
        w->tmrWrite()->setMode(ModeTimer::Multiple);
        w->tmrWrite_Action();
        QVERIFY(!w->changed);
        QCOMPARE(libraryOnDisk()->domains.at(1).notes, QStringLiteral("abc"));
    }

    void testIdleLoginLeavesAnotherProgramsKeys_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<bool>("otherHasKeys");
        QTest::newRow("no window manager") << QString() << true;
        QTest::newRow("icewm") << QStringLiteral("icewm") << true;
        QTest::newRow("openbox") << QStringLiteral("openbox") << true;
        QTest::newRow("our window has the keyboard") << QString() << false;
        QTest::newRow("our window has the keyboard, icewm") << QStringLiteral("icewm") << false;
    }

    void testIdleLoginLeavesAnotherProgramsKeys()
    {
        QFETCH(QString, manager);
        QFETCH(bool, otherHasKeys);
        if (!m_x->startWindowManager(manager))
            QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
        writeLockedLibrary();
        {
            // The start's login, given the password; gone before the idle lock's comes.
            LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
            m_window = m_start.open();
        }
        winMain* w = m_window;
        QVERIFY(!w->isLocked());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // The terminal beside the window, below it on the screen.
        const QRect frame = w->frameGeometry();
        OtherXClient terminal(QRect(frame.left(), frame.bottom() + 40, 400, 120));
        QVERIFY(terminal.isOpen());
        if (otherHasKeys) {
            terminal.takeFocus();
            QTRY_VERIFY(terminal.hasFocus());
            QTRY_VERIFY(!QGuiApplication::focusWindow());
            XKeys::type(QStringLiteral("make"));
            QTRY_COMPARE(terminal.typed(), QStringLiteral("make"));
        }

        // What the login met, and what came of the keys typed while it was up.
        bool activeAtOnce = true;
        bool terminalKept = false;
        QString inPassword = QStringLiteral("not asked");
        int attempts = -1;
        bool incorrectShown = true;
        bool activeOnReturn = false;
        bool passwordFocused = false;
        LoginDriver second({
            [&](winLogin* login) {
                QVERIFY(QTest::qWaitForWindowExposed(login));
                if (!otherHasKeys) {
                    QTRY_VERIFY(login->isActiveWindow());
                    return;
                }
                // The window manager has done all it does for the login's showing.
                m_x->settle();
                activeAtOnce = login->isActiveWindow();
                terminalKept = terminal.hasFocus();
                // Still typing there, the line ended with Return, as a held key's repeats come.
                XKeys::type(QStringLiteral(" all\n"));
                QTRY_COMPARE(terminal.typed(), QStringLiteral("make all\n"));
                inPassword = login->fldPassword()->text();
                attempts = int(login->attempts());
                incorrectShown = login->lblIncorrect()->isVisible();
                // The user comes back: a click on the window.
                XKeys::click(w->cnvLock(), w->cnvLock()->rect().center());
            },
            [&](winLogin* login) {
                QTRY_VERIFY(login->isActiveWindow());
                activeOnReturn = true;
                QTRY_VERIFY(login->fldPassword()->hasFocus());
                passwordFocused = true;
                // As the login shows, the window manager may still be moving the X server's
                // keyboard (from a window of ours or of the other program) while Qt counts it here.
                QTRY_VERIFY2_WITH_TIMEOUT(m_x->keysStayWith(login->fldPassword()), qPrintable(OnScreen::scene()), 20000);
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
            },
        });
        m_clock->advance(61s);
        w->run().idleTimer()->check(); // the idle lock; returns once unlocked
        QCOMPARE(second.loginsSeen, 1);
        QVERIFY(!w->isLocked());
        QVERIFY(activeOnReturn);
        QVERIFY(passwordFocused);
        if (otherHasKeys) {
            QVERIFY(!activeAtOnce);
            QVERIFY(terminalKept);
            QCOMPARE(inPassword, QString());
            QCOMPARE(attempts, 0);
            QVERIFY(!incorrectShown);
            QCOMPARE(terminal.typed(), QStringLiteral("make all\n"));
        } else {
            QCOMPARE(terminal.typed(), QString());
        }
    }

    void testKeyboardComesBackFromTheNoticesToThePlaceLeft_data()
    {
        QTest::addColumn<QString>("manager");   // empty: no window manager
        QTest::addColumn<QString>("place");     // the field typed in before F6
        QTest::addColumn<QString>("meanwhile"); // "read": another computer's save read; "deleted": one
                                                // without the domain; "window": another window in front
        QTest::addColumn<QString>("back");      // the key that takes the keyboard back
        QTest::newRow("Notes, their save read") << QString() << "notes" << "read" << "F6";
        QTest::newRow("Notes, their save read, icewm") << "icewm" << "notes" << "read" << "F6";
        QTest::newRow("Notes, their save read, openbox") << "openbox" << "notes" << "read" << "F6";
        QTest::newRow("Registrar, their save read, Escape") << QString() << "registrar" << "read" << "Escape";
        QTest::newRow("Notes, the domain deleted there") << QString() << "notes" << "deleted" << "F6";
        QTest::newRow("Notes, the domain deleted there, openbox") << "openbox" << "notes" << "deleted" << "F6";
        QTest::newRow("Registrar, another window in front") << QString() << "registrar" << "window" << "F6";
        QTest::newRow("Notes, another window in front, icewm") << "icewm" << "notes" << "window" << "F6";
    }

    void testKeyboardComesBackFromTheNoticesToThePlaceLeft()
    {
        // A notice in the strip; words typed into a field of the domain shown, then F6 to the
        // notice. Meanwhile another computer's save is read (the words go into the side file and
        // the pane is filled again), or another window is in front for a while. F6 (or Escape,
        // closing the notice) brings the keyboard back to the same field of the same domain, and
        // what is typed next lands there and is saved; with the domain deleted there, the keyboard
        // comes back to the domain list.
        QFETCH(QString, manager);
        QFETCH(QString, place);
        QFETCH(QString, meanwhile);
        QFETCH(QString, back);
        m_x.emplace(RealXFixture::Messages::Shown); // the notices in the strip, as the user meets them
        if (!m_x->startWindowManager(manager))
            QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatchedOnASavedDomain(watcher);
        QVERIFY(w);
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("The WhoIs lookup for this domain could not be completed."),
                           UserMessages::Kind::Warning,
                           QStringLiteral("fail.example"));
        QTRY_COMPARE(w->noticeArea()->notices().size(), 1);

        QWidget* field = place == QLatin1String("notes") ? static_cast<QWidget*>(w->fldNotes()) : w->fldRegistrar();
        const auto stored = [place](const qvryDomain& d) {
            return place == QLatin1String("notes") ? d.notes : d.registrar;
        };
        XKeys::click(field, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        XKeys::type(QStringLiteral(" before"));
        XKeys::key(QStringLiteral("F6"));
        QAbstractButton* close = w->noticeArea()->keyButtons().value(0);
        QTRY_COMPARE(QApplication::focusWidget(), close);

        if (meanwhile == QLatin1String("window")) {
            const QRect frame = w->frameGeometry();
            OtherXClient terminal(QRect(frame.left(), frame.bottom() + 40, 400, 120));
            QVERIFY(terminal.isOpen());
            terminal.takeFocus();
            QTRY_VERIFY(terminal.hasFocus());
            QTRY_VERIFY(!QGuiApplication::focusWindow());
            XKeys::focusWindow(w);
            QTRY_COMPARE(QApplication::focusWidget(), close);
        } else {
            std::optional<LibraryData> theirs = libraryOnDisk();
            QVERIFY(theirs && theirs->domains.size() == 2);
            if (meanwhile == QLatin1String("deleted"))
                theirs->domains.removeLast();
            else
                theirs->domains.last().ftpServer = QStringLiteral("ftp.their.example");
            readTheirSave(watcher, *theirs);
            QCOMPARE(w->library().myDomains.size(), theirs->domains.size());
            const std::optional<LibraryData> aside = libraryOnDisk(sideFileIn(Paths::prefsDir()));
            QVERIFY(aside && aside->domains.size() == 2);
            QVERIFY2(stored(aside->domains.at(1)).endsWith(QLatin1String(" before")),
                     qPrintable(stored(aside->domains.at(1))));
        }

        m_clock->advance(7s);
        XKeys::key(back);
        if (back == QLatin1String("Escape") && !w->noticeArea()->notices().isEmpty()) {
            // A notice is left (the read's own): the keyboard stays in the strip, on it, and the
            // next Escape closes that one too.
            QTRY_COMPARE(QApplication::focusWidget(), w->noticeArea()->keyButtons().value(0));
            XKeys::key(back);
        }
        QWidget* expected = meanwhile == QLatin1String("deleted") ? static_cast<QWidget*>(w->boxDomains()) : field;
        QTRY_VERIFY2(QApplication::focusWidget() == expected,
                     QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                                 : "nothing has the keyboard");
        if (meanwhile == QLatin1String("deleted"))
            return;
        XKeys::type(QStringLiteral(" afterword"));
        XKeys::key(QStringLiteral("ctrl+s"));
        QTRY_VERIFY(!w->changed);
        const std::optional<LibraryData> saved = libraryOnDisk();
        QVERIFY(saved && saved->domains.size() == 2);
        const QString kept = stored(saved->domains.at(1));
        QVERIFY2(kept.contains(QLatin1String(" afterword")), qPrintable(kept));
        if (meanwhile == QLatin1String("read"))
            QCOMPARE(saved->domains.at(1).ftpServer, QStringLiteral("ftp.their.example"));
        else
            QVERIFY2(kept.endsWith(QLatin1String(" before afterword")), qPrintable(kept));
    }

    void testTheCursorStaysAsTheirSaveIsRead_data()
    {
        QTest::addColumn<QString>("manager");  // empty: no window manager
        QTest::addColumn<bool>("notes");       // the field is Notes, else Registrar
        QTest::addColumn<QString>("mine");     // its text, saved here
        QTest::addColumn<QString>("keys");     // then pressed there: the cursor or a selection
        QTest::addColumn<QString>("theirs");   // its text in their save; empty: as mine, their change elsewhere
        QTest::addColumn<QString>("typed");    // after their save was read
        QTest::addColumn<QString>("expected"); // the field in the end
        // The keyboard in the notices (F6) as their save is read, and back in the field (F6) after.
        QTest::addColumn<bool>("inNotices");
        const QString none;
        QTest::newRow("Notes, their text") << none << true << "mine" << "Home" << "OTHER chg" << " afterword"
                                           << "OTHER chg afterword" << false;
        QTest::newRow("Notes, their text, icewm")
            << "icewm" << true << "mine" << "Home" << "OTHER chg" << " afterword" << "OTHER chg afterword" << false;
        QTest::newRow("Notes, the same text, a word selected")
            << none << true << "alpha beta" << "ctrl+shift+Left" << "" << "gamma" << "alpha gamma" << false;
        QTest::newRow("Notes, the same text, the cursor moved, openbox")
            << "openbox" << true << "alpha beta" << "ctrl+Left" << "" << "new " << "alpha new beta" << false;
        QTest::newRow("Registrar, the same text, the cursor at its start")
            << none << false << "Reg One" << "Home" << "" << "X" << "XReg One" << false;
        QTest::newRow("Registrar, the same text, a word selected backwards, icewm")
            << "icewm" << false << "Reg One" << "ctrl+shift+Left" << "" << "Two" << "Reg Two" << false;
        QTest::newRow("Notes, the same text, the cursor moved, from the notices")
            << none << true << "alpha beta" << "ctrl+Left" << "" << "new " << "alpha new beta" << true;
        QTest::newRow("Notes, their text, from the notices, openbox")
            << "openbox" << true << "mine" << "Home" << "OTHER chg" << " afterword" << "OTHER chg afterword" << true;
        QTest::newRow("Registrar, the same text, the cursor at its start, from the notices, icewm")
            << "icewm" << false << "Reg One" << "Home" << "" << "X" << "XReg One" << true;
    }

    void testTheCursorStaysAsTheirSaveIsRead()
    {
        // Text typed into a field of the domain shown and saved, then the cursor moved or a word
        // selected; another computer's save is read, the pane filled again, with the keyboard in
        // the field or visiting the notices. What is typed next in the field goes where the cursor
        // was when the field shows the same text, after the text otherwise.
        QFETCH(QString, manager);
        QFETCH(bool, notes);
        QFETCH(QString, mine);
        QFETCH(QString, keys);
        QFETCH(QString, theirs);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, inNotices);
        if (inNotices)
            m_x.emplace(RealXFixture::Messages::Shown); // the notices in the strip, as the user meets them
        if (!m_x->startWindowManager(manager))
            QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatchedOnASavedDomain(watcher);
        QVERIFY(w);
        QWidget* field = notes ? static_cast<QWidget*>(w->fldNotes()) : w->fldRegistrar();
        const auto text = [w, notes] { return notes ? w->fldNotes()->toPlainText() : w->fldRegistrar()->text(); };

        XKeys::click(field, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        XKeys::key(QStringLiteral("ctrl+a"));
        XKeys::type(mine);
        XKeys::key(QStringLiteral("ctrl+s"));
        QTRY_VERIFY(!w->changed);
        XKeys::key(keys);
        QAbstractButton* close = nullptr;
        if (inNotices) {
            m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
            UserMessages::show(w, QStringLiteral("WhoIs Lookup Failed"), QStringLiteral("Text"),
                               UserMessages::Kind::Warning, QStringLiteral("fail.example"));
            QTRY_COMPARE(w->noticeArea()->notices().size(), 1);
            XKeys::key(QStringLiteral("F6"));
            close = w->noticeArea()->keyButtons().value(0);
            QTRY_COMPARE(QApplication::focusWidget(), close);
        }

        std::optional<LibraryData> onDisk = libraryOnDisk();
        QVERIFY(onDisk && onDisk->domains.size() == 2);
        qvryDomain& domain = onDisk->domains.last();
        if (theirs.isEmpty())
            domain.ftpServer = QStringLiteral("ftp.their.example");
        else
            (notes ? domain.notes : domain.registrar) = theirs;
        readTheirSave(watcher, *onDisk);
        QTRY_COMPARE(w->fldServer()->text(), theirs.isEmpty() ? QStringLiteral("ftp.their.example") : domain.ftpServer);
        QCOMPARE(text(), theirs.isEmpty() ? mine : theirs);
        if (inNotices) {
            QTRY_COMPARE(QApplication::focusWidget(), close);
            XKeys::key(QStringLiteral("F6"));
        }
        QTRY_VERIFY(field->hasFocus());

        XKeys::type(typed);
        QCOMPARE(text(), expected);
    }

private:
    // The window open and active, one domain saved and selected; null when it did not come so far.
    winMain* openOnASavedDomain()
    {
        winMain* w = m_window = m_start.open();
        addDomain(w, QStringLiteral("shop.example"));
        w->domainList()->refilter();
        w->tmrWrite_Action();
        w->activateWindow();
        if (w->changed || !QTest::qWaitForWindowActive(w))
            return nullptr;
        w->boxDomains()->setListIndex(0);
        return w;
    }

    // The window open on a saved domain with the keyboard, reading the library file again when
    // watcher finds it changed; null when it did not come so far.
    winMain* openWatchedOnASavedDomain(LibraryWatcher& watcher)
    {
        winMain* w = openOnASavedDomain();
        if (!w || !XKeys::activate(w))
            return nullptr;
        w->run().watch(&watcher);
        return w;
    }

    // Another computer's save, theirs, put in place of the library file and read by watcher after
    // a pause in the typing.
    void readTheirSave(LibraryWatcher& watcher, const LibraryData& theirs)
    {
        replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())),
                           Globals::prefModDate.addSecs(1));
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        watcher.check();
    }

    // A library with the access lock on (password "Secret") and the lock after a minute of rest.
    void writeLockedLibrary()
    {
        winMain* w = m_start.open();
        addDomain(w, QStringLiteral("locked.example"));
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
        Globals::requireReLogin = true;
        Globals::reLoginInterval = QStringLiteral("1 Minute");
        w->tmrWrite_Action();
        QVERIFY(QFileInfo::exists(Paths::libraryFile()));
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOnItsOwn, QApplication>(argc, argv);
}

#include "TestwinMainOnItsOwn.moc"
