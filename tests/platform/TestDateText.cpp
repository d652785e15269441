#include "platform/DateText.h"

#include <QLocale>
#include <QTest>

// Expiry texts arrive from WHOIS servers, CSV files and typing; the reader must take the common
// shapes and refuse everything else without guessing from the machine's locale.
class TestDateText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("slashes month first") << "03/04/2026" << QDate(2026, 3, 4);
        QTest::newRow("slashes day above 12") << "15/03/2026" << QDate(2026, 3, 15);
        QTest::newRow("dots day first") << "04.03.2026" << QDate(2026, 3, 4);
        QTest::newRow("dashes day first") << "04-03-2026" << QDate(2026, 3, 4);
        QTest::newRow("dashes month first by size") << "03-15-2026" << QDate(2026, 3, 15);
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
        QTest::newRow("no leap day") << "2026-02-29" << QDate();
        QTest::newRow("month 13 both ways") << "13/13/2026" << QDate();
        QTest::newRow("two numbers") << "03/2026" << QDate();
        QTest::newRow("three-digit year") << "3/15/202" << QDate();
        QTest::newRow("unknown word") << "15 Foo 2026" << QDate();
        QTest::newRow("mixed separators") << "15/03-2026" << QDate();
        QTest::newRow("letters glued to number") << "2026-03-15abc" << QDate();
        QTest::newRow("hostile length") << QString(500, QLatin1Char('1')) << QDate();
    }

    void testParse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const std::optional<QDate> got = DateText::parse(text);
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected);
    }

    void testParseIgnoresLocale()
    {
        // A German default locale must not turn 03/04 into the 3rd of April.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(DateText::parse(u"03/04/2026"), std::optional<QDate>(QDate(2026, 3, 4)));
        QCOMPARE(DateText::parse(u"15 März 2026"), std::optional<QDate>());
        QLocale::setDefault(QLocale::c());
    }

    void testReachedFromStartOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("reached");
        const QDate day(2026, 6, 15);
        QTest::newRow("today at midnight") << "2026-06-15" << QDateTime(day, QTime(0, 0)) << true;
        QTest::newRow("today late") << "2026-06-15" << QDateTime(day, QTime(23, 59)) << true;
        QTest::newRow("the evening before") << "2026-06-15" << QDateTime(day.addDays(-1), QTime(23, 59, 59)) << false;
        QTest::newRow("long past") << "1999-01-01" << QDateTime(day, QTime(12, 0)) << true;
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
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "3/5/2026";
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << "05.03.2026";
        QTest::newRow("Slovakia, blanks") << QLocale(QLocale::Slovak, QLocale::Slovakia) << "5. 3. 2026";
        QTest::newRow("Hungary, year first") << QLocale(QLocale::Hungarian, QLocale::Hungary) << "2026. 03. 05.";
    }

    void testDisplayHasFourDigitYear()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        const QString shown = DateText::toDisplay(QDate(2026, 3, 5));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(shown, expected);
        // What we show must read back as the same day.
        QCOMPARE(DateText::parse(shown), std::optional<QDate>(QDate(2026, 3, 5)));
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "TestDateText.moc"
