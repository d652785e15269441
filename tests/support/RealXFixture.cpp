/*
 * Each fixture sets up one row: the constructor makes ping find the network up and chooses
 * recorded or shown messages, and the destructor records messages again before it stops the window
 * manager.
 */
#include "support/RealXFixture.h"

#include "mainwindow/winMain.h"
#include "platform/UserMessages.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QTest>

RealXFixture::RealXFixture(Messages messages)
{
    m_commands.setPing(QStringLiteral("up"));
    // A new row is a new run of the program: it waits for answers again.
    UserMessages::showMessagesAgain();
    UserMessages::setTestMode(messages == Messages::Recorded);
}

RealXFixture::~RealXFixture()
{
    recordMessages();
    m_manager.reset();
}

bool RealXFixture::startWindowManager(const QString& manager)
{
    if (manager.isEmpty())
        return true;
    m_manager.emplace(manager);
    return m_manager->running();
}

void RealXFixture::recordMessages()
{
    UserMessages::clearShown();
    UserMessages::setTestMode(true);
}

bool RealXFixture::settle()
{
    // With no window manager there is nothing to wait for, yet XKeys::settle() still runs.
    const bool settled = !m_manager || m_manager->settle();
    XKeys::settle();
    return settled;
}

bool RealXFixture::keysStayWith(const QWidget* field)
{
    return XWindows::keysStayWith(field, m_manager ? &*m_manager : nullptr);
}

bool RealXFixture::waitForTheLookups(const winMain* window, int timeoutMs)
{
    m_commands.releaseHeldWhois();
    // The held whois answers are released first so the running lookups can end; after settling,
    // the check is made again because the handled answers may have started another lookup.
    if (!QTest::qWaitFor([window] { return !window->whoisLookupRunning(); }, timeoutMs))
        return false;
    XKeys::settle();
    return !window->whoisLookupRunning();
}
