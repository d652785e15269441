#include "platform/KeyboardActivity.h"
#include "platform/NoticeArea.h"
#include "platform/UserMessages.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

// The message seam is what every window test leans on: it must record what was shown and
// hand out queued answers in order.
class TestUserMessages : public QObject
{
    Q_OBJECT

    // Shows the window and types "abc" into its field, as the user would before a box opens.
    static bool typeInto(QWidget& window, QLineEdit* field)
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
        return true;
    }
    static QList<QMessageBox*> visibleBoxes()
    {
        QList<QMessageBox*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                boxes << box;
        return boxes;
    }
    static QString askToDelete(QWidget* window)
    {
        return UserMessages::ask(window,
                                 QStringLiteral("Are you sure you want to remove the domain?"),
                                 QString(),
                                 {QStringLiteral("&Delete"), QStringLiteral("Cancel")},
                                 0,
                                 1);
    }

private Q_SLOTS:
    void testQueuedAnswersComeInOrder()
    {
        TempHome home;
        UserMessages::queueAnswer(QStringLiteral("Keep Scanning"));
        const QStringList buttons{QStringLiteral("&Quit"), QStringLiteral("Keep Scanning")};
        QCOMPARE(UserMessages::ask(nullptr, QStringLiteral("Auto Scanner is On"), QString(), buttons),
                 QStringLiteral("Keep Scanning"));
        // An empty queue gives the default button.
        QCOMPARE(UserMessages::ask(nullptr, QStringLiteral("Again"), QString(), buttons), QStringLiteral("&Quit"));
        QCOMPARE(UserMessages::shown().size(), 2);
        QCOMPARE(UserMessages::shown().first().title, QStringLiteral("Auto Scanner is On"));
        QCOMPARE(UserMessages::lastShown().answer, QStringLiteral("Quit"));
    }

    void testErrorBeeps()
    {
        TempHome home;
        UserMessages::show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"), UserMessages::Kind::Error);
        UserMessages::show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(UserMessages::beepCount(), 1);
        QCOMPARE(UserMessages::lastShown().explanation, QStringLiteral("Text"));
    }

    void testOutsideTextsStayText()
    {
        // A domain name from a CSV file or a server's reply must not turn into markup.
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        KeyboardActivity::forgetKeys();
        QWidget window;
        new NoticeArea(&window);
        const QString name = QStringLiteral("<b>bold</b>.example");
        UserMessages::show(
            &window, name + QStringLiteral(" FTP Problem"), QStringLiteral("Unable to connect to ") + name);
        QStringList formats;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text().contains(name))
                formats << QString::number(int(label->textFormat()));
        UserMessages::clearShown();
        UserMessages::setTestMode(wasTestMode);
        QCOMPARE(formats, (QStringList{QString::number(int(Qt::PlainText)), QString::number(int(Qt::PlainText))}));
    }

    void testBoxOpensOverAShownWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("question");
        QTest::newRow("the window") << "window" << false;
        QTest::newRow("a field in it") << "field" << false;
        // The scanner asks before its sheet is shown: the box goes over the window it belongs to.
        QTest::newRow("a sheet not shown yet") << "sheet" << false;
        QTest::newRow("a question from a sheet not shown yet") << "sheet" << true;
        // A sheet stands over the window, modal to it: the box goes over the sheet, which it
        // leaves the keyboard to as it closes (the window under it takes none).
        QTest::newRow("a question for the window under a sheet") << "under sheet" << true;
    }

    void testBoxOpensOverAShownWindow()
    {
        QFETCH(QString, from);
        QFETCH(bool, question);
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        KeyboardActivity::forgetKeys();
        QWidget window;
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* field = new QLineEdit(&window);
        auto* notices = new NoticeArea(&window);
        QWidget* sheet = new QDialog(&window, Qt::Sheet);
        sheet->resize(400, 300);
        QWidget* parent = from == QLatin1String("window")  ? &window
                          : from == QLatin1String("field") ? field
                          : from == QLatin1String("sheet") ? sheet
                                                           : &window;
        if (from == QLatin1String("under sheet")) {
            sheet->setWindowModality(Qt::WindowModal);
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
        }

        QPointer<QWidget> over;
        QRect frame;
        if (question) {
            // The box opens once what the window system holds for the program has been taken in.
            QTimer answer;
            answer.setInterval(10);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                QMessageBox* box = visibleBoxes().value(0);
                if (!box)
                    return;
                answer.stop();
                over = box->parentWidget();
                frame = box->frameGeometry();
                box->done(0);
            });
            answer.start();
            // The answer to the user's own key or click: a box.
            const KeyboardActivity::UserRequest request;
            UserMessages::ask(parent, QStringLiteral("Question"), QStringLiteral("Text"), {QStringLiteral("OK")});
        } else {
            // A message that came on its own is no window: it is listed in the notices of the
            // window it belongs to (a sheet's, of the window the sheet belongs to).
            UserMessages::show(parent, QStringLiteral("Ping Could Not Be Started"), QStringLiteral("Text"));
            const QList<NoticeArea::Notice> listed = notices->notices();
            const bool boxShown = !visibleBoxes().isEmpty();
            UserMessages::clearShown();
            UserMessages::setTestMode(wasTestMode);
            QVERIFY(!boxShown);
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed.first().title, QStringLiteral("Ping Could Not Be Started"));
            return;
        }
        UserMessages::setTestMode(wasTestMode);
        if (from == QLatin1String("under sheet")) {
            QCOMPARE(over.data(), sheet);
            return;
        }
        QCOMPARE(over ? over->window() : nullptr, &window);
        const QString at = QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y());
        QVERIFY2(window.screen()->availableGeometry().contains(frame.center()), qPrintable(at));
        QVERIFY2(window.frameGeometry().contains(frame.center()), qPrintable(at));
    }

    void testMessageOnItsOwnWaitsForAPause_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("roomBelow");
        QTest::addColumn<bool>("atOnce");
        // Listed where the window grows for it: nothing the user works in moves, so no pause.
        QTest::newRow("message, the window has room below") << false << true << true;
        // The strip would take its room from the form: only once the user pauses.
        QTest::newRow("message, no room below the window") << false << false << false;
        // A question, a notice with its buttons, is seen with them as it comes: it takes its room
        // at once, wherever the window has it.
        QTest::newRow("question, the window has room below") << true << true << true;
        QTest::newRow("question, no room below the window") << true << false << true;
    }

    void testMessageOnItsOwnWaitsForAPause()
    {
        // Work that arrives on its own while the user types: none of the keys goes anywhere but
        // the field. A notice that moves nothing is listed at once and takes no key (Return goes
        // on to the field); one that would move the form waits for a pause. A question is a notice
        // with its buttons, listed at once: no box, and a click on a button answers it.
        QFETCH(bool, question);
        QFETCH(bool, roomBelow);
        QFETCH(bool, atOnce);
        TempHome home;
        FakeClock clock;
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* notices = new NoticeArea(&window);
        if (!roomBelow)
            notices->roomBelow = [] {
                return 0;
            };
        QVERIFY(typeInto(window, field));
        // Work that arrives on its own comes from the event loop, once the keys were handled.
        QCoreApplication::processEvents();
        const auto shownSoFar = [&] {
            return notices->notices().size() + visibleBoxes().size();
        };

        qsizetype shownAtFirst = -1;
        bool asBox = false;
        QString answer;
        QTimer ticks;
        int step = 0;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (step == 0) {
                ++step;
                QTest::keyClick(field, Qt::Key_D);
                QTest::keyClick(field, Qt::Key_Return);
                QTest::qWait(300);
                shownAtFirst = shownSoFar();
                clock.advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
            } else if (step == 1 && shownSoFar() > 0) {
                ++step;
                asBox = !visibleBoxes().isEmpty();
                for (QAbstractButton* button :
                     notices->findChildren<QAbstractButton*>(QStringLiteral("questionButton")))
                    if (button->text() == QLatin1String("Delete"))
                        QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        ticks.start(20);
        if (question)
            UserMessages::askOnItsOwn(&window,
                                      QStringLiteral("Are you sure you want to remove the domain?"),
                                      QString(),
                                      {QStringLiteral("&Delete"), QStringLiteral("Cancel")},
                                      0,
                                      1,
                                      UserMessages::Kind::Warning,
                                      [&answer](const QString& given) { answer = given; });
        else
            UserMessages::show(
                &window, QStringLiteral("The Domain Library Could Not Be Saved"), QStringLiteral("Text"));
        QTRY_COMPARE(step, 2);
        if (question)
            QTRY_VERIFY(!answer.isEmpty());
        ticks.stop();
        const bool noBox = visibleBoxes().isEmpty();
        const qsizetype left = notices->notices().size();
        UserMessages::clearShown();
        UserMessages::setTestMode(wasTestMode);
        QCOMPARE(shownAtFirst > 0, atOnce);
        QVERIFY(!asBox);
        QVERIFY(noBox);
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        if (question) {
            QCOMPARE(answer, QStringLiteral("&Delete"));
            QCOMPARE(left, 0); // answered, it leaves the strip
        }
    }

    void testNoticeTakenBackWhereverItIs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("in the strip") << "strip";
        QTest::newRow("waiting for a pause in the typing") << "waiting";
        QTest::newRow("held while the window is locked") << "held";
        QTest::newRow("closed by the user already") << "closed";
    }

    void testNoticeTakenBackWhereverItIs()
    {
        // A notice that is no longer true is taken back wherever it is: out of the strip, or
        // before it gets there. The notice beside it stays, and one the user closed is no matter.
        QFETCH(QString, where);
        TempHome home;
        FakeClock clock;
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        const auto restore = qScopeGuard([wasTestMode] {
            UserMessages::clearShown();
            UserMessages::setTestMode(wasTestMode);
        });
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* notices = new NoticeArea(&window);
        if (where == QLatin1String("waiting"))
            notices->roomBelow = [] {
                return 0;
            };
        QVERIFY(typeInto(window, field));
        QCoreApplication::processEvents();
        const auto titles = [notices] {
            QStringList shown;
            for (const NoticeArea::Notice& notice : notices->notices())
                shown << notice.title;
            return shown;
        };
        if (where == QLatin1String("held"))
            UserMessages::holdMessages();
        if (where == QLatin1String("waiting")) {
            QTest::keyClick(field, Qt::Key_D); // the user types on: a notice that moves the form waits
            QCoreApplication::processEvents(); // what comes on its own comes from the event loop
        }
        const UserMessages::NoticeId stale =
            UserMessages::show(&window, QStringLiteral("Could Not Be Saved"), QStringLiteral("Not yet."));
        QVERIFY(stale != 0);
        UserMessages::show(&window, QStringLiteral("Other"), QStringLiteral("Still so."));
        QCOMPARE(titles().contains(QStringLiteral("Could Not Be Saved")), where == QLatin1String("strip") ||
                                                                            where == QLatin1String("closed"));
        if (where == QLatin1String("closed")) {
            notices->closeNotice(int(titles().indexOf(QStringLiteral("Could Not Be Saved"))));
            QCoreApplication::processEvents();
        }

        UserMessages::takeBack(stale);
        if (where == QLatin1String("held"))
            UserMessages::releaseMessages();
        clock.advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTRY_COMPARE(titles(), QStringList{QStringLiteral("Other")});
        QTest::qWait(250); // the waiting ones are looked at every tenth of a second
        QCOMPARE(titles(), QStringList{QStringLiteral("Other")});
        QCOMPARE(field->text().endsWith(QLatin1Char('d')), where == QLatin1String("waiting"));
    }

    void testQuestionOnItsOwnIsNeverWaitedFor_data()
    {
        // What happens while the first question waits in the notices.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("ran"); // what the buttons pressed ran, in order
        QTest::newRow("answered by a click") << "click" << QStringList{"First: &Keep"};
        QTest::newRow("a second question comes, the older answered first")
            << "second, older first" << QStringList{"First: &Keep", "Second: Cancel"};
        QTest::newRow("a second question comes, the newer answered first")
            << "second, newer first" << QStringList{"Second: Cancel", "First: &Keep"};
        QTest::newRow("asked while locked, answered after the unlock") << "locked" << QStringList{"First: &Keep"};
        QTest::newRow("asked while the window is hidden") << "hidden" << QStringList{"First: &Keep"};
        QTest::newRow("taken back: nothing runs") << "taken back" << QStringList{};
        QTest::newRow("the program ends: nothing runs") << "end" << QStringList{};
        QTest::newRow("the program ends locked: nothing runs") << "end locked" << QStringList{};
    }

    void testQuestionOnItsOwnIsNeverWaitedFor()
    {
        // A question that came on its own is put in the window's notices, newest on top, and the
        // asking returns at once: each button runs what it starts when it is pressed, whichever
        // question is answered first. It waits for the unlock, and for the window to be on
        // screen; taken back, or still there as the program ends, it runs nothing.
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, ran);
        TempHome home;
        UserMessages::setTestMode(false);
        const auto back = qScopeGuard([] {
            UserMessages::showMessagesAgain();
            UserMessages::clearShown();
            UserMessages::setTestMode(true);
        });
        QWidget window;
        window.resize(500, 300);
        auto* notices = new NoticeArea(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto press = [&](const QString& title, const QString& caption) {
            const QList<QAbstractButton*> buttons =
                notices->findChildren<QAbstractButton*>(QStringLiteral("questionButton"));
            for (QAbstractButton* button : buttons)
                if (button->text() == caption && button->parentWidget()->accessibleName() == title) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return true;
                }
            return false;
        };
        const auto titles = [&] {
            QStringList shown;
            for (const NoticeArea::Notice& notice : notices->notices())
                shown << notice.title;
            return shown;
        };
        const QStringList buttons{QStringLiteral("&Keep"), QStringLiteral("Cancel")};
        QStringList done;
        const auto ask = [&](const QString& title) {
            return UserMessages::askOnItsOwn(
                &window,
                title,
                QStringLiteral("Text"),
                buttons,
                0,
                1,
                UserMessages::Kind::Warning,
                [&done, title](const QString& caption) { done << title + QStringLiteral(": ") + caption; });
        };
        if (meanwhile.contains(QLatin1String("locked")))
            UserMessages::holdMessages();
        if (meanwhile == QLatin1String("hidden"))
            window.hide();
        const UserMessages::QuestionId first = ask(QStringLiteral("First"));
        // Asking returned: nothing waited for the answer.
        QVERIFY(first != 0);
        QVERIFY(done.isEmpty());
        QVERIFY(UserMessages::stillAsking(first));
        if (meanwhile == QLatin1String("locked") || meanwhile == QLatin1String("hidden")) {
            QTest::qWait(300);
            QVERIFY(notices->notices().isEmpty());
            QCOMPARE(UserMessages::questionsWaiting(), 1);
            if (meanwhile == QLatin1String("locked"))
                UserMessages::releaseMessages();
            else
                window.show();
        }
        if (meanwhile.startsWith(QLatin1String("end"))) {
            UserMessages::endWithoutWaiting();
            if (meanwhile.endsWith(QLatin1String("locked")))
                UserMessages::releaseMessages(false);
        } else if (meanwhile == QLatin1String("taken back")) {
            QTRY_COMPARE(titles(), QStringList{QStringLiteral("First")});
            UserMessages::takeBack(first);
        } else if (meanwhile.startsWith(QLatin1String("second"))) {
            ask(QStringLiteral("Second"));
            QTRY_COMPARE(titles(), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
            QVERIFY(UserMessages::stillAsking(first));
            const bool olderFirst = meanwhile.endsWith(QLatin1String("older first"));
            QVERIFY(press(olderFirst ? QStringLiteral("First") : QStringLiteral("Second"),
                          olderFirst ? QStringLiteral("Keep") : QStringLiteral("Cancel")));
            // It ran at the press, while the other still waits.
            QTRY_COMPARE(done.size(), 1);
            QTRY_COMPARE(titles().size(), 1);
            QVERIFY(press(olderFirst ? QStringLiteral("Second") : QStringLiteral("First"),
                          olderFirst ? QStringLiteral("Cancel") : QStringLiteral("Keep")));
        } else {
            QTRY_COMPARE(titles(), QStringList{QStringLiteral("First")});
            QVERIFY(press(QStringLiteral("First"), QStringLiteral("Keep")));
        }
        QTRY_VERIFY(notices->notices().isEmpty());
        QTRY_COMPARE(done, ran);
        QVERIFY(visibleBoxes().isEmpty());
        QCOMPARE(UserMessages::questionsWaiting(), 0);
        QVERIFY(!UserMessages::stillAsking(first));
    }

    void testQuestionInTheNoticesIsAnsweredAfterTheCall_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("inside"); // answered inside the asking call, as a box
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QString>("recorded"); // the answer in shown(); empty when none came
        QTest::newRow("the queued answer") << "queued" << false << QStringList{"Cancel"} << "Cancel";
        QTest::newRow("no answer queued: the default") << "" << false << QStringList{"&Keep"} << "Keep";
        QTest::newRow("work while it is open, then the answer") << "work" << false
                                                                << QStringList{"work", "&Keep"} << "Keep";
        QTest::newRow("taken back by the work while it is open") << "work takes back" << false
                                                                 << QStringList{"work"} << "";
        QTest::newRow("taken back before the event loop") << "taken back" << false << QStringList{} << "";
        QTest::newRow("the program ends") << "end" << false << QStringList{} << "";
        QTest::newRow("cleared between tests") << "cleared" << false << QStringList{} << "";
        QTest::newRow("held while locked, answered after the unlock") << "locked" << false
                                                                       << QStringList{"&Keep"} << "Keep";
        QTest::newRow("the user's own act: a box") << "user" << true << QStringList{"&Keep"} << "Keep";
        QTest::newRow("no window to ask in: a box") << "no window" << true << QStringList{"&Keep"} << "Keep";
    }

    void testQuestionInTheNoticesIsAnsweredAfterTheCall()
    {
        // In a test nobody presses a button in the notices: the answer comes as a press would,
        // from the event loop once the asking call has returned, and runs on the program as it is
        // then. A box (the user's own act, or no window to ask in) is answered inside the call.
        QFETCH(QString, meanwhile);
        QFETCH(bool, inside);
        QFETCH(QStringList, ran);
        QFETCH(QString, recorded);
        TempHome home;
        const auto back = qScopeGuard([] {
            UserMessages::showMessagesAgain();
            UserMessages::clearShown();
        });
        // The keys of the tests before are handled: what is asked now comes on its own.
        QTRY_VERIFY(!KeyboardActivity::answeringTheUser());
        QWidget window;
        std::unique_ptr<NoticeArea> notices;
        if (meanwhile != QLatin1String("no window"))
            notices = std::make_unique<NoticeArea>(&window);
        QStringList done;
        UserMessages::QuestionId asked = 0;
        int state = 0; // what the program is when the answer runs
        int stateAtTheAnswer = -1;
        if (meanwhile == QLatin1String("queued"))
            UserMessages::queueAnswer(QStringLiteral("Cancel"));
        if (meanwhile.startsWith(QLatin1String("work")))
            UserMessages::whileNextQuestionOpen([&] {
                QVERIFY(UserMessages::stillAsking(asked));
                done << QStringLiteral("work");
                if (meanwhile.endsWith(QLatin1String("takes back")))
                    UserMessages::takeBack(asked);
            });
        if (meanwhile == QLatin1String("locked"))
            UserMessages::holdMessages();
        const auto ask = [&] {
            return UserMessages::askOnItsOwn(&window,
                                             QStringLiteral("Question"),
                                             QStringLiteral("Text"),
                                             {QStringLiteral("&Keep"), QStringLiteral("Cancel")},
                                             0,
                                             1,
                                             UserMessages::Kind::Warning,
                                             [&](const QString& caption) {
                                                 done << caption;
                                                 stateAtTheAnswer = state;
                                             });
        };
        if (meanwhile == QLatin1String("user")) {
            const KeyboardActivity::UserRequest answering;
            asked = ask();
        } else {
            asked = ask();
        }
        // What the asking call went on to do before it returned.
        state = 1;
        if (inside) {
            QCOMPARE(asked, UserMessages::QuestionId(0));
            QCOMPARE(done, ran);
            QCOMPARE(stateAtTheAnswer, 0);
            QCOMPARE(UserMessages::lastShown().answer, recorded);
            return;
        }
        QVERIFY(asked != 0);
        QVERIFY(done.isEmpty());
        QVERIFY(UserMessages::stillAsking(asked));
        // Recorded as it goes into the notices, which a held one does only at the unlock.
        QCOMPARE(UserMessages::shown().size(), meanwhile == QLatin1String("locked") ? 0 : 1);
        if (meanwhile == QLatin1String("taken back"))
            UserMessages::takeBack(asked);
        else if (meanwhile == QLatin1String("end"))
            UserMessages::endWithoutWaiting();
        else if (meanwhile == QLatin1String("cleared"))
            UserMessages::clearShown();
        else if (meanwhile == QLatin1String("locked")) {
            QTest::qWait(50);
            QVERIFY(done.isEmpty());
            QVERIFY(UserMessages::stillAsking(asked));
            UserMessages::releaseMessages();
        }
        if (recorded.isEmpty()) {
            QTest::qWait(50);
        } else {
            QTRY_COMPARE(done, ran);
            QCOMPARE(stateAtTheAnswer, 1);
        }
        QCOMPARE(done, ran);
        QVERIFY(!UserMessages::stillAsking(asked));
        QCOMPARE(UserMessages::questionsWaiting(), 0);
        QCOMPARE(UserMessages::shown().size(), meanwhile == QLatin1String("cleared") ? 0 : 1);
        QCOMPARE(UserMessages::lastShown().answer, recorded);
    }

    void testMessagesNobodyReadGoToTheLog_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("held while locked, the program ends locked") << true;
        QTest::newRow("waiting for a pause, the program ends on a signal") << false;
    }

    void testMessagesNobodyReadGoToTheLog()
    {
        // A notice is the only word of where unsaved changes went: one that never showed is logged.
        QFETCH(bool, locked);
        TempHome home;
        FakeClock clock;
        UserMessages::setTestMode(false);
        const auto back = qScopeGuard([] {
            UserMessages::showMessagesAgain();
            UserMessages::clearShown();
            UserMessages::setTestMode(true);
        });
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* notices = new NoticeArea(&window);
        notices->roomBelow = [] {
            return 0;
        }; // listed only after a pause, which never comes
        QVERIFY(typeInto(window, field));
        QCoreApplication::processEvents();
        if (locked)
            UserMessages::holdMessages();
        UserMessages::show(&window, QStringLiteral("Changes Kept"), QStringLiteral("They are in the file x.unsaved."));
        QVERIFY(visibleBoxes().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Changes Kept: They are in the file x.unsaved.");
        if (locked)
            UserMessages::releaseMessages(false);
        else
            UserMessages::endWithoutWaiting();
        clock.advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTest::qWait(300);
        QVERIFY(visibleBoxes().isEmpty());
    }

    void testQuestionTheUserOpenedTakesKeysAtOnce_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("once"); // sent once the box is on the screen, else at once
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("answer"); // Cancel: the key left the box up
        const int none = Qt::NoModifier;
        QTest::newRow("opened by a key") << true << true << int(Qt::Key_Return) << none << "&Delete";
        QTest::newRow("opened by a click") << false << true << int(Qt::Key_Return) << none << "&Delete";
        QTest::newRow("Alt+D") << true << true << int(Qt::Key_D) << int(Qt::AltModifier) << "&Delete";
        QTest::newRow("a plain D") << true << true << int(Qt::Key_D) << none << "Cancel";
        QTest::newRow("Return before the box shows") << true << false << int(Qt::Key_Return) << none << "Cancel";
        QTest::newRow("Space before the box shows") << false << false << int(Qt::Key_Space) << none << "Cancel";
    }

    void testQuestionTheUserOpenedTakesKeysAtOnce()
    {
        // Ctrl+D, then Return as soon as the box is on the screen: the question is the answer to
        // the user's own key or click, so its default button takes the Return without a pause. A
        // letter answers it only with Alt, and a key typed before it shows is not its own.
        QFETCH(bool, byKey);
        QFETCH(bool, once);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, answer);
        TempHome home;
        FakeClock clock;
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Delete"), &window);
        button->move(0, 40);
        QVERIFY(typeInto(window, field));

        QString given;
        bool upAfterTheKey = false;
        const auto askNow = [&] {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || (once && !QTest::qWaitForWindowExposed(box)))
                    return;
                QTest::keyClick(box->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                // A button pressed by a key is held down a moment before it answers.
                const QList<QAbstractButton*> buttons = box->buttons();
                upAfterTheKey = box->isVisible() &&
                                std::none_of(buttons.cbegin(), buttons.cend(), [](auto* b) { return b->isDown(); });
                if (upAfterTheKey)
                    box->done(0);
            });
            given = askToDelete(&window);
        };
        QObject::connect(button, &QPushButton::clicked, askNow);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, askNow);
        if (byKey)
            QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        UserMessages::setTestMode(wasTestMode);
        QCOMPARE(given, answer);
        QCOMPARE(upAfterTheKey, answer == QLatin1String("Cancel"));
        QCOMPARE(field->text(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TestUserMessages)
#include "TestUserMessages.moc"
