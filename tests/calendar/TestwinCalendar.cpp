/*
 * Checks the date picker through data-driven tests: the CalendarMonth grid of cells for one month,
 * the static stepped that moves between months inside the offered years, and the modal GetDate of
 * winCalendar driven by simulated presses. Each test has a _data method whose rows QTest feeds to
 * the matching test by column name through QFETCH. The pick test queues its presses on a
 * zero-delay timer so they run once GetDate has shown the picker, then checks the date GetDate
 * returns and that the picker has closed.
 */
#include "calendar/CalendarButton.h"
#include "calendar/CalendarMonth.h"
#include "calendar/winCalendar.h"
#include "support/FakeClock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The date picker: the month laid out from the weekday of its first day, stepping between
// months inside the offered years, picking a day and cancelling. "Now" is 15 June 2026.
class TestwinCalendar : public QObject
{
    Q_OBJECT

private slots:
    void testMonthLayout_data();
    void testMonthLayout();
    void testStepping_data();
    void testStepping();
    void testPickAndCancel_data();
    void testPickAndCancel();

private:
    FakeClock m_clock;
};

void TestwinCalendar::testMonthLayout_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("days");
    // firstCell is the weekday of the 1st counting Sunday as 0, so the Wednesday of March 2023
    // gives 3 and the Sunday of December 2030 gives 0; days checks the leap rules, with 2000
    // having a leap day and 2100 none.
    QTest::newRow("March 2023 starts on Wednesday") << QDate(2023, 3, 1) << 3 << 31;
    QTest::newRow("March 2025 starts on Saturday") << QDate(2025, 3, 1) << 6 << 31;
    QTest::newRow("December 2030 starts on Sunday") << QDate(2030, 12, 1) << 0 << 31;
    QTest::newRow("February 2024 leap") << QDate(2024, 2, 1) << 4 << 29;
    QTest::newRow("February 2000 leap") << QDate(2000, 2, 1) << 2 << 29;
    QTest::newRow("February 2023") << QDate(2023, 2, 1) << 3 << 28;
    QTest::newRow("February 2100 no leap day") << QDate(2100, 2, 1) << 1 << 28;
    QTest::newRow("May 2041") << QDate(2041, 5, 1) << 3 << 31;
}

void TestwinCalendar::testMonthLayout()
{
    QFETCH(QDate, month);
    QFETCH(int, firstCell);
    QFETCH(int, days);
    // Every row selects the 15th and passes 15 June 2026 as today, a month none of the rows shows,
    // so no cell may be marked today.
    const QDate selected(month.year(), month.month(), 15);
    const CalendarMonth layout(month.year(), month.month(), QDate(2026, 6, 15), selected);
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        // Cell i holds day i - firstCell + 1: for March 2025 (firstCell 6) cell 6 is day 1 and
        // cell 36 is day 31, while cells 0 to 5 and 37 onward are blank, with an empty caption and
        // day 0.
        const int day = i - firstCell + 1;
        const bool inMonth = day >= 1 && day <= days;
        QCOMPARE(layout.cell(i).caption, inMonth ? QString::number(day) : QString());
        QCOMPARE(layout.dayAt(i), inMonth ? day : 0);
        QCOMPARE(layout.cell(i).isSelected, inMonth && day == 15);
        QCOMPARE(layout.cell(i).isToday, false);
    }
    // Today is marked only in its own month.
    const CalendarMonth june(2026, 6, QDate(2026, 6, 15), {});
    QVERIFY(june.cell(1 + 14).isToday); // 1 June 2026 is a Monday
}

void TestwinCalendar::testStepping_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("toYear");
    QTest::addColumn<int>("toMonth");
    // stepped wraps the month across year ends in both directions and clamps at the offered range:
    // stepping back from January 1904 or forward from December of EndYear returns the same month.
    QTest::newRow("December to January") << 2030 << 12 << 1 << 2031 << 1;
    QTest::newRow("January to December") << 2031 << 1 << -1 << 2030 << 12;
    QTest::newRow("over 2038") << 2038 << 12 << 1 << 2039 << 1;
    QTest::newRow("over 2039") << 2039 << 12 << 1 << 2040 << 1;
    QTest::newRow("first offered month stays") << 1904 << 1 << -1 << 1904 << 1;
    QTest::newRow("last offered month stays") << CalendarMonth::EndYear << 12 << 1 << CalendarMonth::EndYear << 12;
}

void TestwinCalendar::testStepping()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, step);
    QFETCH(int, toYear);
    QFETCH(int, toMonth);
    QCOMPARE(CalendarMonth::stepped(year, month, step), std::make_pair(toYear, toMonth));
}

void TestwinCalendar::testPickAndCancel_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QStringList>("presses"); // button names, then the day caption or "Escape"
    QTest::addColumn<QDate>("expected");
    QTest::newRow("pick in the month shown") << QDate(2030, 3, 12) << QStringList{"14"} << QDate(2030, 3, 14);
    QTest::newRow("two months on") << QDate(2023, 5, 5) << QStringList{"NextMonthButton", "NextMonthButton", "20"}
                                   << QDate(2023, 7, 20);
    QTest::newRow("back over the year end")
        << QDate(2041, 1, 10) << QStringList{"PreviousMonthButton", "31"} << QDate(2040, 12, 31);
    QTest::newRow("past 2038") << QDate(2045, 2, 3) << QStringList{"28"} << QDate(2045, 2, 28);
    // CurrentMonthButton jumps from August 2031 to the month of today, June 2026, so picking "30"
    // gives 30 June 2026 whatever the start date.
    QTest::newRow("today's month") << QDate(2031, 8, 1) << QStringList{"CurrentMonthButton", "30"}
                                   << QDate(2026, 6, 30);
    QTest::newRow("escape cancels") << QDate(2030, 3, 12) << QStringList{"Escape"} << QDate();
    // An empty press matches a blank cell outside the month; clicking it must leave the picker
    // open, so the Escape that follows is what ends it.
    QTest::newRow("empty cell keeps it open") << QDate(2030, 3, 12) << QStringList{"", "Escape"} << QDate();
}

void TestwinCalendar::testPickAndCancel()
{
    QFETCH(QDate, start);
    QFETCH(QStringList, presses);
    QFETCH(QDate, expected);
    winCalendar picker;
    // The zero-delay timer fires only once events are processed, which happens while GetDate is
    // showing the picker, so the presses act on the open dialog.
    QTimer::singleShot(0, &picker, [&] {
        QVERIFY(picker.isVisible());
        // The fldYear label must show the year of start as soon as the picker opens.
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("fldYear"))->text(), QString::number(start.year()));
        for (const QString& press : presses) {
            if (press == QLatin1String("Escape")) {
                QTest::keyClick(&picker, Qt::Key_Escape);
            } else if (auto* button = picker.findChild<QPushButton*>(press)) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // Scans the 42 day buttons for the first whose caption equals the press and clicks
                // it at (5, 5) inside the button; with no match nothing is clicked.
                for (int i = 0; i < 42; ++i) {
                    if (picker.calButton(i)->caption == press) {
                        QTest::mouseClick(picker.calButton(i), Qt::LeftButton, {}, QPoint(5, 5));
                        break;
                    }
                }
                if (press.isEmpty())
                    QVERIFY(picker.isVisible());
            }
        }
    });
    // A cancel gives an empty optional, which value_or turns into the null QDate the cancel rows
    // expect.
    const std::optional<QDate> got = picker.GetDate(start);
    QCOMPARE(got.value_or(QDate()), expected);
    QVERIFY(!picker.isVisible());
}

QTEST_MAIN(TestwinCalendar)
#include "TestwinCalendar.moc"
