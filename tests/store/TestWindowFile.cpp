/*
 * Tests the window file, which stores the main window's place and size and two splitter widths as
 * six numbers of four bytes each. writeLocalPrefs takes the window values from Globals and the
 * sidebar splitter from the library, and it clears changedLocal only when the write succeeds.
 * readLocalPrefs puts them back; it treats numbers no window can have as no placement and brings
 * splitters within their widths. Globals are shared by every test, so init resets them first.
 */
#include "store/Globals.h"
#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/WindowFile.h"

#include "support/TempHome.h"

#include <QFile>
#include <QTest>

class TestWindowFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { Globals::resetToStartValues(); }
    void testWriteGivesTwentyFourBytes();
    void testRead_data();
    void testRead();
    void testMissingFileChangesNothing();
    void testFailedWriteKeepsChangedLocal();
    void testSplitterArithmetic();
    void testWidthsFitTheWidestWindow_data();
    void testWidthsFitTheWidestWindow();
};

void TestWindowFile::testWriteGivesTwentyFourBytes()
{
    TempHome home;
    DomainLibrary lib;
    Globals::mainX = 150;
    // A negative y must come back unchanged after the round trip below.
    Globals::mainY = -20;
    Globals::mainWidth = 825;
    Globals::mainHeight = 526;
    Globals::splitterOffset = 170;
    lib.groupSplitterOffset = 129;
    lib.changedLocal = true;
    QVERIFY(WindowFile::writeLocalPrefs(lib));
    QVERIFY(!lib.changedLocal);
    QFile file(Paths::windowFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toHex(), QByteArray("96000000" "ecffffff" "39030000" "0e020000" "aa000000" "81000000"));
    // No temporary file is left beside the window file.
    QVERIFY(!QFile::exists(Paths::windowFile() + QStringLiteral(".tmp")));

    Globals::resetToStartValues();
    DomainLibrary other;
    WindowFile::readLocalPrefs(other);
    QCOMPARE(Globals::mainY, -20);
    QCOMPARE(Globals::mainHeight, 526);
    QCOMPARE(other.groupSplitterOffset, 129);
}

void TestWindowFile::testRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("values");
    // A splitter narrower than its splitter gives is brought within its widths.
    QTest::newRow("24 bytes") << QByteArray::fromHex("010000000200000003000000040000000500000006000000")
                              << QList<int>{1, 2, 3, 4, 170, 98};
    // Sixteen bytes give the four window numbers and leave both splitters 0. An empty file sets
    // all six to 0, unlike a missing file, which changes nothing.
    QTest::newRow("16 bytes: splitters 0") << QByteArray::fromHex("01000000020000000300000004000000")
                                           << QList<int>{1, 2, 3, 4, 0, 0};
    QTest::newRow("empty file") << QByteArray() << QList<int>{0, 0, 0, 0, 0, 0};
    // Numbers no window can have are no placement: the window opens in its own place.
    QTest::newRow("text another program wrote")
        << QByteArray("quillory: saved library.") << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("the largest numbers there are")
        << QByteArray("\xff\xff\xff\x7f").repeated(6) << QList<int>{0, 0, 0, 0, 0, 0};
    // One size too large drops the whole placement to 0 but keeps the splitters, which are checked
    // on their own.
    QTest::newRow("one size past any window")
        << QByteArray::fromHex("2c010000c8000000017d000058020000aa00000081000000") << QList<int>{0, 0, 0, 0, 170, 129};
    // A splitter past any window drops to 0, while one only wider than the screen is brought down
    // to 350 in the next row.
    QTest::newRow("a splitter past any window")
        << QByteArray::fromHex("2c010000c80000003903000018020000aa000000ffffff40")
        << QList<int>{300, 200, 825, 536, 170, 0};
    QTest::newRow("a sidebar wider than the screen")
        << QByteArray::fromHex("2c010000c80000003903000018020000aa000000d0070000")
        << QList<int>{300, 200, 825, 536, 170, 350};
    QTest::newRow("a list as wide as a window gets")
        << QByteArray::fromHex("2c010000c8000000390300001802000018790000" "81000000")
        << QList<int>{300, 200, 825, 536, 350, 129};
    QTest::newRow("splitters below 1")
        << QByteArray::fromHex("2c010000c80000003903000018020000ffffffff00000000")
        << QList<int>{300, 200, 825, 536, 0, 0};
    // A negative x and the largest size a window gets are still a placement, so they are kept.
    QTest::newRow("left of the main screen, as large as a window gets")
        << QByteArray::fromHex("d4feffff0a000000007d0000007d0000aa00000081000000")
        << QList<int>{-300, 10, 32000, 32000, 170, 129};
    QTest::newRow("extra bytes ignored")
        << QByteArray::fromHex("01000000020000000300000004000000050000000600000099999999")
        << QList<int>{1, 2, 3, 4, 170, 98};
}

void TestWindowFile::testRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, values);
    TempHome home;
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.local"), bytes);
    DomainLibrary lib;
    // Set to 77 first, so any value the read left alone would show as 77 instead of the expected
    // number.
    Globals::mainX = Globals::mainY = Globals::splitterOffset = 77;
    lib.groupSplitterOffset = 77;
    WindowFile::readLocalPrefs(lib);
    QCOMPARE((QList<int>{int(Globals::mainX), int(Globals::mainY), int(Globals::mainWidth), int(Globals::mainHeight),
                         int(Globals::splitterOffset), lib.groupSplitterOffset}),
             values);
}

void TestWindowFile::testMissingFileChangesNothing()
{
    TempHome home;
    DomainLibrary lib;
    Globals::mainX = 5;
    lib.groupSplitterOffset = 9;
    WindowFile::readLocalPrefs(lib);
    QCOMPARE(Globals::mainX, 5);
    QCOMPARE(lib.groupSplitterOffset, 9);
}

void TestWindowFile::testFailedWriteKeepsChangedLocal()
{
    TempHome home;
    // A folder where the preferences folder should be: nothing can be created in it.
    home.writeFile(QStringLiteral(".config/Quillory"), "not a folder");
    DomainLibrary lib;
    lib.changedLocal = true;
    QString error;
    // The error must say why, and changedLocal stays set, so the window values are still marked
    // unsaved.
    QVERIFY(!WindowFile::writeLocalPrefs(lib, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(lib.changedLocal);
}

void TestWindowFile::testSplitterArithmetic()
{
    // At 300 wide the result is 259, but at 400 it is 350, the same 350 that fitWidths keeps for a
    // sidebar with room.
    QCOMPARE(WindowFile::sidebarSplitterMaximum(129, 300), 259);
    QCOMPARE(WindowFile::sidebarSplitterMaximum(129, 400), 350);
    // Showing the sidebar adds exactly its width: 859 is 730 plus 129.
    QCOMPARE(WindowFile::minimumWindowWidth(false, 129, 250), 730);
    QCOMPARE(WindowFile::minimumWindowWidth(true, 129, 250), 859);
}

void TestWindowFile::testWidthsFitTheWidestWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("sidebar");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("sidebarAfter");
    QTest::addColumn<int>("listAfter");
    QTest::newRow("room for both") << true << 1600 << 350 << 350 << 350 << 350;
    QTest::newRow("just room for both") << true << 1180 << 350 << 350 << 350 << 350;
    // Each row starts from 350 and 350. Below 1180 the sidebar gives way first, so at 1024 it
    // loses the missing 156. At 800, 380 must go: the sidebar falls to its narrowest, 98, losing
    // 252, and the list gives the other 128, down to 222. Neither is made narrower than 98 and
    // 170, even at 600.
    QTest::newRow("the sidebar gives way") << true << 1024 << 350 << 350 << 194 << 350;
    QTest::newRow("then the list") << true << 800 << 350 << 350 << 98 << 222;
    QTest::newRow("both at their narrowest") << true << 600 << 350 << 350 << 98 << 170;
    QTest::newRow("a narrow sidebar stays") << true << 700 << 90 << 350 << 90 << 170;
    // With the sidebar hidden, the list keeps 320 of 800, 98 more than with it shown, and the
    // sidebar's own width is left as it was.
    QTest::newRow("a hidden sidebar takes no room") << false << 800 << 350 << 350 << 350 << 320;
}

void TestWindowFile::testWidthsFitTheWidestWindow()
{
    QFETCH(bool, shown);
    QFETCH(int, widest);
    QFETCH(int, sidebar);
    QFETCH(int, list);
    WindowFile::fitWidths(shown, widest, &sidebar, &list);
    QTEST(sidebar, "sidebarAfter");
    QTEST(list, "listAfter");
}

QTEST_GUILESS_MAIN(TestWindowFile)
#include "TestWindowFile.moc"
