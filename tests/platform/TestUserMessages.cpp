#include "platform/KeyboardActivity.h"
#include "platform/UserMessages.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWindow>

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
        const QString name = QStringLiteral("<b>bold</b>.example");
        QStringList formats;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text().contains(name))
                    formats << QString::number(int(label->textFormat()));
            box->accept();
        });
        UserMessages::show(nullptr, name + QStringLiteral(" FTP Problem"), QStringLiteral("Unable to connect to ") + name);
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
    }

    void testBoxOpensOverAShownWindow()
    {
        QFETCH(QString, from);
        QFETCH(bool, question);
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        QWidget window;
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* field = new QLineEdit(&window);
        QWidget* sheet = new QDialog(&window, Qt::Sheet);
        sheet->resize(400, 300);
        QWidget* parent = from == QLatin1String("window") ? &window : from == QLatin1String("field") ? field : sheet;

        QPointer<QWidget> over;
        QRect frame;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            over = box->parentWidget();
            frame = box->frameGeometry();
            box->done(0);
        });
        if (question)
            UserMessages::ask(parent, QStringLiteral("Question"), QStringLiteral("Text"), {QStringLiteral("OK")});
        else
            UserMessages::show(parent, QStringLiteral("Ping Could Not Be Started"), QStringLiteral("Text"));
        UserMessages::setTestMode(wasTestMode);
        QVERIFY2(window.frameGeometry().contains(frame.center()),
                 qPrintable(QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y())));
        QCOMPARE(over ? over->window() : nullptr, &window);
    }

    void testQuestionTakesNoKeysMeantForTheField()
    {
        // A question opens while the user types: the letter of its "Delete" button and Return, a
        // moment later, were meant for the field and go on to it. After a pause, Return answers it.
        TempHome home;
        FakeClock clock;
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        QWidget window;
        auto* field = new QLineEdit(&window);
        QVERIFY(typeInto(window, field));
        // Work that arrives on its own comes from the event loop, once the keys were handled.
        QCoreApplication::processEvents();

        bool openAfterTheKeys = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Through the box's window, as the keyboard's keys come.
            QWindow* keys = box->windowHandle();
            QTest::keyClick(keys, Qt::Key_D);
            QTest::keyClick(keys, Qt::Key_Return);
            openAfterTheKeys = box->isVisible();
            clock.advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
            QTest::keyClick(keys, Qt::Key_Return);
            if (box->isVisible())
                box->done(0);
        });
        const QString answer = askToDelete(&window);
        UserMessages::setTestMode(wasTestMode);
        QVERIFY(openAfterTheKeys);
        QCOMPARE(answer, QStringLiteral("&Delete"));
        QCOMPARE(field->text(), QStringLiteral("abcd"));
    }

    void testQuestionTheUserOpenedTakesKeysAtOnce_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("opened by a key") << true;
        QTest::newRow("opened by a click") << false;
    }

    void testQuestionTheUserOpenedTakesKeysAtOnce()
    {
        // Ctrl+D, then Return at once: the question is the answer to the user's own key or click,
        // so its default button takes the Return without a pause.
        QFETCH(bool, byKey);
        TempHome home;
        FakeClock clock;
        const bool wasTestMode = UserMessages::testMode();
        UserMessages::setTestMode(false);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Delete"), &window);
        button->move(0, 40);
        QVERIFY(typeInto(window, field));

        QString answer;
        bool closedByTheReturn = false;
        const auto askNow = [&] {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                closedByTheReturn = !box->isVisible();
                if (box->isVisible())
                    box->done(0);
            });
            answer = askToDelete(&window);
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
        QVERIFY2(closedByTheReturn, qPrintable(answer));
        QCOMPARE(answer, QStringLiteral("&Delete"));
        QCOMPARE(field->text(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TestUserMessages)
#include "TestUserMessages.moc"
