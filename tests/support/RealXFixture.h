#pragma once

#include "support/FakeCommands.h"
#include "support/TempHome.h"
#include "support/XServer.h"

#include <QString>

#include <optional>

class QWidget;
class winMain;

// What each row of a test on its own X server (runOnXServer) stands on: a temporary HOME, the
// stand-ins for whois and ping (ping finds the network up), messages recorded or shown as the user
// meets them, and the row's window manager. Made in the test's init(); reset in its cleanup() once
// the row's windows are gone, which stops the window manager, puts PATH and HOME back and records
// messages again.
class RealXFixture
{
public:
    enum class Messages
    {
        Recorded, // no box and no notice: recorded, each question answered from the queue
        Shown,    // boxes and notices on the screen, as the user meets them
    };

    explicit RealXFixture(Messages messages = Messages::Recorded);
    ~RealXFixture();
    RealXFixture(const RealXFixture&) = delete;
    RealXFixture& operator=(const RealXFixture&) = delete;

    TempHome& home() { return m_home; }
    FakeCommands& commands() { return m_commands; }

    // Starts the window manager named (none for an empty name) before the test opens a window;
    // false when it took no charge of the screen.
    bool startWindowManager(const QString& manager);
    bool windowManagerRuns() const { return m_manager && m_manager->running(); }
    // See WindowManager::slowDown().
    void slowDownWindowManager(bool on)
    {
        if (m_manager)
            m_manager->slowDown(on);
    }
    // From here on messages are recorded, not shown: for a cleanup, before the row's windows go.
    static void recordMessages();

    // The window manager, when one runs, has done what was asked of it so far (a window shown has
    // been given the keyboard or not), and the program has handled what the server sent it.
    bool settle();
    // Keys typed now go to field, and the window manager has done what it was asked so far: see
    // XWindows::keysStayWith().
    bool keysStayWith(const QWidget* field);
    // Every lookup held answers; true once none runs any more (a lookup starts the next one
    // waiting as it ends) and what their answers set off has been handled.
    bool waitForTheLookups(const winMain* window, int timeoutMs = 20000);

private:
    TempHome m_home;
    FakeCommands m_commands;
    std::optional<WindowManager> m_manager;
};
