#pragma once

#include <QObject>

class QTimer;

// A timer with the three modes the windows use: off (0), single (1: fires once, then reads as
// off again) and multiple (2: fires every period until set off). Setting single or multiple
// starts the countdown.
class ModeTimer : public QObject
{
    Q_OBJECT

public:
    enum Mode
    {
        Off = 0,
        Single = 1,
        Multiple = 2
    };

    explicit ModeTimer(QObject* parent = nullptr);

    int mode() const;
    void setMode(int mode);
    int period() const;
    // A new period restarts a running countdown.
    void setPeriod(int milliseconds);
    // Restarts the countdown of a running timer; an off timer stays off.
    void reset();

signals:
    void fired();

private:
    QTimer* m_timer;
};
