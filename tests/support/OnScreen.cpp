#include "support/OnScreen.h"

#include "platform/UserMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>

#include <algorithm>

QList<QMessageBox*> OnScreen::boxesShown(const QString& title)
{
    QList<QMessageBox*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->isVisible() && (title.isEmpty() || box->text() == title))
            found << box;
    return found;
}

QList<QWidget*> OnScreen::noticesIn(const QWidget* window)
{
    QList<QWidget*> found;
    if (const auto* area = window->findChild<QWidget*>(QStringLiteral("noticeArea")); area && area->isVisible())
        for (QWidget* notice : area->findChildren<QWidget*>(QStringLiteral("notice")))
            if (notice->isVisible())
                found << notice;
    std::sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return found;
}

QString OnScreen::headOf(const QWidget* notice)
{
    const auto* head = notice->findChild<QLabel*>(QStringLiteral("noticeTitle"));
    return head ? head->text() : QString();
}

QAbstractButton* OnScreen::closeOf(const QWidget* notice)
{
    return notice->findChild<QAbstractButton*>(QStringLiteral("noticeClose"));
}

Steps::Steps(QList<Step> steps)
    : m_steps(std::move(steps))
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start();
}

Steps::~Steps()
{
    if (m_gaveUp)
        UserMessages::waitForAnswersAgain();
}

void Steps::tick()
{
    if (m_running)
        return;
    m_running = true;
    const auto ran = qScopeGuard([this] { m_running = false; });
    if (!m_steps.isEmpty() && m_steps.first()()) {
        m_steps.removeFirst();
        ++m_at;
        m_stuck = 0;
    } else if (++m_stuck > 750) {
        // Stuck (or done, with a box left up): let nothing wait any more, and close what is up.
        if (!m_steps.isEmpty()) {
            m_steps.clear();
            m_gaveUp = true;
            UserMessages::endWithoutWaiting();
        }
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->done(0);
    }
}
