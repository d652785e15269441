#include "platform/WindowPlacement.h"

#include <QTest>

// Where windows open when the program places them itself: centred on the main screen, or hung
// as a sheet from the top of their window, and never partly off the screen.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void testCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("in the middle") << QSize(400, 200) << QRect(0, 0, 1600, 1000) << QRect(600, 400, 400, 200);
        QTest::newRow("area with a panel") << QSize(400, 200) << QRect(0, 30, 1600, 970)
                                           << QRect(600, 415, 400, 200);
        QTest::newRow("second screen's origin") << QSize(100, 100) << QRect(1600, 0, 1000, 800)
                                                << QRect(2050, 350, 100, 100);
        QTest::newRow("larger than the screen") << QSize(900, 700) << QRect(0, 0, 800, 600)
                                                << QRect(0, 0, 900, 700);
    }

    void testCentred()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::centredIn(size, area), expected);
    }

    void testSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("hangs from the top") << QSize(533, 380) << QRect(200, 150, 825, 620)
                                            << QRect(346, 150, 533, 380);
        QTest::newRow("wider than its window") << QSize(533, 380) << QRect(300, 100, 400, 300)
                                               << QRect(234, 100, 533, 380);
        QTest::newRow("window at the left edge") << QSize(533, 380) << QRect(-300, 100, 400, 300)
                                                 << QRect(0, 100, 533, 380);
        QTest::newRow("window low on the screen") << QSize(533, 380) << QRect(400, 800, 825, 620)
                                                  << QRect(546, 620, 533, 380);
    }

    void testSheet()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, owner);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::sheetIn(size, owner, QRect(0, 0, 1600, 1000)), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
