/*
 * Builds the picker's fixed layout once: month and year labels, a grey canvas with seven weekday
 * labels and 42 CalendarButton cells, and three navigation buttons. GetDate stores the date to
 * mark, shows its month and runs the dialog modally. showMonth builds a CalendarMonth for the
 * month on show and copies each cell's caption and marks into its button. The arrow and Today
 * buttons only change the month on show. A press on a cell with a day fills m_picked and accepts.
 */
#include "calendar/winCalendar.h"

#include "calendar/CalendarButton.h"
#include "calendar/CalendarMonth.h"
#include "platform/Clock.h"
#include "platform/InputOnceSeen.h"
#include "store/Globals.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const char* const MonthNames[] = {"January",
                                  "February",
                                  "March",
                                  "April",
                                  "May",
                                  "June",
                                  "July",
                                  "August",
                                  "September",
                                  "October",
                                  "November",
                                  "December"};
const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The grey panel behind the weekday names and the day grid.
class GridCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        const int w = width(), h = height();
        // The fill follows the dark or light appearance, while the outline and the band line stay
        // white.
        g.fillRect(0, 0, w, h, Globals::isDarkAppearance() ? QColor(0x313131) : QColor(0x707070));
        g.setPen(Qt::white);
        g.drawRect(0, 0, w - 1, h - 1);
        g.fillRect(0, 25, w, 1, Qt::white); // closes the weekday band
    }
};

QLabel* centredLabel(QWidget* parent, const char* name, const QRect& geometry, int pixelSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    // A size of 0 leaves the default font, as for the year label, whose size is set afterwards.
    if (pixelSize > 0) {
        // The form's sizes are in the window's own units, one to a pixel.
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Without auto-default, focusing one of these buttons does not make it the dialog's default
    // button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

winCalendar::winCalendar(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("winCalendar"));
    setWindowTitle(QStringLiteral("Choose a Date"));
    InputOnceSeen::waitsAsAWindow(this);
    setFixedSize(279, 283);

    m_fldMonth = centredLabel(this, "fldMonth", QRect(0, 6, 279, 20), 16);
    m_fldYear = centredLabel(this, "fldYear", QRect(0, 21, 279, 20), 0);
    QFont small = m_fldYear->font();
    small.setPixelSize(11);
    m_fldYear->setFont(small);

    auto* canvas = new GridCanvas(this);
    canvas->setObjectName(QStringLiteral("Canvas1"));
    canvas->setGeometry(20, 45, 239, 193);
    // Children of the canvas: their form positions are the window's, less the canvas's corner.
    for (int i = 0; i < 7; ++i) {
        // Columns step 34 pixels from 20, but Saturday sits at 223 rather than 224. That keeps its
        // 36-pixel label inside the canvas's right edge: 223 + 36 = 259 = 20 + 239.
        const int left = i == 6 ? 223 : 20 + 34 * i;
        QLabel* day = centredLabel(canvas, "DayOfWeekLabel", QRect(left - 20, 49 - 45, 36, 16), 13);
        day->setText(QLatin1String(DayNames[i]));
        QPalette p = day->palette();
        p.setColor(QPalette::WindowText, QColor(0xFFFEFE));
        day->setPalette(p);
    }
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        auto* button = new CalendarButton(canvas);
        button->setObjectName(QStringLiteral("calButton%1").arg(i));
        // Cell i goes to column i % 7 and row i / 7. For example, cell 9 is column 2, row 1,
        // placed at 68, 53 inside the canvas.
        button->setGeometry(20 + 34 * (i % 7) - 20, 70 + 28 * (i / 7) - 45, 36, 30);
        connect(button, &CalendarButton::pressed, this, [this, i] { calButton_MouseDown(i); });
        m_days[size_t(i)] = button;
    }

    // Created after the labels, so they lie above them at both ends of the top band.
    QPushButton* previous = pushButton(this, "PreviousMonthButton", QStringLiteral("<"), QRect(20, 10, 38, 22));
    QPushButton* next = pushButton(this, "NextMonthButton", QStringLiteral(">"), QRect(221, 10, 38, 22));
    QPushButton* today = pushButton(this, "CurrentMonthButton", QStringLiteral("Today"), QRect(92, 249, 95, 22));
    connect(previous, &QPushButton::clicked, this, &winCalendar::PreviousMonthButton_Action);
    connect(next, &QPushButton::clicked, this, &winCalendar::NextMonthButton_Action);
    connect(today, &QPushButton::clicked, this, &winCalendar::CurrentMonthButton_Action);
    setTabOrder(previous, next);
    setTabOrder(next, today);
}

std::optional<QDate> winCalendar::GetDate(const QDate& date)
{
    m_selected = date;
    m_picked.reset();
    // The year is clamped, so an out-of-range date opens on the nearest offered year, still in
    // date's month.
    showMonth(CalendarMonth::clampYear(date.year()), date.month());
    exec(); // Escape and a click outside reject; a pick accepts
    return result() == QDialog::Accepted ? m_picked : std::nullopt;
}

void winCalendar::showMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    // month must be 1..12 here because it indexes MonthNames directly.
    m_fldMonth->setText(QLatin1String(MonthNames[month - 1]));
    m_fldYear->setText(QString::number(year));
    // Today is read afresh on each redraw, so a picker left open over midnight marks the new day
    // at the next month change.
    const CalendarMonth layout(year, month, Clock::instance().today(), m_selected);
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        CalendarButton* button = m_days[size_t(i)];
        const CalendarMonth::Cell& cell = layout.cell(i);
        button->caption = cell.caption;
        button->isToday = cell.isToday;
        button->isSelected = cell.isSelected;
        // The button's fields are plain members, so update is needed to repaint it.
        button->update();
    }
}

void winCalendar::PreviousMonthButton_Action()
{
    // At either end of the range stepped returns the same month, so the button then only redraws
    // it.
    const auto [y, m] = CalendarMonth::stepped(m_year, m_month, -1);
    showMonth(y, m);
}

void winCalendar::NextMonthButton_Action()
{
    const auto [y, m] = CalendarMonth::stepped(m_year, m_month, +1);
    showMonth(y, m);
}

void winCalendar::CurrentMonthButton_Action()
{
    const QDate today = Clock::instance().today();
    showMonth(today.year(), today.month());
}

void winCalendar::calButton_MouseDown(int index)
{
    // This layout has no marks and is built only to map the cell to a day; dayAt does not depend
    // on today or the selection.
    const int day = CalendarMonth(m_year, m_month, {}, {}).dayAt(index);
    if (day == 0)
        return; // an empty cell: the picker stays open
    m_picked = QDate(m_year, m_month, day);
    accept();
}
