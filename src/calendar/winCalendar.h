#pragma once

#include <QDate>
#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class CalendarButton;

// The date picker: a small borderless month view that hands back the day the user clicks.
// Escape or a click elsewhere cancels. A new one is made for every choice.
class winCalendar : public QDialog
{
    Q_OBJECT

public:
    explicit winCalendar(QWidget* parent = nullptr);

    // Shows the picker modally on date's month with date marked; returns the day clicked, or
    // nothing when the user cancelled. Place the window (move) before calling.
    std::optional<QDate> GetDate(const QDate& date);

    // The month on show.
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    CalendarButton* calButton(int index) const { return m_days.at(size_t(index)); }

    void PreviousMonthButton_Action();
    void NextMonthButton_Action();
    void CurrentMonthButton_Action();
    // A press on day button index: picks its day, when it shows one.
    void calButton_MouseDown(int index);

private:
    void showMonth(int year, int month);

    int m_year = 0;
    int m_month = 1;
    QDate m_selected; // the date passed in; marked wherever its month is on show
    std::optional<QDate> m_picked;
    QLabel* m_fldMonth = nullptr;
    QLabel* m_fldYear = nullptr;
    std::array<CalendarButton*, 42> m_days{};
};
