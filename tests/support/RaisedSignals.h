#pragma once

#include <functional>

// For the test programs that end their own program with SIGTERM, SIGHUP or SIGINT (raise()): the
// signal is meant for the program's own handling. Qt Test's crash handler, set up as the test run
// starts, takes those signals ahead of every handler set up before it, and runs gdb for a stack
// with no bound on the wait before it hands them on; on a busy machine that took longer than a row
// may wait. So the program's handling is set up once the run has started (from initTestCase), and
// each row checks that it is still the handler a raised signal meets.
namespace RaisedSignals {

// Runs setUp (the program's own handling of the three signals, SIGINT at its default first, as in a
// program started from a terminal) and remembers the handlers it leaves.
void watch(const std::function<void()>& setUp);

// Each of the three signals, raised now, would go straight to the handler watch() remembered.
bool reachTheProgram();

} // namespace RaisedSignals
