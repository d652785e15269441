#pragma once

#include <QWidget>

// One day cell of the date picker: its day number (empty outside the month), drawn over the
// grid's grey with a fill for today and a stronger one for the date the picker opened on.
class CalendarButton : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarButton(QWidget* parent = nullptr);

    QString caption;
    bool isToday = false;
    bool isSelected = false;

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
