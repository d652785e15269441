#include "QuestionStripFixture.h"
#include "platform/NoticeArea.h"
#include "prefs/winPrefs.h"
#include "services/winFeedback.h"
#include "whois/winWhoIs.h"

#include <QDialog>

// The question the program asks by itself (another computer's save cannot be read) while the user
// works in a window of ours other than the main window, met through a real X server with no window
// manager and under two: it waits in the main window's notices, no key typed in that window (Return
// and Escape after a pause too) answers it, that window stays in front with the keyboard where it
// was, and a click on the question's button answers it once the user comes to the main window.
class TestwinMainQuestionWhileInOtherWindows : public QuestionStripFixture
{
    Q_OBJECT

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

    void init() { setUp(); }

    void cleanup()
    {
        delete m_opened.data();
        tearDown();
    }

    void testQuestionOverAWindowOfOursIsAnsweredThere_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed"); // into the window's field at once as the question comes
        QTest::addColumn<QString>("key");   // then after a pause: by its X name
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Preferences, 15 into Scanner Timeout, Return", m.constData()) << manager << "preferences"
                                                                                             << "15"
                                                                                             << "Return";
        }
        for (const QString& manager : {QString(), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Preferences, Escape", m.constData()) << manager << "preferences" << "" << "Escape";
            QTest::addRow("%s, Bulk Change DNS, Return", m.constData()) << manager << "bulk DNS" << "" << "Return";
            QTest::addRow("%s, the Feedback sheet, Escape", m.constData()) << manager << "feedback"
                                                                           << ""
                                                                           << "Escape";
        }
        QTest::newRow("no window manager, WhoIs Results, Return") << "" << "WhoIs" << "" << "Return";
        QTest::newRow("icewm, the shortcut editor, Escape") << "icewm" << "shortcut editor" << "" << "Escape";
        QTest::newRow("icewm, Bulk Change DNS, Return") << "icewm" << "bulk DNS" << "" << "Return";
    }

    void testQuestionOverAWindowOfOursIsAnsweredThere()
    {
        // The user works in a window of ours over the main window (the Preferences, a sheet, a
        // popover) as the read's question comes: it is listed in the main window's notices, no
        // window and no box. Keys typed at once go on into that window's field, and that window
        // stays in front with the keyboard; Return or Escape after a pause is that window's, never
        // the question's. The user then comes to the main window (closing a window that blocks
        // it) and answers with a click on the question's button.
        QFETCH(QString, manager);
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QString, key);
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

        QString typedThen;
        bool inFrontThen = false;
        QStringList answeredByTheKey{QStringLiteral("not looked")};
        bool keyHandled = false;
        Steps steps({
            {QStringLiteral("the question in the main window's notices"),
             [&] {
                 return !questionsShown(Unreadable).isEmpty();
             }},
            {QStringLiteral("typed on, in front with the keyboard"),
             [&] {
                 XKeys::type(typed);
                 m_x->settle();
                 if (timeout)
                     typedThen = timeout->text();
                 inFrontThen = opened && QApplication::activeWindow() == opened && opened->focusWidget() == focused &&
                               boxesShown().isEmpty();
                 pause();
                 pause();
                 // From a call of its own: a box the key opens in that window runs its loop inside
                 // the key's.
                 QTimer::singleShot(0, w, [key, &keyHandled] {
                     XKeys::key(key);
                     keyHandled = true;
                 });
                 return true;
             }},
            {QStringLiteral("the key handled, or a box it opened up"),
             [&] {
                 if (!keyHandled && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                     return false;
                 answeredByTheKey = answersToTheQuestion();
                 return true;
             }},
            {QStringLiteral("the main window free to click"),
             [&] {
                 // A window that blocks the main window, or a refusal of its close, is closed.
                 if (QWidget* modal = QApplication::activeModalWidget()) {
                     if (auto* dialog = qobject_cast<QDialog*>(modal))
                         dialog->reject();
                     return false;
                 }
                 return true;
             }},
            {QStringLiteral("the question on screen, clicked"),
             [&] {
                 const QWidget* question = questionsShown(Unreadable).value(0);
                 QAbstractButton* button = question ? answerOf(question, KeepWorking) : nullptr;
                 if (!button || !XWindows::showsWhole(button))
                     return false;
                 XKeys::click(button, button->rect().center());
                 return true;
             }},
            {QStringLiteral("the question answered"),
             [] {
                 return questionsShown(Unreadable).isEmpty();
             }},
        });
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QVERIFY2(answeredByTheKey.isEmpty(), qPrintable(answeredByTheKey.join(QLatin1Char('|'))));
        QVERIFY(inFrontThen);
        if (timeout)
            QCOMPARE(typedThen, typed);
        QCOMPARE(answersToTheQuestion(), QStringList{KeepWorking});
        QVERIFY(boxesShown(Unreadable).isEmpty());
    }

    void testALoneModifierAndARestLeaveTheQuestionWaiting_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("modifier"); // pressed and released alone, by its X name
        QTest::newRow("no window manager, Control") << QString() << "Control_L";
        QTest::newRow("no window manager, Alt") << QString() << "Alt_L";
        QTest::newRow("icewm, Shift") << "icewm" << "Shift_L";
        QTest::newRow("openbox, Control") << "openbox" << "Control_R";
    }

    void testALoneModifierAndARestLeaveTheQuestionWaiting()
    {
        // With the question up the user types on in Notes, presses a modifier alone and lets it
        // go, and rests: Escape after that rest stays in Notes, and the question waits. F6 brings
        // the keyboard to it, and Escape there gives its answer; the keyboard is back in Notes.
        QFETCH(QString, manager);
        QFETCH(QString, modifier);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(manager));
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("base"));
        damageTheLibrary();

        QStringList answeredByTheRest{QStringLiteral("not looked")};
        Steps steps({
            {QStringLiteral("the question"),
             [] {
                 return !questionsShown(Unreadable).isEmpty();
             }},
            {QStringLiteral("typed on, a modifier alone, a rest, Escape"),
             [&] {
                 pause();
                 XKeys::type(QStringLiteral(" abc"));
                 XKeys::key(modifier);
                 XKeys::settle();
                 m_clock->advance(std::chrono::milliseconds(3500));
                 XKeys::key(QStringLiteral("Escape"));
                 XKeys::settle();
                 answeredByTheRest = answersToTheQuestion();
                 XKeys::key(QStringLiteral("F6"));
                 return true;
             }},
            {QStringLiteral("the keyboard on the question"),
             [&] {
                 const QWidget* question = questionsShown(Unreadable).value(0);
                 if (!question || !question->isAncestorOf(QApplication::focusWidget()))
                     return false;
                 XKeys::key(QStringLiteral("Escape"));
                 return true;
             }},
            {QStringLiteral("the question answered"),
             [] {
                 return questionsShown(Unreadable).isEmpty();
             }},
        });
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QVERIFY2(answeredByTheRest.isEmpty(), qPrintable(answeredByTheRest.join(QLatin1Char('|'))));
        QCOMPARE(answersToTheQuestion(), QStringList{KeepWorking});
        QCOMPARE(notes->toPlainText(), QStringLiteral("base abc"));
        // Read-only until answered, the library typed into could not be saved: that notice is next
        // in the strip, and the keyboard is on it as after any answer there; F6 goes back to Notes.
        if (!NoticeArea::of(w)->notices().isEmpty())
            XKeys::key(QStringLiteral("F6"));
        QTRY_VERIFY(notes->hasFocus());
    }

private:
    QPointer<QWidget> m_opened;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionWhileInOtherWindows, QApplication>(argc, argv);
}

#include "TestwinMainQuestionWhileInOtherWindows.moc"
