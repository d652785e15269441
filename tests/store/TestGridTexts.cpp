/*
 * Tests GridTexts, which turns grid rows (lists of string lists) into one text per GridTextFormat
 * and reads them back. Each format supplies a field separator, a row separator and a field count.
 * Rows short of the field count are padded with empty values, and extra fields are dropped on
 * reading. Text holding no separator inside a value is written plainly, with backslashes left as
 * typed. If a value holds a separator or starts with EscapeMark, the text begins with the mark and
 * is backslash-escaped. Unmarked older texts still read as before. mask yields one bullet per
 * character.
 */
#include "store/GridTexts.h"

#include <QTest>

using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(GridTextFormat)

namespace
{
// EscapeMark as a string, so it can be joined into the expected texts.
const QString Mark = QString(GridTexts::EscapeMark);
} // namespace

class TestGridTexts : public QObject
{
    Q_OBJECT

private slots:
    void testEncodeAndReadBack_data();
    void testEncodeAndReadBack();
    void testOlderTextsRead_data();
    void testOlderTextsRead();
    void testEscapedTextNeverSplitsAValue_data();
    void testEscapedTextNeverSplitsAValue();
    void testMaskCountsCharacters_data();
    void testMaskCountsCharacters();
};

// Every row: the rows, the exact text written, and the rows read back from it.
void TestGridTexts::testEncodeAndReadBack_data()
{
    QTest::addColumn<GridTextFormat>("format");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("readBack");

    const Rows login{{"cPanel", "bob", "s3cret", "https://example.com/cpanel"}};
    // An empty grid writes empty text and reads back no rows.
    QTest::newRow("empty grid") << GridTexts::emails() << Rows{} << QString() << Rows{};
    // Three empty values are still written, as two bare separators.
    QTest::newRow("e-mail row of empty values") << GridTexts::emails() << Rows{{"", "", ""}} << QStringLiteral("||")
                                                << Rows{{"", "", ""}};
    QTest::newRow("two e-mail rows")
        << GridTexts::emails() << Rows{{"a@x.org", "a", "pw"}, {"b@x.org", "b", ""}}
        << QStringLiteral("a@x.org|a|pw<--==-->b@x.org|b|") << Rows{{"a@x.org", "a", "pw"}, {"b@x.org", "b", ""}};
    QTest::newRow("login, plain") << GridTexts::logins() << login
                                  << QStringLiteral("cPanel|bob|s3cret|https://example.com/cpanel") << login;
    QTest::newRow("database keeps six fields, prefix last")
        << GridTexts::databases() << Rows{{"db.x.org", "u", "p", "shop", "MySQL", "wp_"}}
        << QStringLiteral("db.x.org|u|p|shop|MySQL|wp_") << Rows{{"db.x.org", "u", "p", "shop", "MySQL", "wp_"}};
    // The two-value row is padded to the database format's six fields before writing.
    QTest::newRow("short row is padded")
        << GridTexts::databases() << Rows{{"db", "u"}} << QStringLiteral("db|u||||") << Rows{{"db", "u", "", "", "", ""}};
    // No value holds a separator, so the text is left unmarked and its backslashes are written
    // unchanged.
    QTest::newRow("backslash alone stays as typed")
        << GridTexts::logins() << Rows{{"C:\\x", "dom\\user", "p\\w", ""}} << QStringLiteral("C:\\x|dom\\user|p\\w|")
        << Rows{{"C:\\x", "dom\\user", "p\\w", ""}};
    QTest::newRow("password holding the field separator")
        << GridTexts::logins() << Rows{{"cPanel", "bob", "ab|cd", "x.org"}}
        << Mark + QStringLiteral("cPanel|bob|ab\\|cd|x.org") << Rows{{"cPanel", "bob", "ab|cd", "x.org"}};
    QTest::newRow("value holding the row separator")
        << GridTexts::emails() << Rows{{"a", "u", "x<--==-->y"}, {"b", "", ""}}
        << Mark + QStringLiteral("a|u|x\\<--==-->y<--==-->b||") << Rows{{"a", "u", "x<--==-->y"}, {"b", "", ""}};
    // Once marked, each backslash is doubled and each bar inside a value is escaped: a\, | and \|
    // become a\\, \| and \\\|, joined by plain bars.
    QTest::newRow("escaped text doubles backslashes")
        << GridTexts::emails() << Rows{{"a\\", "|", "\\|"}} << Mark + QStringLiteral("a\\\\|\\||\\\\\\|")
        << Rows{{"a\\", "|", "\\|"}};
    // The value starts with the mark, so the text is marked too; the reader drops one mark and
    // keeps the second as data.
    QTest::newRow("value starting with the mark")
        << GridTexts::emails() << Rows{{Mark + "a", "", ""}} << Mark + Mark + QStringLiteral("a||")
        << Rows{{Mark + "a", "", ""}};
    QTest::newRow("DNS entries with an empty one")
        << GridTexts::dns() << Rows{{"ns1"}, {""}, {"ns2"}} << QStringLiteral("ns1[.DNS.][.DNS.]ns2")
        << Rows{{"ns1"}, {""}, {"ns2"}};
    // No round trip here: one empty DNS row writes empty text, which reads back as no rows.
    QTest::newRow("DNS grid whose only row is empty reads back empty")
        << GridTexts::dns() << Rows{{""}} << QString() << Rows{};
    QTest::newRow("DNS entry holding the separator")
        << GridTexts::dns() << Rows{{"a[.DNS.]b"}, {"c"}} << Mark + QStringLiteral("a\\[.DNS.]b[.DNS.]c")
        << Rows{{"a[.DNS.]b"}, {"c"}};
    // The sub-domain format splits only on [.SUBD.], so a bar needs no escaping and the text stays
    // unmarked.
    QTest::newRow("sub-domain with a bar is no separator here")
        << GridTexts::subdomains() << Rows{{"w|w"}, {"x"}} << QStringLiteral("w|w[.SUBD.]x") << Rows{{"w|w"}, {"x"}};
    // Eleven single-field owner rows: the text holds ten [.OWN.] separators, with empty values
    // around the e-mail.
    QTest::newRow("owner email line among empty ones")
        << GridTexts::owner() << Rows{{""}, {"me@x.org"}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {""}}
        << QStringLiteral("[.OWN.]me@x.org") + QStringLiteral("[.OWN.]").repeated(9)
        << Rows{{""}, {"me@x.org"}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {""}};
}

void TestGridTexts::testEncodeAndReadBack()
{
    QFETCH(GridTextFormat, format);
    QFETCH(Rows, rows);
    QFETCH(QString, text);
    QFETCH(Rows, readBack);
    const QString written = GridTexts::encode(rows, format);
    QCOMPARE(written, text);
    QCOMPARE(GridTexts::decode(written, format), readBack);
}

// Texts written before values could hold a separator read exactly as they always did.
void TestGridTexts::testOlderTextsRead_data()
{
    QTest::addColumn<GridTextFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("missing fields read empty")
        << GridTexts::databases() << QStringLiteral("db|u|p|shop|MySQL") << Rows{{"db", "u", "p", "shop", "MySQL", ""}};
    // Five fields in an unmarked e-mail text are cut to the format's three.
    QTest::newRow("extra fields are dropped")
        << GridTexts::emails() << QStringLiteral("a|b|c|d|e") << Rows{{"a", "b", "c"}};
    // The empty middle row is padded to three empty values.
    QTest::newRow("empty row between two")
        << GridTexts::emails() << QStringLiteral("a||<--==--><--==-->b||") << Rows{{"a", "", ""}, {"", "", ""}, {"b", "", ""}};
    // In unmarked text a backslash escapes nothing: "u\" still ends at the bar, and "p\\" keeps
    // both backslashes.
    QTest::newRow("backslashes are plain text")
        << GridTexts::logins() << QStringLiteral("n|u\\|p\\\\|") << Rows{{"n", "u\\", "p\\\\", ""}};
    QTest::newRow("owner text of three fields")
        << GridTexts::owner() << QStringLiteral("Ann[.OWN.]ann@x.org[.OWN.]555")
        << Rows{{"Ann"}, {"ann@x.org"}, {"555"}};
}

void TestGridTexts::testOlderTextsRead()
{
    QFETCH(GridTextFormat, format);
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(GridTexts::decode(text, format), rows);
}

// Awkward values in every grid come back as typed, whatever their neighbours hold.
void TestGridTexts::testEscapedTextNeverSplitsAValue_data()
{
    QTest::addColumn<GridTextFormat>("format");
    QTest::addColumn<QString>("awkward");
    const QStringList values{"ab|cd", "|", "||", "\\", "a\\|b", "<--==-->", "<", "x<--==--", "[.DNS.]", "[.OWN.]",
                             "[", "\\[", Mark, Mark + "|", "end\\"};
    const QList<std::pair<const char*, GridTextFormat>> formats{
        {"emails", GridTexts::emails()}, {"logins", GridTexts::logins()}, {"databases", GridTexts::databases()},
        {"dns", GridTexts::dns()},       {"subdomains", GridTexts::subdomains()}, {"owner", GridTexts::owner()}};
    for (const auto& [name, format] : formats) {
        for (const QString& value : values)
            QTest::addRow("%s %s", name, qPrintable(value)) << format << value;
    }
}

void TestGridTexts::testEscapedTextNeverSplitsAValue()
{
    QFETCH(GridTextFormat, format);
    QFETCH(QString, awkward);
    Rows rows;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int f = 0; f < format.fieldCount; ++f)
            row.append((r + f) % 2 ? awkward : awkward + QString::number(f));
        rows.append(row);
    }
    QCOMPARE(GridTexts::decode(GridTexts::encode(rows, format), format), rows);
    // Alone in the first place too, where the mark is looked for.
    const Rows single{QStringList(format.fieldCount, awkward)};
    QCOMPARE(GridTexts::decode(GridTexts::encode(single, format), format), single);
}

void TestGridTexts::testMaskCountsCharacters_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("bullets");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("secret") << 6;
    QTest::newRow("accented letters") << QStringLiteral("pässwörd") << 8;
    // The key emoji takes two UTF-16 units but yields one bullet, so mask counts code points, not
    // units.
    QTest::newRow("emoji outside the basic plane") << QStringLiteral("a\U0001F511b") << 3;
}

void TestGridTexts::testMaskCountsCharacters()
{
    QFETCH(QString, password);
    QFETCH(int, bullets);
    // Each character is masked as U+2022, the bullet.
    QCOMPARE(GridTexts::mask(password), QString(bullets, QChar(0x2022)));
}

QTEST_GUILESS_MAIN(TestGridTexts)
#include "TestGridTexts.moc"
