/*
 * Lays out a month once in the constructor as 42 Sunday-first cells. dayAt maps a cell back to its
 * day, and the static helpers keep steps and years inside StartYear..EndYear.
 */
#include "calendar/CalendarMonth.h"

#include <algorithm>

CalendarMonth::CalendarMonth(int year, int month, const QDate& today, const QDate& selected)
    : m_year(year)
    , m_month(month)
{
    const QDate first(year, month, 1);
    // Sunday's 7 becomes column 0 and the other days keep their number. For example, a month that
    // starts on a Wednesday (3) puts day 1 in cell 3.
    m_firstColumn = first.dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
    const int days = first.daysInMonth();
    for (int i = 0; i < CellCount; ++i) {
        const int day = i - m_firstColumn + 1;
        Cell& c = m_cells[size_t(i)];
        if (day < 1 || day > days)
            continue;
        c.caption = QString::number(day);
        const QDate date(year, month, day);
        c.isToday = date == today;
        c.isSelected = date == selected;
    }
}

int CalendarMonth::dayAt(int index) const
{
    if (index < 0 || index >= CellCount)
        return 0;
    return m_cells[size_t(index)].caption.isEmpty() ? 0 : index - m_firstColumn + 1;
}

std::pair<int, int> CalendarMonth::stepped(int year, int month, int step)
{
    // Counts months from year 0 so that a step can cross a year end. For example, December 2020 +
    // 1 gives 2020*12 + 11 + 1 = 24252, which is year 2021, month 24252 % 12 + 1 = 1.
    const int total = year * 12 + (month - 1) + step;
    const int y = total / 12;
    if (y < StartYear || y > EndYear)
        return {year, month};
    return {y, total % 12 + 1};
}

int CalendarMonth::clampYear(int year)
{
    return std::clamp(year, int(StartYear), int(EndYear));
}
