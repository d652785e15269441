#pragma once

#include <QString>

// A file set beside the library before another took its place, as the user is told of it.
struct KeptAside
{
    QString told;            // why it was kept, and under which name; empty when nothing was kept
    bool unreadable = false; // nobody could read it: bytes kept as they were, no library
};
