/*
 * Checks BinaryStream's byte layout and how its readers behave on short or damaged input. Writers
 * append fields back to back with no separators: a bool as one byte, Int32 and double as
 * little-endian four and eight bytes, a short string as a one-byte length and its bytes, and a
 * block as a four-byte count and its bytes. Reads past the end give false, zero or the bytes that
 * are left, and set the overrun flag callers check afterwards.
 */
#include "platform/BinaryStream.h"

#include <QTest>

class TestBinaryStream : public QObject
{
    Q_OBJECT

private slots:
    void testFieldsAreLittleEndianBackToBack();
    void testReadsPastTheEndGiveFalseZeroEmpty();
    void testShortReadGivesWhatIsLeft();
    void testBlockCountIsClamped_data();
    void testBlockCountIsClamped();
    void testShortStringOver255IsRefused();
};

void TestBinaryStream::testFieldsAreLittleEndianBackToBack()
{
    BinaryStream out;
    out.writeBool(true);
    out.writeInt32(-2);
    out.writeDouble(4.5);
    QVERIFY(out.writeShortString("ab"));
    out.writeBlock("xyz");
    // Worked layout: -2 as Int32 is 0xfffffffe, and 4.5 as a double is 0x4012000000000000, both
    // stored low byte first.
    QCOMPARE(out.data().toHex(),
             QByteArray("01"
                        "feffffff"
                        "0000000000001240"
                        "026162"
                        "03000000" "78797a"));

    BinaryStream in(out.data());
    QCOMPARE(in.readBool(), true);
    QCOMPARE(in.readInt32(), -2);
    QCOMPARE(in.readDouble(), 4.5);
    QCOMPARE(in.readShortString(), QByteArray("ab"));
    QCOMPARE(in.readBlock(), QByteArray("xyz"));
    QVERIFY(in.atEnd());
    QVERIFY(!in.overrun());
}

void TestBinaryStream::testReadsPastTheEndGiveFalseZeroEmpty()
{
    BinaryStream in(QByteArray{});
    QCOMPARE(in.readBool(), false);
    QCOMPARE(in.readInt32(), 0);
    QCOMPARE(in.readDouble(), 0.0);
    QCOMPARE(in.readShortString(), QByteArray());
    QCOMPARE(in.readBlock(), QByteArray());
    QCOMPARE(in.readRest(), QByteArray());
    // After a series of reads on empty data, each giving its empty value, overrun is set.
    QVERIFY(in.overrun());
}

void TestBinaryStream::testShortReadGivesWhatIsLeft()
{
    // A short string claiming 10 bytes with only 3 left gives those 3.
    BinaryStream in(QByteArray("\x0a" "abc", 4));
    QCOMPARE(in.readShortString(), QByteArray("abc"));
    QVERIFY(in.overrun());
    // A half Int32 reads as 0.
    BinaryStream half(QByteArray("\x01\x02", 2));
    // Two bytes are too few for an Int32, so no partial value is built from them.
    QCOMPARE(half.readInt32(), 0);
}

void TestBinaryStream::testBlockCountIsClamped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    // A count of 255 with three bytes left gives those three; 0x7fffffff gives the two left;
    // 0xfffffffe is -2 as a signed count and gives nothing; two bytes cannot hold the count at
    // all.
    QTest::newRow("count past the end") << QByteArray("\xff\x00\x00\x00" "abc", 7) << QByteArray("abc");
    QTest::newRow("huge count") << QByteArray("\xff\xff\xff\x7f" "ab", 6) << QByteArray("ab");
    QTest::newRow("negative count") << QByteArray("\xfe\xff\xff\xff" "ab", 6) << QByteArray();
    QTest::newRow("count cut short") << QByteArray("\x05\x00", 2) << QByteArray();
}

void TestBinaryStream::testBlockCountIsClamped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    BinaryStream in(bytes);
    QCOMPARE(in.readBlock(), expected);
    QVERIFY(in.overrun());
}

void TestBinaryStream::testShortStringOver255IsRefused()
{
    BinaryStream out;
    QVERIFY(out.writeShortString(QByteArray(255, 'a')));
    QVERIFY(!out.writeShortString(QByteArray(256, 'a')));
    // 255 bytes plus their one-byte length make 256.
    QCOMPARE(out.data().size(), 256); // nothing of the refused one was written
}

QTEST_GUILESS_MAIN(TestBinaryStream)
#include "TestBinaryStream.moc"
