/*
 * Tests a text splitter and an escaping join. split cuts text at every separator. join escapes
 * each piece and puts the separator between them, and splitUnescaped cuts only at the separators
 * join put there and undoes the escaping. Table rows check fixed cases, and a random round trip
 * checks the rest.
 */
#include "store/TextPieces.h"

#include <QRandomGenerator>
#include <QTest>

class TestTextPieces : public QObject
{
    Q_OBJECT

private slots:
    void testSplit_data();
    void testSplit();
    void testEscapedPiecesNeverHoldTheSeparator_data();
    void testEscapedPiecesNeverHoldTheSeparator();
    void testEscapeIsReversibleForAnyText();
};

void TestTextPieces::testSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    // Text is cut at each separator, so n separators give n+1 pieces: "[DNS]" alone is two empty
    // pieces, but text with no characters is no piece at all.
    QTest::newRow("empty text gives no piece") << QString() << QStringList{};
    QTest::newRow("one piece") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("leading separator") << QStringLiteral("[DNS]a[DNS]b") << QStringList{"", "a", "b"};
    QTest::newRow("separators meet") << QStringLiteral("a[DNS][DNS]b") << QStringList{"a", "", "b"};
    QTest::newRow("trailing separator") << QStringLiteral("a[DNS]") << QStringList{"a", ""};
    QTest::newRow("separator alone") << QStringLiteral("[DNS]") << QStringList{"", ""};
}

void TestTextPieces::testSplit()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(TextPieces::split(text, u"[DNS]"), pieces);
}

void TestTextPieces::testEscapedPiecesNeverHoldTheSeparator_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("separator");
    QTest::newRow("record separator in a note")
        << QStringList{"before +=+=+= after", "x"} << QStringLiteral("+=+=+=");
    QTest::newRow("overlapping occurrences") << QStringList{"+=+=+=+=+=", "+=+=+=+="} << QStringLiteral("+=+=+=");
    QTest::newRow("field separator inside") << QStringList{"a\\-.-1z\\b", "c"} << QStringLiteral("\\-.-1z\\");
    QTest::newRow("piece ending in all but the last character")
        << QStringList{"ends with \\-.-1z", "next"} << QStringLiteral("\\-.-1z\\");
    QTest::newRow("group marker") << QStringList{"Work [[=]] Home", "[[=]]"} << QStringLiteral("[[=]]");
    QTest::newRow("joiners typed by the user")
        << QStringList{QStringLiteral("[DNS\u2060]"), QStringLiteral("[DNS\u2060\u2060")} << QStringLiteral("[DNS]");
}

void TestTextPieces::testEscapedPiecesNeverHoldTheSeparator()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, separator);
    const QString joined = TextPieces::join(pieces, separator);
    // Plain split must find exactly the separators join put in. So no escaped piece may hold the
    // separator, not where it overlaps itself, and not where a piece's end and the next separator
    // make one together.
    QCOMPARE(TextPieces::split(joined, separator).size(), pieces.size());
    QCOMPARE(TextPieces::splitUnescaped(joined, separator), pieces);
}

void TestTextPieces::testEscapeIsReversibleForAnyText()
{
    // Random texts over the separators' own characters and the joiner hit every overlap.
    auto* random = QRandomGenerator::global();
    // The alphabet holds every character of both separators, the word joiner and one other letter,
    // so random pieces often hold whole or partial separators.
    const QString alphabet = QStringLiteral("+=\\-.1z\u2060x");
    for (const QString& separator : {QStringLiteral("+=+=+="), QStringLiteral("\\-.-1z\\")}) {
        for (int round = 0; round < 20000; ++round) {
            QStringList pieces;
            // One to three pieces of up to 13 characters each, for 20000 rounds per separator.
            const int count = 1 + int(random->bounded(3));
            for (int p = 0; p < count; ++p) {
                QString piece;
                const int length = int(random->bounded(14));
                for (int i = 0; i < length; ++i)
                    piece.append(alphabet[random->bounded(int(alphabet.size()))]);
                pieces.append(piece);
            }
            if (pieces == QStringList{QString()})
                continue; // one empty piece is the empty text, which has no piece by definition
            const QString joined = TextPieces::join(pieces, separator);
            const QStringList back = TextPieces::splitUnescaped(joined, separator);
            // The first mismatch fails the test and shows both lists, each with its pieces joined
            // by a bar.
            if (back != pieces)
                QFAIL(qPrintable(QStringLiteral("pieces %1 came back as %2").arg(pieces.join(u'|'), back.join(u'|'))));
        }
    }
}

QTEST_GUILESS_MAIN(TestTextPieces)
#include "TestTextPieces.moc"
