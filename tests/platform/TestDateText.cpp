/*
 * Checks DateText's reading and showing of dates against fixed inputs, each under a locale the
 * test names or sets. A table of accepted and refused texts is read under the C locale; further
 * tables show that a locale's own short form wins when a text is ambiguous while general readings
 * still apply. A sweep over every Qt locale checks that each shown date reads back as the same
 * day. Tests that change the process-wide default locale set it back to C before the next test,
 * since parse and toDisplay without a locale argument follow that default.
 */
#include "platform/DateText.h"

#include <QLocale>
#include <QTest>

// Expiry texts arrive from WHOIS servers, CSV files and typing; the reader must take the common
// shapes, read every date the program itself shows as the day it was, and refuse everything else.
// Every test names its locale: the machine's own never decides a result.
class TestDateText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An invalid QDate in the expected column marks a text that must be refused, so one table
    // covers both outcomes.
    void testParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: not a date

        QTest::newRow("ISO") << "2026-03-15" << QDate(2026, 3, 15);
        QTest::newRow("ISO with time and zone") << "2026-03-15T04:00:00Z" << QDate(2026, 3, 15);
        QTest::newRow("ISO with fractions") << "2026-03-15T04:00:00.0Z" << QDate(2026, 3, 15);
        QTest::newRow("ISO with blank time") << "2026-03-15 04:00:00 UTC" << QDate(2026, 3, 15);
        QTest::newRow("year first dots") << "2026.03.15" << QDate(2026, 3, 15);
        QTest::newRow("year first slashes") << "2026/3/5" << QDate(2026, 3, 5);
        QTest::newRow("compact") << "20260315" << QDate(2026, 3, 15);
        // With no locale form to follow, two numbers both at most 12 around slashes are taken
        // month first: 03/04 is the 4th of March.
        QTest::newRow("slashes month first") << "03/04/2026" << QDate(2026, 3, 4);
        // 15 cannot be a month, so the only valid reading, day first, is taken.
        QTest::newRow("slashes day above 12") << "15/03/2026" << QDate(2026, 3, 15);
        QTest::newRow("dots day first") << "04.03.2026" << QDate(2026, 3, 4);
        QTest::newRow("dashes day first") << "04-03-2026" << QDate(2026, 3, 4);
        // Dashes are read day first as in the row above, but 15 is no month, so the month-first
        // reading is the one that fits.
        QTest::newRow("dashes month first by size") << "03-15-2026" << QDate(2026, 3, 15);
        // A two-digit year 26 becomes 2026.
        QTest::newRow("two-digit year is 20xx") << "3/15/26" << QDate(2026, 3, 15);
        QTest::newRow("month name first") << "March 15, 2026" << QDate(2026, 3, 15);
        QTest::newRow("abbreviated month, day first") << "15-Mar-2026" << QDate(2026, 3, 15);
        QTest::newRow("lower-case month") << "15-mar-26" << QDate(2026, 3, 15);
        QTest::newRow("capital month") << "15-MAR-2026" << QDate(2026, 3, 15);
        QTest::newRow("Sept") << "Sept 1 2026" << QDate(2026, 9, 1);
        QTest::newRow("weekday and zone") << "Tue Dec 1 2026 10:00:00 GMT" << QDate(2026, 12, 1);
        QTest::newRow("year month-name day") << "2026 Mar 15" << QDate(2026, 3, 15);
        QTest::newRow("blanks around") << "  2026-03-15  " << QDate(2026, 3, 15);
        QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);

        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("Not Found") << "Not Found" << QDate();
        QTest::newRow("free text") << "renew soon" << QDate();
        // 2026 is not a leap year, so the 29th of February does not exist and the text is refused
        // rather than moved to another day.
        QTest::newRow("no leap day") << "2026-02-29" << QDate();
        // 13 fails as a month in both orders, so neither reading gives a date.
        QTest::newRow("month 13 both ways") << "13/13/2026" << QDate();
        // Two numbers are not enough; no day is filled in.
        QTest::newRow("two numbers") << "03/2026" << QDate();
        QTest::newRow("three-digit year") << "3/15/202" << QDate();
        QTest::newRow("unknown word") << "15 Foo 2026" << QDate();
        QTest::newRow("mixed separators") << "15/03-2026" << QDate();
        // Trailing letters glued to the last number make the whole text fail rather than being cut
        // off.
        QTest::newRow("letters glued to number") << "2026-03-15abc" << QDate();
        // Five hundred digits must be refused without being read as a compact date.
        QTest::newRow("hostile length") << QString(500, QLatin1Char('1')) << QDate();
        // Only ASCII digits are digits: an input method's full-width year is no date, nor an NKo digit.
        QTest::newRow("full-width year") << QString::fromUtf8("14.08.２０１９") << QDate();
        QTest::newRow("full-width date") << QString::fromUtf8("２０１９-０８-１４") << QDate();
        QTest::newRow("NKo digit in the day") << QString::fromUtf8("2021-09-1߉") << QDate();
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٤/٠٨/٢٠١٩") << QDate();
        QTest::newRow("superscript digit") << QString::fromUtf8("2021-09-1²") << QDate();
    }

    // Both presence and value are compared, so a refused row fails if parse returns any date and
    // an accepted row fails on the wrong day.
    void testParse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const std::optional<QDate> got = DateText::parse(text, QLocale::c());
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected);
    }

    // German short dates use dots, so slashes get the general month-first reading, the same rule
    // the de_DE rows below rely on.
    void testParseIgnoresLocale()
    {
        // A German default locale must not turn 03/04 into the 3rd of April.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(DateText::parse(u"03/04/2026"), std::optional<QDate>(QDate(2026, 3, 4)));
        // Month names are not read in the default locale's language: a German month name is
        // refused even with German as the default.
        QCOMPARE(DateText::parse(u"15 März 2026"), std::optional<QDate>());
        QLocale::setDefault(QLocale::c());
    }

    // Every row except the refused ones expects the 5th of January 2031, chosen because both 5 and
    // 1 can be a month, so only the locale's order decides.
    void testLocaleOrderFirst_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        const QDate jan5(2031, 1, 5);
        // clang-format off
        QTest::newRow("en_GB own form") << "en_GB" << "05/01/2031" << jan5;
        QTest::newRow("en_GB typed short") << "en_GB" << "5/1/31" << jan5;
        QTest::newRow("fr_FR own form") << "fr_FR" << "05/01/2031" << jan5;
        QTest::newRow("en_US own form") << "en_US" << "1/5/2031" << jan5;
        // The American short form is month first, so the same text that reads as the 5th of
        // January in en_GB is the 1st of May here.
        QTest::newRow("en_US reads 05/01 as May") << "en_US" << "05/01/2031" << QDate(2031, 5, 1);
        QTest::newRow("de_DE two-digit year") << "de_DE" << "05.01.31" << jan5;
        QTest::newRow("sk_SK with blanks") << "sk_SK" << "5. 1. 2031" << jan5;
        QTest::newRow("hu_HU year first") << "hu_HU" << "2031. 01. 05." << jan5;
        QTest::newRow("ja_JP year first") << "ja_JP" << "2031/01/05" << jan5;
        QTest::newRow("bg_BG with its year word") << "bg_BG" << QString::fromUtf8("5.01.2031 г.") << jan5;
        // What older files and other programs wrote stays readable.
        QTest::newRow("en_GB month-first text that only fits so") << "en_GB" << "1/13/2031" << QDate(2031, 1, 13);
        QTest::newRow("en_GB ISO") << "en_GB" << "2031-01-05" << jan5;
        QTest::newRow("en_GB month name") << "en_GB" << "Jan 5, 2031" << jan5;
        QTest::newRow("en_US dots stay day first") << "en_US" << "05.01.2031" << jan5;
        QTest::newRow("de_DE slashes stay month first") << "de_DE" << "01/05/2031" << jan5;
        // 31 fails as a month in both orders, so even the fallback readings give nothing.
        QTest::newRow("en_GB no such day either way") << "en_GB" << "31/31/2031" << QDate();
        QTest::newRow("en_GB full-width digits") << "en_GB" << QString::fromUtf8("05/01/２０３１") << QDate();
        // clang-format on
    }

    void testLocaleOrderFirst()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // QLocale is built from the row's name such as "en_GB"; the same presence-and-value
        // comparison as testParse follows.
        const std::optional<QDate> got = DateText::parse(text, QLocale(locale));
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected);
    }

    // Every value is taken under the default it needs, and C is restored before any QCOMPARE,
    // because a failing QCOMPARE returns from the test and would leave a British or American
    // default for later tests.
    void testDefaultLocaleDecides()
    {
        // Callers pass no locale: the default one (the user's) is the one that counts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const std::optional<QDate> british = DateText::parse(u"05/01/2031");
        const QString shown = DateText::toDisplay(QDate(2031, 1, 5));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const std::optional<QDate> american = DateText::parse(u"05/01/2031");
        QLocale::setDefault(QLocale::c());
        QCOMPARE(british, std::optional<QDate>(QDate(2031, 1, 5)));
        QCOMPARE(shown, QStringLiteral("05/01/2031"));
        QCOMPARE(american, std::optional<QDate>(QDate(2031, 5, 1)));
    }

    void testEveryLocaleReadsBackItsOwnDates()
    {
        // Whatever locale the user has, the date shown is the date read: days on both sides of 12,
        // month ends and a leap day, in every locale Qt knows (native digits, right-to-left marks,
        // words after the year included).
        const QDate days[] = {QDate(2031, 1, 5), QDate(2030, 11, 3), QDate(2031, 12, 31), QDate(2028, 2, 29),
                              QDate(2030, 3, 12)};
        // matchingLocales with all three wildcards lists every locale Qt has data for.
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Guards against an empty or tiny list, which would let the loop below pass without
        // checking anything.
        QVERIFY(locales.size() > 100);
        for (const QLocale& locale : locales) {
            for (const QDate& day : days) {
                const QString shown = DateText::toDisplay(day, locale);
                // QString::number gives the year as four ASCII digits, so toDisplay must neither
                // shorten the year nor write it in other digits.
                QVERIFY2(shown.contains(QString::number(day.year())), qPrintable(locale.name() + ": " + shown));
                // Each text is read back under the locale that produced it, so every locale's own
                // form, marks and year words must be understood.
                QVERIFY2(DateText::parse(shown, locale) == day, qPrintable(locale.name() + ": " + shown));
            }
        }
    }

    void testReachedFromStartOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("reached");
        // All rows test against the 15th of June 2026 (or the long-past 1999 date): an expiry
        // counts as reached from 00:00 on its day.
        const QDate day(2026, 6, 15);
        QTest::newRow("today at midnight") << "2026-06-15" << QDateTime(day, QTime(0, 0)) << true;
        QTest::newRow("today late") << "2026-06-15" << QDateTime(day, QTime(23, 59)) << true;
        // One second before midnight on the day before is still not reached.
        QTest::newRow("the evening before") << "2026-06-15" << QDateTime(day.addDays(-1), QTime(23, 59, 59)) << false;
        QTest::newRow("long past") << "1999-01-01" << QDateTime(day, QTime(12, 0)) << true;
        // A text that is no date is never reached, whatever the time.
        QTest::newRow("not a date never reached") << "Not Found" << QDateTime(day, QTime(12, 0)) << false;
    }

    void testReachedFromStartOfDay()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(bool, reached);
        QCOMPARE(DateText::isReached(text, now), reached);
    }

    void testDisplayHasFourDigitYear_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // No padding in the US form; only the year is forced to four digits.
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "3/5/2026";
        QTest::newRow("UK, day first") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "05/03/2026";
        QTest::newRow("France") << QLocale(QLocale::French, QLocale::France) << "05/03/2026";
        QTest::newRow("Japan") << QLocale(QLocale::Japanese, QLocale::Japan) << "2026/03/05";
        // Arabic digits are replaced by ASCII ones, while the right-to-left marks after the day
        // and the month stay in the text.
        QTest::newRow("Egypt, ASCII digits") << QLocale(QLocale::Arabic, QLocale::Egypt)
                                             << QString::fromUtf8("5\u200F/3\u200F/2026");
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << "05.03.2026";
        QTest::newRow("Slovakia, blanks") << QLocale(QLocale::Slovak, QLocale::Slovakia) << "5. 3. 2026";
        QTest::newRow("Hungary, year first") << QLocale(QLocale::Hungarian, QLocale::Hungary) << "2026. 03. 05.";
    }

    void testDisplayHasFourDigitYear()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // toDisplay is called without a locale, so the default set here decides the form; C is
        // restored before the comparison for the same reason as in testDefaultLocaleDecides.
        QLocale::setDefault(locale);
        const QString shown = DateText::toDisplay(QDate(2026, 3, 5));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(shown, expected);
        // What we show must read back as the same day.
        QCOMPARE(DateText::parse(shown, locale), std::optional<QDate>(QDate(2026, 3, 5)));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDateText)
#include "TestDateText.moc"
