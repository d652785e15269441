#include "platform/UserMessages.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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
};

QTEST_MAIN(TestUserMessages)
#include "TestUserMessages.moc"
