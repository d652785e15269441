#include "TestwinMainRunFixture.h"
#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "platform/ListBox.h"
#include "platform/NoticeArea.h"
#include "platform/WindowClicks.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>

// The read's question about a library file it cannot read comes on its own into the main window's
// notices, and the user answers it there: a click on its button, or F6 and Return, Escape or Space.
// Met through a real X server, with no window manager and under two. After the answer the keyboard is where the user
// left it: in the window at the X server as for Qt (its shortcuts act at once), and in the name or
// cell being typed in place, which stays open with its text and cursor.
namespace {

using OnScreen::questionsShown;

const QString Unreadable = QStringLiteral("The Domain Library Could Not Be Read");
const QString KeepWorking = QStringLiteral("Keep Working Read-Only");

} // namespace

class TestwinMainAfterTheAnswer : public QObject
{
    Q_OBJECT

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
        delete m_window.data();
        m_clock.reset();
        m_x.reset();
    }

    void testAnEditOpenUnderTheQuestionStaysOpen_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("edit");   // "name", "group" (a new group's name) or "email" (a grid cell)
        QTest::addColumn<QString>("answer"); // "click" on its button, or the keys
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString m = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            for (const char* edit : {"name", "group", "email"})
                QTest::addRow("%s, %s, a click", qPrintable(m), edit) << manager << edit << "click";
        }
        // The keyboard brought to the question and back: the edit stays open on the way.
        QTest::newRow("no window manager, name, F6 and Return") << QString() << "name"
                                                                << "F6 Return";
        QTest::newRow("no window manager, email, F6 and Escape") << QString() << "email"
                                                                 << "F6 Escape";
        QTest::newRow("openbox, group, F6 and Space") << QStringLiteral("openbox") << "group"
                                                      << "F6 space";
    }

    void testAnEditOpenUnderTheQuestionStaysOpen()
    {
        // The question is up; the user opens a name, a group's name or an e-mail cell in place,
        // types into it and moves the cursor back one, then answers. The editor is still open,
        // with its text and cursor, and has the keys that come next.
        QFETCH(QString, manager);
        QFETCH(QString, edit);
        QFETCH(QString, answer);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY2(w, qPrintable(manager));
        ListBox* list = edit == QLatin1String("email")   ? static_cast<ListBox*>(w->boxEmails())
                        : edit == QLatin1String("group") ? w->boxGroups()
                                                         : w->boxDomains();
        QPointer<QLineEdit> editor;
        answerTheQuestion(watcher,
                          answer,
                          {
                              [&] {
                                  if (edit == QLatin1String("email"))
                                      w->detailGrids()->addRow(DetailGrids::Emails);
                                  else
                                      typeNameLeftOpen(w, edit == QLatin1String("group"), QString());
                                  return true;
                              },
                              {QStringLiteral("the editor open with the keyboard"),
                               [&] {
                                   editor = list->ActiveCell();
                                   if (!editor || QApplication::focusWidget() != editor ||
                                       XWindows::withInputFocus() != w)
                                       return false;
                                   XKeys::key(QStringLiteral("ctrl+a"));
                                   XKeys::type(QStringLiteral("abc"));
                                   XKeys::key(QStringLiteral("Left"));
                                   return true;
                               }},
                          });
        if (QTest::currentTestFailed())
            return;
        XKeys::type(QStringLiteral("X"));
        QVERIFY2(editor && list->ActiveCell() == editor, qPrintable(OnScreen::scene()));
        QCOMPARE(QApplication::focusWidget(), editor.data());
        QCOMPARE(editor->text(), QStringLiteral("abXc"));
    }

    void testTheWindowHasTheKeyboardAfterTheAnswer_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("answer"); // "click" on its button, else the keys, from the domain list
        QTest::addColumn<bool>("inAField");  // the keys from Registrar, a one-line field
        QTest::newRow("no window manager, a click") << QString() << "click" << false;
        QTest::newRow("no window manager, F6 and Escape") << QString() << "F6 Escape" << false;
        QTest::newRow("no window manager, F6 and Return from a field") << QString() << "F6 Return" << true;
        QTest::newRow("icewm, a click") << QStringLiteral("icewm") << "click" << false;
        QTest::newRow("openbox, F6 and Escape") << QStringLiteral("openbox") << "F6 Escape" << false;
    }

    void testTheWindowHasTheKeyboardAfterTheAnswer()
    {
        // The user answers the question in the notices, by a click or the keyboard brought there.
        // The X server then has the keyboard in the window, as Qt has it, back where it was: F6
        // reaches the notice listed and comes back, and Ctrl+N opens a new domain's name, with no
        // click first.
        QFETCH(QString, manager);
        QFETCH(QString, answer);
        QFETCH(bool, inAField);
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        winMain* w = openWatched(manager, watcher);
        QVERIFY2(w, qPrintable(manager));
        QWidget* field = inAField ? static_cast<QWidget*>(w->fldRegistrar()) : w->boxDomains();
        XKeys::click(field, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        pause();
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("Text"),
                           UserMessages::Kind::Warning,
                           QStringLiteral("fail.example"));
        QTRY_COMPARE(w->noticeArea()->notices().size(), 1);
        answerTheQuestion(watcher, answer);
        if (QTest::currentTestFailed())
            return;
        // Answered from the keyboard, it stays in the strip on the notice left, as after a notice
        // closed there; F6 takes it back.
        if (answer != QLatin1String("click")) {
            QTRY_COMPARE(QApplication::focusWidget(), w->noticeArea()->keyButtons().value(0));
            XKeys::key(QStringLiteral("F6"));
        }
        QTRY_COMPARE(QApplication::focusWidget(), field);
        XKeys::key(QStringLiteral("F6"));
        QTRY_COMPARE(QApplication::focusWidget(), w->noticeArea()->keyButtons().value(0));
        XKeys::key(QStringLiteral("F6"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        const int listed = w->boxDomains()->ListCount();
        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY2(w->boxDomains()->isEditing(), qPrintable(OnScreen::scene()));
        QCOMPARE(w->boxDomains()->ListCount(), listed + 1);
    }

private:
    // Under the row's window manager, the window open and active with one domain selected and
    // saved, listening to a watcher of the library; null when the window manager did not start or
    // the window got no keyboard.
    winMain* openWatched(const QString& manager, LibraryWatcher& watcher)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        winMain* w = m_window = m_start.open();
        Globals::autoGetWhoIs = false;
        if (!XKeys::activate(w))
            return nullptr;
        addDomain(w, QStringLiteral("one.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        w->run().watch(&watcher);
        return w->_fileSave_Action() ? w : nullptr;
    }
    // The library file replaced by bytes that cannot be read, and the read's question answered in
    // the notices once it is on screen and the steps given have been done: a click on its button,
    // or the keys (F6 and a key). After it the window has the keyboard, at the X server and for Qt.
    void answerTheQuestion(LibraryWatcher& watcher, const QString& answer, const QList<Steps::Step>& whileUp = {})
    {
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
        QList<Steps::Step> all{{QStringLiteral("the question on screen"), [] {
                                    const QWidget* question = questionsShown(Unreadable).value(0);
                                    return question && XWindows::showsWhole(question);
                                }}};
        all += whileUp;
        all << Steps::Step([this, answer] {
            pause();
            if (answer == QLatin1String("click"))
                clickOnTheAnswer();
            else
                for (const QString& key : answer.split(QLatin1Char(' ')))
                    XKeys::key(key);
            return true;
        }) << Steps::Step(QStringLiteral("the question answered"), [] { return questionsShown(Unreadable).isEmpty(); });
        Steps steps(all);
        watcher.check();
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        QTRY_VERIFY2(XWindows::withInputFocus() == m_window && QApplication::activeWindow() == m_window,
                     qPrintable(OnScreen::scene()));
    }
    // The keyboard and the mouse rest long enough for what waits for a pause.
    void pause() { m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); }
    // A click on the question's "Keep Working Read-Only", its button held down a moment as a hand
    // holds it.
    static void clickOnTheAnswer()
    {
        for (const QWidget* question : questionsShown(Unreadable))
            if (QAbstractButton* button = OnScreen::answerOf(question, KeepWorking))
                XKeys::clickHeld(button, button->rect().center(), 150);
    }

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainAfterTheAnswer, QApplication>(argc, argv);
}

#include "TestwinMainAfterTheAnswer.moc"
