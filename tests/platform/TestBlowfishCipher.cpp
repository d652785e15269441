/*
 * Checks BlowfishCipher in CBC mode: the output is the eight-byte IV followed by the enciphered
 * blocks of the padded text, and an eight-byte text gets a whole extra block, as the 24-byte known
 * answer shows. encrypt draws a fresh random IV unless one is passed, decrypt gives an empty
 * optional for input it cannot accept, and decryptInPlace leaves the plain text after the IV in
 * the caller's buffer and returns its length. A key of the wrong length makes the cipher invalid,
 * and it then neither enciphers nor deciphers.
 */
#include "platform/BlowfishCipher.h"

#include <QTest>

class TestBlowfishCipher : public QObject
{
    Q_OBJECT

private slots:
    void testKnownAnswer();
    void testRoundTrip_data();
    void testRoundTrip();
    void testRandomIvMakesEachCipherDifferent();
    void testDamagedInputIsAFailure_data();
    void testDamagedInputIsAFailure();
    void testWrongKeyIsAFailure();
    void testBadKeyLengthIsInvalid();
};

void TestBlowfishCipher::testKnownAnswer()
{
    // Blowfish test vector (key 0123456789ABCDEF, block 1111111111111111): with a zero IV the
    // first CBC block is the plain Blowfish block.
    const BlowfishCipher cipher(QByteArray::fromHex("0123456789ABCDEF"));
    QVERIFY(cipher.isValid());
    // A zero IV makes the first CBC block the plain Blowfish encryption, since the block is XORed
    // with zeros before enciphering.
    const QByteArray out = cipher.encrypt(QByteArray::fromHex("1111111111111111"), QByteArray(8, '\0'));
    QCOMPARE(out.size(), 24); // IV, the block, a whole block of padding
    QCOMPARE(out.mid(0, 8), QByteArray(8, '\0'));
    QCOMPARE(out.mid(8, 8).toHex(), QByteArray("61f9c3802281b096"));
}

void TestBlowfishCipher::testRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("seven bytes") << QByteArray("1234567");
    QTest::newRow("one block") << QByteArray("12345678");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße, 日本").toUtf8();
    QTest::newRow("large") << QByteArray(100003, 'q');
}

void TestBlowfishCipher::testRoundTrip()
{
    QFETCH(QByteArray, plain);
    const BlowfishCipher cipher("ZQHXPR2WXXRBE3L6");
    const QByteArray enc = cipher.encrypt(plain);
    // encryptedSize must predict the length exactly; for the one-block row that is 8 IV + 8 + 8
    // padding = 24.
    QCOMPARE(enc.size(), BlowfishCipher::encryptedSize(plain.size()));
    QCOMPARE(enc.size() % 8, 0);
    const auto dec = cipher.decrypt(enc);
    QVERIFY(dec.has_value());
    QCOMPARE(*dec, plain);
    // In place (the library's records): the plain text follows the IV in the same buffer.
    QByteArray buffer = enc;
    // decryptInPlace works on raw memory: it returns a length, and the text starts BlockSize bytes
    // in, right after the IV.
    const auto size = cipher.decryptInPlace(buffer.data(), buffer.size());
    QVERIFY(size.has_value());
    QCOMPARE(buffer.mid(BlowfishCipher::BlockSize, *size), plain);
}

void TestBlowfishCipher::testRandomIvMakesEachCipherDifferent()
{
    const BlowfishCipher cipher("ZQHXPR2WXXRBE3L6");
    // The two results differ only because each encryption draws its own IV.
    QVERIFY(cipher.encrypt("same text") != cipher.encrypt("same text"));
}

void TestBlowfishCipher::testDamagedInputIsAFailure_data()
{
    const BlowfishCipher cipher("ZQHXPR2WXXRBE3L6");
    // A fixed IV keeps the rows' bytes the same on every run.
    const QByteArray good = cipher.encrypt("some secret text", QByteArray("ivivivIV"));
    QByteArray badPadding = good;
    // Changing the last byte scrambles the whole last block on decryption, so its padding no
    // longer checks out.
    badPadding[badPadding.size() - 1] = char(badPadding[badPadding.size() - 1] ^ 0x55);
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("not whole blocks") << good.left(good.size() - 3);
    // An IV alone has no block after it, not even the padding block every encryption produces.
    QTest::newRow("IV only") << good.left(8);
    QTest::newRow("too short") << QByteArray("abc");
    QTest::newRow("last block damaged") << badPadding;
}

void TestBlowfishCipher::testDamagedInputIsAFailure()
{
    QFETCH(QByteArray, cipher);
    QVERIFY(!BlowfishCipher("ZQHXPR2WXXRBE3L6").decrypt(cipher).has_value());
    // QFETCH gave a local copy, so deciphering in place cannot change the row data for other uses.
    QVERIFY(!BlowfishCipher("ZQHXPR2WXXRBE3L6").decryptInPlace(cipher.data(), cipher.size()).has_value());
}

void TestBlowfishCipher::testWrongKeyIsAFailure()
{
    const QByteArray enc = BlowfishCipher("ZQHXPR2WXXRBE3L6").encrypt("a password", QByteArray("12345678"));
    // A wrong key must give no value at all, not garbled text.
    QVERIFY(!BlowfishCipher("ANOTHERKEY123456").decrypt(enc).has_value());
}

void TestBlowfishCipher::testBadKeyLengthIsInvalid()
{
    // A three-byte key is refused; the invalid cipher then gives empty output and no value instead
    // of working under a bad key.
    const BlowfishCipher shortKey("abc");
    QVERIFY(!shortKey.isValid());
    QVERIFY(shortKey.encrypt("x").isEmpty());
    QVERIFY(!shortKey.decrypt(QByteArray(16, 'a')).has_value());
}

QTEST_GUILESS_MAIN(TestBlowfishCipher)
#include "TestBlowfishCipher.moc"
