#include "platform/UserMessages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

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
    QWidget* over = shownWindowOf(parent);
    QMessageBox box(over);
    box.setIcon(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Warning);
    setPlainTexts(box, title, explanation);
    box.setStandardButtons(QMessageBox::Ok);
    if (over)
        box.setWindowModality(Qt::WindowModal);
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
