/*
 * Runs WhoisParser::parse over inline answers and fixture files and checks both parts of the
 * WhoisAnswer it returns. The default locale for the test case is US English, so a parsed date
 * comes back as M/d/yyyy. The rows that need another locale set it just around the parse and
 * restore it before comparing. A value that reads as no date is kept as text, and a part that is
 * absent is WhoisAnswer::NotFound.
 */
#include "whois/WhoisParser.h"

#include "platform/DateText.h"

#include <QFile>
#include <QLocale>
#include <QTest>

// The registrar and expiry date taken out of WHOIS answers: every label the parser knows, in
// the layouts servers use, with the dates written as the locale's short date.
class TestWhoisParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void testAnswers_data();
    void testAnswers();
    void testFixtureFiles_data();
    void testFixtureFiles();
    void testMonthFirstIgnoresLocale_data();
    void testMonthFirstIgnoresLocale();
    void testLocaleDateKeepsItsBlanks_data();
    void testLocaleDateKeepsItsBlanks();
    void testStoredDateReadsBack_data();
    void testStoredDateReadsBack();
    void testDamagedAnswersGiveCleanParts();

private:
    static QString fixture(const QString& name);
};

void TestWhoisParser::initTestCase()
{
    // Every row of testAnswers expects US short dates: 2021-08-14 comes back as 8/14/2021.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestWhoisParser::cleanupTestCase()
{
    // Restores the C locale so later code in the process does not inherit the US default.
    QLocale::setDefault(QLocale::c());
}

QString TestWhoisParser::fixture(const QString& name)
{
    QFile file(QStringLiteral(QUILLORY_FIXTURES "/whois/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

void TestWhoisParser::testAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("registrar");
    const QString nf = WhoisAnswer::NotFound;

    // clang-format off
    QTest::newRow("empty output") << "" << nf << nf;
    QTest::newRow("no marker") << "Domain Name: EXAMPLE.NET\nStatus: active\n" << nf << nf;
    QTest::newRow("registry expiry date")
        << "   Registrar: Example Registrar, Inc.\n   Registry Expiry Date: 2021-08-14T04:00:00Z\n"
        << "8/14/2021" << "Example Registrar, Inc.";
    QTest::newRow("expiration date day-month-year")
        << "Registrar: Example Registrar\nExpiration Date: 14-aug-2021\n" << "8/14/2021" << "Example Registrar";
    QTest::newRow("domain expiration date, two blanks")
        << "Domain Expiration Date:  Sun Aug 13 23:59:59 GMT 2023\n" << "8/13/2023" << nf;
    QTest::newRow("domain expiration date, even blanks")
        << "Domain Expiration Date:" + QString(22, u' ') + "Sun Aug 13 23:59:59 GMT 2023\n" << "8/13/2023" << nf;
    QTest::newRow("domain expiration date, odd blanks")
        << "Domain Expiration Date: Sun Aug 13 23:59:59 GMT 2023\n" << "8/13/2023" << nf;
    QTest::newRow("registrar on its own line with Name:")
        << "Registrar:\n    Name: Example Registrar\n" << nf << "Example Registrar";
    QTest::newRow("registrar on its own line keeps first letter")
        << "Registrar:\nExample Registrar Ltd [Tag = EXAMPLE]\n" << nf << "Example Registrar Ltd [Tag = EXAMPLE]";
    QTest::newRow("registrar after an empty line")
        << "Registrar:\n\nExample Registrar\n" << nf << "Example Registrar";
    QTest::newRow("empty registrar ends the search")
        << "Registrar: \nSponsoring Registrar:Other Registrar\n" << nf << nf;
    QTest::newRow("sponsoring registrar without blank")
        << "Sponsoring Registrar:Example Registrar LLC (R123-LROR)\nExpiration Date:14-Aug-2021 04:00:00 UTC\n"
        << "8/14/2021" << "Example Registrar LLC (R123-LROR)";
    QTest::newRow("lower-case marker") << "registrar: example registrar\n" << nf << "example registrar";
    QTest::newRow("registrar_name") << "registrar_name: Example Registrar AB\n" << nf << "Example Registrar AB";
    QTest::newRow("last line without line feed") << "Registrar: Example Registrar" << nf << "Example Registrar";
    QTest::newRow("CRLF line ends keep no carriage return")
        << "Registrar: Example Registrar\r\nRegistry Expiry Date: 2030-01-02T00:00:00Z\r\n"
        << "1/2/2030" << "Example Registrar";
    QTest::newRow("expiration date with time, ISO")
        << "Expiration Date: 2021-08-14 04:00:00+00:00\n" << "8/14/2021" << nf;
    QTest::newRow("expiration date in GMT form")
        << "Expiration Date: Sun Aug 13 23:59:59 GMT 2023\n" << "8/13/2023" << nf;
    QTest::newRow("renewal date with time")
        << "Renewal date:          2021.08.14 13:00:00\n" << "8/14/2021" << nf;
    // A renewal date that is no date still takes the expiry, kept as written, and the later
    // registry date does not replace it. In the indented Expiry date rows below, a registry date
    // does replace the earlier one.
    QTest::newRow("renewal date no date blocks registry date")
        << "Renewal date: soon-ish-later\nRegistry Expiry Date: 2021-08-14T04:00:00Z\n" << "soon-ish-later" << nf;
    QTest::newRow("record expires on") << "Record expires on 14 Aug 2021.\n" << "8/14/2021" << nf;
    QTest::newRow("expires, no blank") << "expires:2021-08-14\nexpires: 2021-08-14\n" << "8/14/2021" << nf;
    QTest::newRow("expires, date longer than ten") << "expires: 31-Jul-2025\n" << "7/31/2025" << nf;
    QTest::newRow("expires, month name first") << "expires: Jul 31, 2025\n" << "7/31/2025" << nf;
    QTest::newRow("expires, no date kept whole") << "expires: when-the-contract-ends\n"
                                                 << "when-the-contract-ends" << nf;
    QTest::newRow("expire date") << "Expire Date: 2021-08-14\n" << "8/14/2021" << nf;
    QTest::newRow("domain expires") << "Domain expires:14 Aug 2021\n" << "8/14/2021" << nf;
    QTest::newRow("domain_datebilleduntil")
        << "domain_datebilleduntil: 2021-08-14T00:00:00+02:00\n" << "8/14/2021" << nf;
    QTest::newRow("indented expiry date kept as written")
        << "        Expiry date:  14-Aug-2026\n" << "14-Aug-2026" << nf;
    QTest::newRow("registry date replaces indented expiry date")
        << "        Expiry date:  14-Aug-2026\nRegistry Expiry Date: 2026-08-15T00:00:00Z\n" << "8/15/2026" << nf;
    QTest::newRow("registry date empty") << "Registry Expiry Date: \n" << nf << nf;
    QTest::newRow("registry date impossible") << "Registry Expiry Date: 2021-13-45T00:00:00Z\n" << nf << nf;
    // Escape, bell and the trailing tab are removed, and the blank stays: "Evil\x1b Registrar"
    // becomes "Evil Registrar".
    QTest::newRow("control characters dropped")
        << QString("Registrar: Evil\x1b Registrar\x07\t\n") << nf << "Evil Registrar";
    // A registrar line of 5000 characters comes back as its first 256.
    QTest::newRow("endless registrar line cut")
        << "Registrar: " + QString(5000, u'R') + "\n" << nf << QString(256, u'R');
    // Only ASCII digits make a date: an NKo or full-width digit is no year, month or day.
    QTest::newRow("registry date with an NKo digit")
        << QString::fromUtf8("Registry Expiry Date: 2143߉-09-19T04:00:00Z\n") << nf << nf;
    QTest::newRow("expiration date with an NKo digit")
        << QString::fromUtf8("Expiration Date: 9/19/214߉\n") << nf << nf;
    QTest::newRow("renewal date with a full-width year kept as written")
        << QString::fromUtf8("Renewal date: 19.09.２０２１\n") << QString::fromUtf8("19.09.２０２１") << nf;
    // clang-format on
}

void TestWhoisParser::testAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, expiry);
    QFETCH(QString, registrar);
    const WhoisAnswer parsed = WhoisParser::parse(answer);
    QCOMPARE(parsed.expiry, expiry);
    QCOMPARE(parsed.registrar, registrar);
    // joined() puts the expiry first and the registrar second, with <--> between them.
    QCOMPARE(parsed.joined(), expiry + "<-->" + registrar);
}

void TestWhoisParser::testFixtureFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("registrar");
    // Registry and registrar blocks: the registrar's own date comes first.
    QTest::newRow("two blocks") << "two-blocks.example.com.txt" << "8/13/2031" << "Example Registrar, Inc.";
    QTest::newRow("registry only") << "registry-only.example.org.txt" << "8/14/2027" << "Invented Names AB";
    QTest::newRow("indented layout") << "indented.example.uk.txt" << "14-Aug-2026"
                                     << "Example Registrar Ltd [Tag = EXAMPLE]";
    QTest::newRow("no match") << "nomatch.example.net.txt" << WhoisAnswer::NotFound << WhoisAnswer::NotFound;
}

void TestWhoisParser::testFixtureFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, expiry);
    QFETCH(QString, registrar);
    const WhoisAnswer parsed = WhoisParser::parse(fixture(file));
    QCOMPARE(parsed.expiry, expiry);
    QCOMPARE(parsed.registrar, registrar);
}

void TestWhoisParser::testMonthFirstIgnoresLocale_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expiry");
    // Day-first locale: 5 August stays 5 August, and the 14th is not thrown away.
    QTest::newRow("fifth") << "Expiration Date: 05-aug-2021\n" << "05/08/2021";
    QTest::newRow("fourteenth") << "Expiration Date: 14-aug-2021\n" << "14/08/2021";
    QTest::newRow("long form") << "Domain Expiration Date:  Sun Aug 03 23:59:59 GMT 2023\n" << "03/08/2023";
    // A server's own numeric date is read month first, whatever the user's settings.
    QTest::newRow("server's slashes") << "Renewal date: 08/05/2021\n" << "05/08/2021";
}

void TestWhoisParser::testMonthFirstIgnoresLocale()
{
    QFETCH(QString, answer);
    QFETCH(QString, expiry);
    // The default is restored before QCOMPARE, because a failed comparison returns at once and
    // would leave the UK locale set for every later row.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const WhoisAnswer parsed = WhoisParser::parse(answer);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(parsed.expiry, expiry);
}

void TestWhoisParser::testLocaleDateKeepsItsBlanks_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("blanksInShortDate");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expiry");
    const QString registry = QStringLiteral("Registry Expiry Date: 2028-03-01T04:00:00Z\n");
    // clang-format off
    QTest::newRow("US") << "en_US" << false << registry << "3/1/2028";
    QTest::newRow("UK") << "en_GB" << false << registry << "01/03/2028";
    QTest::newRow("Slovak, registry date") << "sk_SK" << true << registry << "1. 3. 2028";
    QTest::newRow("Slovak, day-month-year") << "sk_SK" << true << "Expiration Date: 01-mar-2028\n" << "1. 3. 2028";
    QTest::newRow("Slovak, long form") << "sk_SK" << true
                                       << "Domain Expiration Date:  Wed Mar 01 23:59:59 GMT 2028\n" << "1. 3. 2028";
    QTest::newRow("Hungarian, renewal date") << "hu_HU" << true << "Renewal date: 2028-03-01\n" << "2028. 03. 01.";
    // A value that is no date is still kept without its blanks.
    QTest::newRow("Hungarian, no date") << "hu_HU" << true << "record expires on 1 Mix 2028\n" << "1Mix2028";
    // clang-format on
}

void TestWhoisParser::testLocaleDateKeepsItsBlanks()
{
    QFETCH(QString, locale);
    QFETCH(bool, blanksInShortDate);
    QFETCH(QString, answer);
    QFETCH(QString, expiry);
    // The row is only worth its name while the locale really writes blanks in its short date.
    QCOMPARE(QLocale(locale).dateFormat(QLocale::ShortFormat).contains(u' '), blanksInShortDate);
    // The default is restored before comparing here too, for the same reason.
    QLocale::setDefault(QLocale(locale));
    const WhoisAnswer parsed = WhoisParser::parse(answer);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(parsed.expiry, expiry);
}

void TestWhoisParser::testStoredDateReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("answer");
    const char* const answers[][2] = {
        {"registry", "Registry Expiry Date: 2031-01-05T04:00:00Z\n"},
        {"day-month-year", "Expiration Date: 05-jan-2031\n"},
        {"long form", "Domain Expiration Date:  Sun Jan 05 23:59:59 GMT 2031\n"},
        {"renewal", "Renewal date: 2031-01-05\n"},
    };
    // Seven locales times four answers give 28 rows, each named locale then answer, such as
    // "de_DE, renewal". Every answer gives 5 January 2031, whose day and month differ, so a
    // swapped reading would show.
    for (const char* locale : {"en_US", "en_GB", "fr_FR", "de_DE", "ja_JP", "sk_SK", "hu_HU"})
        for (const auto& [name, answer] : answers)
            QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale) << QString::fromLatin1(answer);
}

void TestWhoisParser::testStoredDateReadsBack()
{
    // The date a lookup stores is read as the same day by everything that reads it later.
    QFETCH(QString, locale);
    QFETCH(QString, answer);
    QLocale::setDefault(QLocale(locale));
    const WhoisAnswer parsed = WhoisParser::parse(answer);
    // Read back while the same locale is still the default, before US English is restored.
    const std::optional<QDate> back = DateText::parse(parsed.expiry);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(back, std::optional<QDate>(QDate(2031, 1, 5)));
}

void TestWhoisParser::testDamagedAnswersGiveCleanParts()
{
    // Every cut-off of every answer (a server hanging up mid-line): a result, never a crash, and
    // no line break or other control character in either part.
    for (const QString& file : {QStringLiteral("two-blocks.example.com.txt"),
                                QStringLiteral("registry-only.example.org.txt"),
                                QStringLiteral("indented.example.uk.txt")}) {
        const QString answer = fixture(file);
        // n runs up to the size inclusive, so there are size + 1 parses, from the empty answer to
        // the whole one.
        for (qsizetype n = 0; n <= answer.size(); ++n) {
            const WhoisAnswer parsed = WhoisParser::parse(QStringView(answer).left(n));
            for (const QString& part : {parsed.expiry, parsed.registrar}) {
                // A part that a cut leaves unfound must still come back non-empty.
                QVERIFY(!part.isEmpty());
                for (QChar c : part)
                    QVERIFY2(c.category() != QChar::Other_Control, qPrintable(file + " at " + QString::number(n)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestWhoisParser)
#include "TestWhoisParser.moc"
