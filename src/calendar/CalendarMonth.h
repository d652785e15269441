#pragma once

#include <QDate>
#include <QString>

#include <array>

// One month laid out as the date picker shows it: 6 weeks of 7 days, Sunday first. Free of
// widgets, so the layout rules are tested directly.
class CalendarMonth
{
public:
    static constexpr int CellCount = 42;
    // The years the picker offers. Domains are registered up to ten years ahead, so the range
    // reaches far past 2038.
    static constexpr int StartYear = 1904;
    static constexpr int EndYear = 2199;

    struct Cell
    {
        QString caption; // the day number, empty outside the month
        bool isToday = false;
        bool isSelected = false;
    };

    // Month month (1..12) of year, with today's and the selected day's cells marked.
    CalendarMonth(int year, int month, const QDate& today, const QDate& selected);

    int year() const { return m_year; }
    int month() const { return m_month; }
    const Cell& cell(int index) const { return m_cells.at(size_t(index)); }
    // The day a cell shows, or 0 for a cell outside the month.
    int dayAt(int index) const;

    // The month next to year/month by step (+1, -1), kept inside the offered years: stepping
    // past either end gives the same month back.
    static std::pair<int, int> stepped(int year, int month, int step);
    // A year outside the offered range is shown as its nearest end.
    static int clampYear(int year);

private:
    int m_year;
    int m_month;
    int m_firstColumn; // column of day 1: 0 = Sunday
    std::array<Cell, CellCount> m_cells;
};
