#pragma once

#include "app/App.h"

// What the application needs of the main window, each answer taken from the window of the moment
// (none before it exists). The window field is left for the caller to fill once it is made.
App::MainWindowLink mainWindowAppLink();
