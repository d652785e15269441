#include "platform/UserMessages.h"

#include "platform/KeyboardActivity.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>

#include <memory>
#include <utility>

namespace {
bool s_testMode = false;
QStringList s_answers;
std::function<void()> s_whileOpen;
std::function<void()> s_whileMessageOpen;
QList<UserMessages::Shown> s_shown;
int s_beeps = 0;

struct HeldMessage
{
    QPointer<QWidget> parent;
    QString title;
    QString explanation;
    UserMessages::Kind kind;
};
bool s_holding = false;
QList<HeldMessage> s_held;
bool s_endingWithoutWaiting = false;
QList<QPointer<QMessageBox>> s_openMessages;

QString plain(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Messages carry names from outside (domains, servers, files): never read them as markup.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& explanation)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

// A box opens over its parent's window. A window that is not on screen (the scanner before its
// sheet is shown) has no place of its own, so the box would open at the screen's corner: it
// goes over the nearest window above it that is shown instead, or the middle of the screen.
QWidget* shownWindowOf(QWidget* parent)
{
    for (QWidget* w = parent ? parent->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isVisible())
            return w;
    return nullptr;
}

// A box may open on its own while the user is typing (another computer's save was read, a save
// failed), and the keys meant for the field must not answer it: the Return that ends a name would
// press its default button, a letter the button it names. Until the keyboard has been quiet for a
// moment since the box opened, its keys go on to the field they were typed into while that is
// still there to take them, and nowhere otherwise. Clicks answer it at once. A box the user's own
// key or click opened (a Delete question) is expected, and takes its keys at once.
class KeysForTheField : public QObject
{
public:
    explicit KeysForTheField(QWidget* box)
        : m_box(box)
        , m_field(typingField())
        , m_opened(KeyboardActivity::nowMs())
    {
        if (!KeyboardActivity::answeringTheUser())
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_box || KeyboardActivity::quietForAPauseSince(m_opened))
            return false;
        // Taken here: an accepted override keeps the box's shortcuts (its mnemonics) from firing.
        event->accept();
        if (type == QEvent::KeyPress) {
            KeyboardActivity::noteKey();
            if (m_field && m_field->isVisible() && m_field->isEnabled()) {
                const std::unique_ptr<QEvent> key(event->clone());
                QCoreApplication::sendEvent(m_field, key.get());
            }
        }
        return true;
    }

private:
    // The text field the keys go into: one that stays when the box takes the keyboard (an
    // in-place editor of a list closes then, and is no longer shown).
    static QWidget* typingField()
    {
        QWidget* focus = QApplication::focusWidget();
        if (const auto* line = qobject_cast<QLineEdit*>(focus))
            return line->isReadOnly() ? nullptr : focus;
        if (const auto* text = qobject_cast<QTextEdit*>(focus))
            return text->isReadOnly() ? nullptr : focus;
        if (const auto* text = qobject_cast<QPlainTextEdit*>(focus))
            return text->isReadOnly() ? nullptr : focus;
        return nullptr;
    }

    QWidget* m_box;
    QPointer<QWidget> m_field;
    qint64 m_opened;
};

} // namespace

void UserMessages::beep()
{
    ++s_beeps;
    if (!s_testMode)
        QApplication::beep();
}

void UserMessages::show(QWidget* parent, const QString& title, const QString& explanation, Kind kind)
{
    if (s_holding) {
        s_held.append({parent, title, explanation, kind});
        return;
    }
    if (kind == Kind::Error)
        beep();
    s_shown.append({title, explanation, {}, {}});
    if (s_testMode) {
        if (s_whileMessageOpen)
            std::exchange(s_whileMessageOpen, {})();
        return;
    }
    if (s_endingWithoutWaiting) {
        qWarning("%s: %s", qPrintable(title), qPrintable(explanation));
        return;
    }
    QWidget* over = shownWindowOf(parent);
    QMessageBox box(over);
    box.setIcon(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Warning);
    setPlainTexts(box, title, explanation);
    box.setStandardButtons(QMessageBox::Ok);
    if (over)
        box.setWindowModality(Qt::WindowModal);
    const KeysForTheField typing(&box);
    s_openMessages.append(&box);
    const auto closed = qScopeGuard([&box] { s_openMessages.removeAll(&box); });
    box.exec();
}

QString UserMessages::ask(QWidget* parent,
                          const QString& message,
                          const QString& explanation,
                          const QStringList& buttons,
                          int defaultIndex,
                          int cancelIndex,
                          Kind kind)
{
    if (kind == Kind::Error)
        beep();
    QString answer;
    if (s_testMode) {
        if (s_whileOpen)
            std::exchange(s_whileOpen, {})();
        if (!s_answers.isEmpty())
            answer = s_answers.takeFirst();
        else if (defaultIndex >= 0 && defaultIndex < buttons.size())
            answer = buttons.at(defaultIndex);
        s_shown.append({message, explanation, buttons, plain(answer)});
        return answer;
    }

    QWidget* over = shownWindowOf(parent);
    QMessageBox box(over);
    box.setIcon(kind == Kind::Information ? QMessageBox::Question : QMessageBox::Warning);
    setPlainTexts(box, message, explanation);
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        auto role = i == cancelIndex ? QMessageBox::RejectRole
                                     : (i == defaultIndex ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole);
        QPushButton* button = box.addButton(buttons.at(i), role);
        made.append(button);
        if (i == defaultIndex)
            box.setDefaultButton(button);
        if (i == cancelIndex)
            box.setEscapeButton(button);
    }
    if (over)
        box.setWindowModality(Qt::WindowModal);
    const KeysForTheField typing(&box);
    box.exec();
    const int chosen = made.indexOf(box.clickedButton());
    if (chosen >= 0)
        answer = buttons.at(chosen);
    else if (cancelIndex >= 0 && cancelIndex < buttons.size())
        answer = buttons.at(cancelIndex);
    s_shown.append({message, explanation, buttons, plain(answer)});
    return answer;
}

void UserMessages::holdMessages()
{
    s_holding = true;
}

void UserMessages::releaseMessages(bool show)
{
    s_holding = false;
    const QList<HeldMessage> held = std::exchange(s_held, {});
    if (show)
        for (const HeldMessage& m : held)
            UserMessages::show(m.parent, m.title, m.explanation, m.kind);
}

void UserMessages::endWithoutWaiting()
{
    s_endingWithoutWaiting = true;
    for (const QPointer<QMessageBox>& box : std::as_const(s_openMessages))
        if (box)
            box->done(0);
}

void UserMessages::waitForAnswersAgain()
{
    s_endingWithoutWaiting = false;
}

void UserMessages::setTestMode(bool on)
{
    s_testMode = on;
}

bool UserMessages::testMode()
{
    return s_testMode;
}

void UserMessages::queueAnswer(const QString& caption)
{
    s_answers.append(caption);
}

void UserMessages::whileNextQuestionOpen(std::function<void()> work)
{
    s_whileOpen = std::move(work);
}

void UserMessages::whileNextMessageOpen(std::function<void()> work)
{
    s_whileMessageOpen = std::move(work);
}

QList<UserMessages::Shown> UserMessages::shown()
{
    return s_shown;
}

UserMessages::Shown UserMessages::lastShown()
{
    return s_shown.isEmpty() ? Shown{} : s_shown.last();
}

void UserMessages::clearShown()
{
    s_shown.clear();
    s_answers.clear();
    s_whileOpen = {};
    s_whileMessageOpen = {};
    s_beeps = 0;
    releaseMessages(false);
}

int UserMessages::beepCount()
{
    return s_beeps;
}
