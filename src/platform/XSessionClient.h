#pragma once

// The program's side of an X session manager's connection (XSMP over ICE), which Qt's xcb
// platform opens and answers. Qt's save request (commitDataRequest) does not tell a checkpoint
// from a logout, and libICE ends the whole program (exit status 1, or SIGPIPE as it answers,
// nothing saved) when the manager's connection breaks; this class covers both.
class XSessionClient
{
public:
    // Call once the application object exists, before its event loop. Afterwards a session
    // manager that goes away only ends session management: the program runs on without it.
    static void install();
    // While a save request of the session manager is being answered: true when the session ends
    // with it (a logout or a shutdown), false for a checkpoint, and false when that cannot be told
    // (no session manager, another platform).
    static bool saveRequestEndsSession();
};
