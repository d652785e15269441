#include "platform/UserMessages.h"
#include "support/TempHome.h"

#include <QTest>

// The message seam is what every window test leans on: it must record what was shown and
// hand out queued answers in order.
class TestUserMessages : public QObject
{
    Q_OBJECT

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
};

QTEST_MAIN(TestUserMessages)
#include "TestUserMessages.moc"
