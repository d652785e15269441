#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// The access lock's idle clock: once armed it reports becameIdle after a whole period in which
// the user neither typed a key in any of the program's windows nor moved the mouse over the
// watched window. It only reports; the window decides to lock.
class IdleTimer : public QObject
{
    Q_OBJECT

public:
    // How often the running program looks at the clock.
    static constexpr int PollMs = 1000;

    explicit IdleTimer(QObject* parent = nullptr);
    ~IdleTimer() override;

    // Periods come from ReLoginInterval's table.
    // After a library read: arms with the table's period when the access lock and re-login are
    // both on and the interval matches a row; otherwise leaves the timer as it is.
    // Returns true when it armed.
    bool armAfterLibraryRead();
    // After the preferences close: armed when both flags are on, else off. An interval that
    // matches no row keeps the period in use (30 minutes when none was set yet).
    void applyPreferences();

    void arm(int periodMs); // starts counting from now
    void stop();
    bool isArmed() const { return m_armed; }
    int periodMs() const { return m_periodMs; }

    // Mouse-move events reaching target restart the count (only while armed), as every key does.
    // Give the main window's QWindow (windowHandle()): it sees every movement, where a
    // QWidget's filter sees movement only with mouse tracking on.
    void watchMouseOver(QObject* target);

public Q_SLOTS:
    // Restarts the count when armed, as a key or a mouse movement does.
    void restart();
    // What the poll timer calls: reports becameIdle once a whole period has passed since the
    // last key or movement, then counts the next period from that moment.
    void check();

Q_SIGNALS:
    void becameIdle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* m_poll;
    bool m_armed = false;
    int m_periodMs = 0;
    QDateTime m_lastActivity;
};
