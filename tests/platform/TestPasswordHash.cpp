/*
 * Checks the PasswordHash contract. hash() turns a password into a salted
 * "pbkdf2-sha256$iterations$salt$digest" text, and verify() checks a password against either such
 * a text or a plain stored password. upgraded() turns plain stored passwords into hashes. Text
 * that does not parse as a hash, however close it comes, falls back to the plain comparison.
 */
#include "platform/PasswordHash.h"

#include <QTest>

class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void testHashVerifiesOnlyTheSamePassword();
    void testSaltMakesEachHashDifferent();
    void testPlainStoredPasswordIsAcceptedAndUpgraded();
    void testDamagedHashTextsAreNotHashes_data();
    void testDamagedHashTextsAreNotHashes();
};

void TestPasswordHash::testHashVerifiesOnlyTheSamePassword()
{
    const QString stored = PasswordHash::hash(QStringLiteral("Geheimnis ü"), 1000);
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$1000$")));
    QVERIFY(!stored.contains(QLatin1String("Geheimnis")));
    QVERIFY(PasswordHash::verify(QStringLiteral("Geheimnis ü"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("geheimnis ü"), stored)); // compared exactly
    QVERIFY(!PasswordHash::verify(QString(), stored));
    // Fits the library's enciphered short field (at most 239 bytes of plain text).
    QVERIFY(PasswordHash::hash(QString(500, QLatin1Char('x'))).toUtf8().size() <= 239);
}

void TestPasswordHash::testSaltMakesEachHashDifferent()
{
    // The same password and count give two different texts, so each call draws a fresh salt.
    QVERIFY(PasswordHash::hash(QStringLiteral("pw"), 1000) != PasswordHash::hash(QStringLiteral("pw"), 1000));
    // An empty password gives an empty text, not a hash of the empty string.
    QVERIFY(PasswordHash::hash(QString()).isEmpty());
}

void TestPasswordHash::testPlainStoredPasswordIsAcceptedAndUpgraded()
{
    QVERIFY(PasswordHash::verify(QStringLiteral("old"), QStringLiteral("old")));
    QVERIFY(!PasswordHash::verify(QStringLiteral("OLD"), QStringLiteral("old")));
    const QString upgraded = PasswordHash::upgraded(QStringLiteral("old"));
    QVERIFY(PasswordHash::isHashed(upgraded));
    QVERIFY(PasswordHash::verify(QStringLiteral("old"), upgraded));
    // Upgrading is idempotent: a text that is already hashed comes back unchanged rather than
    // being hashed again.
    QCOMPARE(PasswordHash::upgraded(upgraded), upgraded);
    QCOMPARE(PasswordHash::upgraded(QString()), QString());
}

void TestPasswordHash::testDamagedHashTextsAreNotHashes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("hunter2");
    QTest::newRow("missing part") << QStringLiteral("pbkdf2-sha256$1000$c2FsdA==");
    QTest::newRow("zero iterations") << QStringLiteral("pbkdf2-sha256$0$c2FsdA==$") + QString(44, QLatin1Char('A'));
    // Here the digest field is 44 base64 characters ending in one '=', which decodes to 32 bytes,
    // so only the iteration count is out of range.
    QTest::newRow("absurd iterations") << QStringLiteral("pbkdf2-sha256$999999999$c2FsdA==$") + QString(43, QLatin1Char('A')) + QLatin1Char('=');
    QTest::newRow("bad base64") << QStringLiteral("pbkdf2-sha256$1000$!!$!!");
}

void TestPasswordHash::testDamagedHashTextsAreNotHashes()
{
    QFETCH(QString, text);
    QVERIFY(!PasswordHash::isHashed(text));
    // Since parsing failed, verify compares the text as a plain stored password, so it matches
    // itself.
    QVERIFY(PasswordHash::verify(text, text)); // taken as a plain password
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "TestPasswordHash.moc"
