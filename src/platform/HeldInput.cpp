#include "platform/HeldInput.h"

#include "platform/KeyboardActivity.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

HeldInput::HeldInput(QWidget* control)
    : QObject(control)
    , m_control(control)
{
    // A message came up over the window as the control took input again: what is held waits
    // until it has gone.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (isHolding())
            handOnLater();
    });
}

HeldInput::~HeldInput()
{
    if (m_watchingApp)
        qApp->removeEventFilter(this);
}

void HeldInput::run(std::function<bool()> command)
{
    if (!isHolding() && m_control && m_control->isEnabled() && command())
        return;
    m_held.push_back({std::move(command), nullptr});
    if (!m_watchingApp) {
        qApp->installEventFilter(this);
        m_watchingApp = true;
    }
    handOnLater(); // taken up at once when the control takes input after all
}

bool HeldInput::mayHandOn() const
{
    if (!m_control || !m_control->isEnabled())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == m_control->window();
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!isHolding() || m_handingOn || !m_control)
        return false;
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Once what enabled it is done with it (a lookup sorts after enabling the list).
        if (watched == m_control && m_control->isEnabled())
            handOnLater();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: {
        // Held as it reaches a control of the window, whichever has the keyboard (or none).
        const auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        if (!widget || widget->window() != m_control->window())
            return false;
        if (event->type() == QEvent::KeyPress)
            KeyboardActivity::noteKey();
        m_held.push_back({nullptr, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    default:
        return false;
    }
}

void HeldInput::handOnLater()
{
    if (m_handOnQueued)
        return;
    m_handOnQueued = true;
    QMetaObject::invokeMethod(this, &HeldInput::handOn, Qt::QueuedConnection);
}

void HeldInput::handOn()
{
    m_handOnQueued = false;
    if (m_handingOn || m_held.empty() || !mayHandOn())
        return;
    // One at a time, each in its own turn of the event loop as typed keys come: what one sets off
    // for later (a Return's editor closes once the key is through) is done before the next.
    Held next = std::move(m_held.front());
    m_held.pop_front();
    const QPointer<HeldInput> alive(this);
    m_handingOn = true;
    if (next.command) {
        if (!next.command()) {
            // It disabled the control again before it could be carried out: first in line still.
            if (alive)
                m_held.push_front(std::move(next));
        }
    } else {
        // Where a key typed now would go: the control with the keyboard in that window, else the
        // window itself.
        QWidget* window = m_control->window();
        QWidget* focus = window->focusWidget();
        QApplication::sendEvent(focus ? focus : window, next.key.get());
    }
    if (!alive)
        return;
    m_handingOn = false;
    if (!m_held.empty()) {
        handOnLater();
    } else if (m_watchingApp) {
        qApp->removeEventFilter(this);
        m_watchingApp = false;
    }
}
