#include "platform/NoticeArea.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QTest>

// What a screen reader hears of the notices: each one, and each close button, by the notice it
// belongs to, so that three lookups gone wrong are not three frames without a name and three
// buttons all called "Close".
class TestNoticeArea : public QObject
{
    Q_OBJECT

    static QString spoken(QWidget* widget)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    }

private slots:
    void testEachNoticeIsNamedAfterItself_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("name");
        QTest::newRow("about a domain") << "WhoIs Lookup Failed"
                                        << "t01-fail.com"
                                        << "WhoIs Lookup Failed \u2014 t01-fail.com";
        QTest::newRow("the text says what")
            << "The Domain Library Could Not Be Saved" << QString() << "The Domain Library Could Not Be Saved";
    }

    void testEachNoticeIsNamedAfterItself()
    {
        QFETCH(QString, title);
        QFETCH(QString, about);
        QFETCH(QString, name);
        QWidget window;
        window.resize(600, 400);
        auto* area = new NoticeArea(&window);
        area->add({QStringLiteral("Other Notice"), QStringLiteral("other.example"), QStringLiteral("Other text.")});
        area->add({title, about, QStringLiteral("What went wrong.")});
        window.show();

        const QList<QWidget*> frames = area->findChildren<QWidget*>(QStringLiteral("notice"));
        QCOMPARE(frames.size(), 2);
        QWidget* frame = area->keyButtons().first()->parentWidget();
        QCOMPARE(spoken(frame), name);
        QCOMPARE(frame->accessibleDescription(), QStringLiteral("What went wrong."));
        QCOMPARE(spoken(area->keyButtons().first()), QStringLiteral("Close: ") + name);
        QCOMPARE(spoken(area->keyButtons().last()), QStringLiteral("Close: Other Notice \u2014 other.example"));
        // What the eye reads is as it was.
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("noticeTitle"))->text(), name);
        QCOMPARE(area->keyButtons().first()->toolTip(), QStringLiteral("Close"));
        QVERIFY(area->keyButtons().first()->text().isEmpty());
    }
};

QTEST_MAIN(TestNoticeArea)

#include "TestNoticeArea.moc"
