#include "platform/WordBreaks.h"

#include "platform/KeyboardActivity.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

#include <optional>

namespace {

QPointer<WordBreaks> s_instance;

void watchFromTheStart()
{
    WordBreaks::instance();
}

// True for a key that ends a word, false for one that types or mends one; nothing for keys that
// do neither (Shift, arrows, shortcuts), which leave the user where they were.
std::optional<bool> endsAWord(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text.trimmed().isEmpty();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFromTheStart)

WordBreaks::WordBreaks(QObject* parent)
    : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

WordBreaks* WordBreaks::instance()
{
    if (!s_instance)
        s_instance = new WordBreaks(QCoreApplication::instance());
    return s_instance;
}

bool WordBreaks::betweenWords()
{
    const WordBreaks* breaks = instance();
    const qint64 since = KeyboardActivity::nowMs() - breaks->m_lastInputMs;
    // A clock set back counts as no gap.
    return breaks->m_atBreak || since >= ShortGapMs;
}

void WordBreaks::note(bool atBreak)
{
    m_atBreak = atBreak;
    m_lastInputMs = KeyboardActivity::nowMs();
}

bool WordBreaks::eventFilter(QObject* watched, QEvent* event)
{
    // Each key reaches the window first, then its control: noted once, at the control.
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (const std::optional<bool> ends = endsAWord(*static_cast<QKeyEvent*>(event)))
                note(*ends);
            else
                m_lastInputMs = KeyboardActivity::nowMs();
            break;
        case QEvent::InputMethod: {
            const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
            if (!text.isEmpty())
                note(text.back().isSpace());
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            note(true);
            break;
        case QEvent::FocusIn:
            // The keyboard moved to another control (a popup's passing focus is no field left).
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                note(true);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
