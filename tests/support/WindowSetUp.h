#pragma once

class winMain;

// Helpers for tests that fill the real main window's library in code instead of from a file.
namespace WindowSetUp {

// What the library reader does once it has read the file: the groups sidebar and the domain
// list are filled from the library and sorted by its stored order, with the program's own
// changes to the controls not taken for the user's.
void fillFromLibrary(winMain& window);

} // namespace WindowSetUp
