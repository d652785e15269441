#include "prefs/winLogin.h"

#include "platform/ElidedLabel.h"
#include "platform/PasswordHash.h"
#include "platform/Pictures.h"
#include "platform/UserMessages.h"
#include "platform/WindowClicks.h"
#include "platform/editFieldSelector.h"
#include "store/Globals.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {
QPointer<winLogin> s_current;
}

winLogin* winLogin::instance(QWidget* mainWindow)
{
    if (!s_current)
        s_current = new winLogin(mainWindow);
    return s_current;
}

winLogin* winLogin::current()
{
    return s_current;
}

bool winLogin::passwordMatches(const QString& typed, const QString& stored)
{
    // Salted hash, compared exactly; a plain password from an older library is still accepted.
    return PasswordHash::verify(typed, stored);
}

QString winLogin::incorrectText()
{
    return QStringLiteral("Incorrect Password");
}

QString winLogin::waitText()
{
    return QStringLiteral("Too many attempts - please wait\u2026");
}

winLogin::winLogin(QWidget* mainWindow)
    : QDialog(mainWindow)
    , m_Canvas1(new QLabel(this))
    , m_StaticText1(new QLabel(QStringLiteral("This Domain Library Has Been Locked"), this))
    , m_fldPassword(new editFieldSelector(this))
    , m_lblIncorrect(new ElidedLabel(incorrectText(), m_fldPassword))
    , m_PushButton2(new QPushButton(QStringLiteral("Quit"), this))
    , m_btnLogin(new QPushButton(QStringLiteral("Unlock"), this))
    , m_Timer1(new QTimer(this))
    , m_tmrWait(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("winLogin"));
    setWindowTitle(QStringLiteral("Login"));
    // Modal to the whole program: an open Preferences window must not be a way around the lock.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(369, 128);

    m_Canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_Canvas1->setGeometry(-1, 7, 76, 87);
    m_Canvas1->setPixmap(lockActivated());
    m_Canvas1->setFocusPolicy(Qt::NoFocus);

    m_StaticText1->setObjectName(QStringLiteral("StaticText1"));
    m_StaticText1->setGeometry(87, 14, 262, 20);
    QFont bold = m_StaticText1->font();
    bold.setBold(true);
    m_StaticText1->setFont(bold);

    m_fldPassword->setObjectName(QStringLiteral("fldPassword"));
    m_fldPassword->setGeometry(FieldLeft, 58, 262, 22);
    m_fldPassword->setEchoMode(QLineEdit::Password);

    // Placed over the field, inside its frame, so it travels with the shake.
    m_lblIncorrect->setObjectName(QStringLiteral("lblIncorrect"));
    m_lblIncorrect->setElided(true);
    m_lblIncorrect->setGeometry(94 - FieldLeft, 61 - 58, 255, 16);
    // Sized in pixels like the rest of the form, so the wait message fits its 255 pixels whole.
    QFont small = m_lblIncorrect->font();
    small.setPixelSize(11);
    small.setBold(true);
    m_lblIncorrect->setFont(small);
    m_lblIncorrect->setAlignment(Qt::AlignCenter);
    // Inside the field a label would take the field's text colour: it keeps its own.
    m_lblIncorrect->setForegroundRole(QPalette::WindowText);
    QPalette red = m_lblIncorrect->palette();
    red.setColor(QPalette::WindowText, QColor(0xD8, 0x00, 0x00));
    m_lblIncorrect->setPalette(red);
    m_lblIncorrect->hide();

    m_PushButton2->setObjectName(QStringLiteral("PushButton2"));
    m_PushButton2->setGeometry(115, 88, 81, 20);
    m_PushButton2->setAutoDefault(false);

    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setGeometry(208, 88, 141, 20);
    m_btnLogin->setDefault(true);

    setTabOrder(m_fldPassword, m_btnLogin);
    setTabOrder(m_btnLogin, m_PushButton2);
    m_fldPassword->setFocus();

    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setInterval(25);
    m_tmrWait->setObjectName(QStringLiteral("tmrWait"));
    m_tmrWait->setInterval(1000);

    connect(m_btnLogin, &QPushButton::clicked, this, &winLogin::btnLogin_Action);
    connect(m_PushButton2, &QPushButton::clicked, this, &winLogin::PushButton2_Action);
    connect(m_Timer1, &QTimer::timeout, this, &winLogin::Timer1_Action);
    connect(m_tmrWait, &QTimer::timeout, this, &winLogin::tmrWait_Action);
}

winLogin::~winLogin() = default;

int winLogin::ask(bool onItsOwn)
{
    // Whatever way it opens, any click on a window of the program gives it the keyboard: Qt's own
    // way there (its focus request, the window manager's) can leave the keys with another program.
    const QPointer<WindowClicks> clicks = new WindowClicks(this);
    connect(clicks, &WindowClicks::clicked, this, &winLogin::windowClicked);
    // exec() deletes the window, and the watcher with it, once it is closed.
    const auto watching = qScopeGuard([clicks] { delete clicks.data(); });
    if (!onItsOwn || QGuiApplication::focusWindow() || isVisible())
        return exec();
    // A modal window takes the keyboard as it opens, so this one is not: while it is up, the input
    // meant for the program's other windows is dropped here, as a modal window's would be, and
    // whichever of them the user comes back to hands the keyboard on to it.
    std::optional<int> answer;
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QEventLoop waiting;
    connect(this, &QDialog::finished, &waiting, [&](int result) {
        answer = result;
        waiting.quit();
    });
    const QPointer<winLogin> self(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &waiting, [self](QWindow* focus) {
        // A popup open (the password field's menu) keeps the keyboard while it is up.
        if (self && self->isVisible() && focus && !self->owns(focus) && !QApplication::activePopupWidget())
            WindowClicks::giveKeyboardTo(self);
    });
    m_standingInForModal = true;
    qApp->installEventFilter(this);
    winId();
    standAboveModalWindows();
    show();
    waiting.exec();
    // Finished, or the loop was ended from outside (the program quits); gone only once the event
    // loop turns again.
    if (self) {
        qApp->removeEventFilter(this);
        m_standingInForModal = false;
    }
    return answer.value_or(QDialog::Rejected);
}

bool winLogin::owns(const QWindow* window) const
{
    // Its own popups too (the password field's context menu), which are windows of their own.
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == windowHandle())
            return true;
    return false;
}

bool winLogin::owns(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void winLogin::standAboveModalWindows()
{
    // A question, a chooser or a sheet left open at the lock is modal, and would block this window
    // as it blocks the others: a window that stands on the newest of them is blocked by none.
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal != windowHandle() && !owns(modal))
        windowHandle()->setTransientParent(modal);
}

void winLogin::windowClicked(WId window)
{
    if (!isVisible() || QApplication::activePopupWidget())
        return;
    // Also on a click into this window that Qt counts as active already: Qt may count it so without
    // the keyboard (a window manager's notice, left behind by one that has gone, activates it).
    WindowClicks::giveKeyboardTo(this);
    // Back from elsewhere: where the password is typed.
    if (window != winId())
        m_fldPassword->setFocus(Qt::ActiveWindowFocusReason);
}

bool winLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (m_standingInForModal && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Once a window that opens meanwhile has joined the modal ones (after its show event).
        if (event->type() == QEvent::Show && widget->isWindow() && !owns(widget))
            QTimer::singleShot(0, this, &winLogin::standAboveModalWindows);
        if (!owns(widget->window()) && refusedWhileAsking(event)) {
            // Not accepted: a close refused leaves the window open.
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool winLogin::refusedWhileAsking(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    case QEvent::Close:
        // The close box of another window (the main window's) does nothing, as under a modal window.
        return event->spontaneous();
    default:
        return false;
    }
}

void winLogin::btnLogin_Action()
{
    if (!m_btnLogin->isEnabled())
        return;
    if (passwordMatches(m_fldPassword->text(), Globals::restrictPassword)) {
        m_Timer1->stop();
        m_tmrWait->stop();
        emit unlocked();
        accept();
        return;
    }
    ++m_attempts;
    UserMessages::beep();
    m_lblIncorrect->show();
    if (!m_Timer1->isActive())
        m_Timer1->start();
    m_fldPassword->selectAll();
    if (m_attempts >= AttemptsBeforeWait) {
        m_tmrWait->start();
        m_attempts = 0;
        m_btnLogin->setEnabled(false);
        m_lblIncorrect->show();
    }
}

void winLogin::Timer1_Action()
{
    const int left = m_fldPassword->x();
    m_fldPassword->move(m_shakerCount % 2 == 0 ? left + 10 : left - 10, m_fldPassword->y());
    ++m_shakerCount;
    if (m_shakerCount >= ShakeTicks) {
        m_Timer1->stop();
        m_shakerCount = 0;
        m_fldPassword->move(FieldLeft, m_fldPassword->y());
        m_lblIncorrect->hide();
    }
}

void winLogin::tmrWait_Action()
{
    ++m_seconds;
    m_lblIncorrect->setText(waitText());
    m_lblIncorrect->show();
    if (m_seconds >= WaitTicks) {
        m_btnLogin->setEnabled(true);
        m_seconds = 0;
        m_tmrWait->stop();
        m_lblIncorrect->hide();
        m_lblIncorrect->setText(incorrectText());
    }
}

void winLogin::PushButton2_Action()
{
    reject();
}

void winLogin::reject()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_Timer1->stop();
    m_tmrWait->stop();
    emit quitChosen();
    QDialog::reject();
}

void winLogin::done(int result)
{
    if (s_current == this)
        s_current = nullptr;
    QDialog::done(result);
}
