#include "TestwinMainRunFixture.h"

#include "platform/WindowClicks.h"
#include "prefs/winPrefs.h"
#include "services/winFeedback.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"
#include "whois/winWhoIs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <optional>

// The question the program asks by itself (another computer's save cannot be read) while the user
// works in a window of ours other than the main window, met through a real X server with no window
// manager and under two: the same keys answer it there as in the main window, a click on it answers
// it over a sheet, and after the answer that window is in front with the keyboard where it was.
namespace {

using OnScreen::boxesShown;

const QString Unreadable = QStringLiteral("The Domain Library Could Not Be Read");
const QString KeepWorking = QStringLiteral("Keep Working Read-Only");

// The rows' window managers: empty for none.
QString managerName(const QString& manager)
{
    return manager.isEmpty() ? QStringLiteral("no window manager") : manager;
}

} // namespace

class TestwinMainQuestionOverWindows : public QObject
{
    Q_OBJECT

    // Under the row's window manager, the window open with one domain selected, shown, and
    // listening to a watcher of the library; saved. Null when the window manager does not run or
    // the window gets no keyboard.
    winMain* openWatched(const QString& manager)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        winMain* w = m_start.open();
        m_windows << w;
        Globals::autoGetWhoIs = false;
        if (!XKeys::activate(w))
            return nullptr;
        addDomain(w, QStringLiteral("one.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
        return w->_fileSave_Action() ? w : nullptr;
    }
    // The keyboard and the mouse rest long enough for what waits for a pause.
    void pause() { m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); }
    // Another computer's save that cannot be read comes; the watcher has yet to look.
    void damageTheLibrary()
    {
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
    }
    static QStringList answersToTheQuestion()
    {
        QStringList answers;
        for (const UserMessages::Shown& shown : UserMessages::shown())
            if (shown.title == Unreadable)
                answers << shown.answer;
        return answers;
    }
    // The window of ours the row opens over the main window, with the keyboard.
    static QWidget* openWindow(winMain* w, const QString& window)
    {
        QWidget* opened = nullptr;
        if (window == QLatin1String("preferences")) {
            opened = winPrefs::instance();
            opened->show();
        } else if (window == QLatin1String("WhoIs")) {
            w->showWhoIsResults();
            const QList<winWhoIs*> popovers = w->findChildren<winWhoIs*>();
            opened = popovers.isEmpty() ? nullptr : popovers.last();
        } else if (window == QLatin1String("feedback")) {
            opened = winFeedback::instance();
            winFeedback::instance()->showWithin(w);
        } else {
            const QList<QWidget*> before = QApplication::topLevelWidgets();
            if (window == QLatin1String("bulk DNS"))
                w->openBulkChangeDNS();
            else
                w->openShortcutEditor(QStringLiteral("DNS"));
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!before.contains(top) && qobject_cast<QDialog*>(top) && top->isVisible())
                    opened = top;
        }
        return opened && XKeys::activate(opened) ? opened : nullptr;
    }

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }

    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        RealXFixture::recordMessages();
        delete m_opened.data();
        m_watcher.reset();
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_clock.reset();
        m_x.reset();
    }

    void testQuestionOverAWindowOfOursIsAnsweredThere_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed"); // into the window's field at once as the question opens
        // After a pause: a key by its X name, "button" for a click on the question's button, or
        // "box Return" for a click on its text, then Return.
        QTest::addColumn<QString>("answer");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Preferences, 15 into Scanner Timeout, a click on it and Return", m.constData())
                << manager << "preferences" << "15" << "box Return";
        }
        for (const QString& manager : {QString(), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Preferences, Escape", m.constData()) << manager << "preferences" << "" << "Escape";
            QTest::addRow("%s, Bulk Change DNS, Return", m.constData()) << manager << "bulk DNS" << "" << "Return";
            QTest::addRow("%s, the Feedback sheet, a click on the button", m.constData())
                << manager << "feedback" << "" << "button";
        }
        // The press that turns to the question is no longer the popover's as the question takes the
        // keyboard: it must go on to the question, not be lost.
        QTest::newRow("no window manager, WhoIs Results, Return") << "" << "WhoIs" << "" << "Return";
        QTest::newRow("icewm, the shortcut editor, Escape") << "icewm" << "shortcut editor" << "" << "Escape";
        QTest::newRow("icewm, Bulk Change DNS, Return") << "icewm" << "bulk DNS" << "" << "Return";
    }

    void testQuestionOverAWindowOfOursIsAnsweredThere()
    {
        // The user works in a window of ours over the main window (the Preferences, a sheet) as
        // the read's question comes. Keys typed at once go on into that window's field; a key that
        // answers a box, after a pause, answers the question, not the window (Escape would close
        // it, Return would press its default button); a click on the question's button answers it
        // over a sheet too. After the answer that window is still open and in front, with the
        // keyboard where the user left it.
        QFETCH(QString, manager);
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(manager));
        m_opened = openWindow(w, window);
        const QPointer<QWidget> opened = m_opened;
        QVERIFY2(opened, qPrintable(window));
        QLineEdit* timeout = window == QLatin1String("preferences") ? winPrefs::instance()->fldTimeOutWait() : nullptr;
        if (timeout) {
            XKeys::click(timeout, timeout->rect().center());
            QTRY_VERIFY(timeout->hasFocus());
            timeout->clear();
        }
        const QPointer<QWidget> focused = opened->focusWidget();
        damageTheLibrary();

        Steps steps({
            // On screen over the window, as the user sees it: Qt counts it shown as it asks the
            // server to map it, a busy window manager frames it a while later, and a click before
            // then lands on the window under it.
            {QStringLiteral("the question on screen over the window"),
             [&] {
                 QMessageBox* box = boxesShown(Unreadable).value(0);
                 return box && XWindows::isViewable(box) && XWindows::isAbove(box, opened);
             }},
            {QStringLiteral("typed on, paused, answered"),
             [&] {
                 XKeys::type(typed);
                 pause();
                 pause();
                 m_x->settle(); // where the window manager put the question, as Qt knows it
                 QMessageBox* box = boxesShown(Unreadable).value(0);
                 if (!box)
                     return true;
                 if (answer == QLatin1String("button")) {
                     for (QAbstractButton* button : box->buttons())
                         if (button->text() == KeepWorking)
                             XKeys::click(button, button->rect().center());
                 } else if (answer == QLatin1String("box Return")) {
                     XKeys::click(box, QPoint(box->width() / 2, 12));
                     XKeys::key(QStringLiteral("Return"));
                 } else {
                     XKeys::key(answer);
                 }
                 return true;
             }},
            {QStringLiteral("the question answered"), [] { return boxesShown(Unreadable).isEmpty(); }},
        });
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(answersToTheQuestion(), QStringList{KeepWorking});
        QVERIFY(opened && opened->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), opened.data());
        m_x->settle();
        // (With no window manager, the X server's keyboard after a box closed in one act, with
        // no turn before it, is another matter.)
        if (!manager.isEmpty() || answer == QLatin1String("box Return"))
            QCOMPARE(XWindows::withInputFocus(), opened.data());
        QVERIFY(XWindows::isAbove(opened, w));
        QCOMPARE(opened->focusWidget(), focused.data());
        if (timeout) {
            XKeys::type(QStringLiteral("0"));
            QTRY_COMPARE(timeout->text(), typed + QStringLiteral("0"));
        }
    }

    void testALoneModifierEndsNoPause_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("modifier"); // pressed and released alone, by its X name
        QTest::newRow("no window manager, Control") << QString() << "Control_L";
        QTest::newRow("no window manager, Alt") << QString() << "Alt_L";
        QTest::newRow("icewm, Shift") << "icewm" << "Shift_L";
        QTest::newRow("openbox, Control") << "openbox" << "Control_R";
    }

    void testALoneModifierEndsNoPause()
    {
        // With the question up the user types on in Notes, presses a modifier alone and lets it
        // go, and rests: Escape after that rest is after a pause, and answers the question.
        QFETCH(QString, manager);
        QFETCH(QString, modifier);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(manager));
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("base"));
        damageTheLibrary();

        Steps steps({
            {QStringLiteral("the question"), [] { return !boxesShown(Unreadable).isEmpty(); }},
            {QStringLiteral("typed on, a modifier alone, a rest, Escape"),
             [&] {
                 pause();
                 XKeys::type(QStringLiteral(" abc"));
                 XKeys::key(modifier);
                 XKeys::settle();
                 m_clock->advance(std::chrono::milliseconds(3500));
                 XKeys::key(QStringLiteral("Escape"));
                 return true;
             }},
            {QStringLiteral("the question answered"), [] { return boxesShown(Unreadable).isEmpty(); }},
        });
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(answersToTheQuestion(), QStringList{KeepWorking});
        QCOMPARE(notes->toPlainText(), QStringLiteral("base abc"));
    }

private:
    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LibraryWatcher> m_watcher;
    QPointer<QWidget> m_opened;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionOverWindows, QApplication>(argc, argv);
}

#include "TestwinMainQuestionOverWindows.moc"
