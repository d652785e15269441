/*
 * Checks when SearchField emits searchAction: typed text searches once after the typing pause,
 * while Return, Escape and clear() search at once. It also checks that SearchScopeMenu asks for a
 * 22 by 22 square, takes no focus and reports index changes made from code.
 */
#include "platform/SearchField.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

class TestSearchField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testTypingSearchesOnceAfterThePause()
    {
        SearchField field;
        // 200 ms lets the delayed search arrive well inside QSignalSpy::wait's five-second
        // default, after all four key clicks have been sent.
        field.setTypingPause(200);
        field.show();
        QSignalSpy action(&field, &SearchField::searchAction);
        QTest::keyClicks(&field, QStringLiteral("exam"));
        // Not once per key: one search when the typing pauses.
        QCOMPARE(action.count(), 0);
        // wait() spins the event loop so the pause timer can fire, and it is true only if
        // searchAction arrives.
        QVERIFY(action.wait());
        QCOMPARE(action.count(), 1);
        QCOMPARE(field.text(), QStringLiteral("exam"));
    }

    void testReturnSearchesAtOnce()
    {
        SearchField field;
        // A one-minute pause keeps the timer out of this test, so the single action can only come
        // from Return.
        field.setTypingPause(60000);
        field.show();
        QSignalSpy action(&field, &SearchField::searchAction);
        QTest::keyClicks(&field, QStringLiteral("net"));
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(action.count(), 1);
    }

    void testEmptyingSearchesAtOnce_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("clear button") << false;
    }

    void testEmptyingSearchesAtOnce()
    {
        QFETCH(bool, byEscape);
        SearchField field;
        field.setTypingPause(60000);
        field.show();
        // The text is set before the spy exists, so no search it might start is counted.
        field.setText(QStringLiteral("old search"));
        QSignalSpy action(&field, &SearchField::searchAction);
        if (byEscape)
            QTest::keyClick(&field, Qt::Key_Escape);
        else
            field.clear(); // what the clear button does
        QCOMPARE(field.text(), QString());
        QCOMPARE(action.count(), 1);
    }

    void testScopeMenuIsSmallAndReportsCodeChanges()
    {
        SearchScopeMenu scope;
        scope.addItems({QStringLiteral("Search Everything"), QStringLiteral("Search Domain Names")});
        // Even with item texts this long, the menu must ask for no more than a 22 by 22 square.
        QCOMPARE(scope.sizeHint(), QSize(22, 22));
        QSignalSpy changed(&scope, &QComboBox::currentIndexChanged);
        // Choosing a scope by code must fire like a choice by the user: the placeholder follows it.
        scope.setCurrentIndex(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scope.currentText(), QStringLiteral("Search Domain Names"));
        QVERIFY(scope.focusPolicy() == Qt::NoFocus);
    }
};

QTEST_MAIN(TestSearchField)
#include "TestSearchField.moc"
