#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QEvent;

// Commands asked of a control while it takes no input (disabled while work of its own runs), and
// the keys typed after them: held, and handed on in the order they came once it takes input
// again, so a command is carried out where the user asked for it and the keys that followed it
// reach what it made, never what was there before. Keys typed before a command waits go on as
// they always do.
class HeldInput : public QObject
{
    Q_OBJECT

public:
    explicit HeldInput(QWidget* control);
    ~HeldInput() override;

    // Runs the command now when the control takes input and nothing is held; else holds it, and
    // every key for the control's window after it, until the control takes input again. The
    // command answers false when it found the control taking no input after all (something it
    // ended first disabled it): it is held then, and run again first.
    void run(std::function<bool()> command);
    bool isHolding() const { return !m_held.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held
    {
        std::function<bool()> command;
        std::unique_ptr<QEvent> key;
    };
    bool mayHandOn() const;
    // Hands on the next thing held, and the rest in the turns after, while the control takes
    // input; stops where a command or key disables it again (a name whose Return starts a
    // lookup) and goes on when it is enabled once more.
    void handOn();
    void handOnLater();

    QPointer<QWidget> m_control;
    std::deque<Held> m_held;
    bool m_handingOn = false;
    bool m_handOnQueued = false;
    bool m_watchingApp = false;
};
