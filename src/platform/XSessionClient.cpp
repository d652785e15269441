#include "platform/XSessionClient.h"

#include <QtGlobal>

// After Qt's headers: they define names (Status, Bool) that Qt uses too.
#include <X11/ICE/ICEconn.h>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SM.h>
#include <X11/SM/SMproto.h>

#include <csignal>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The one ICE connection the program has: Qt's to the session manager.
IceConn s_connection = nullptr;

void watchConnection(IceConn connection, IcePointer, Bool opening, IcePointer*)
{
    if (opening)
        s_connection = connection;
    else if (connection == s_connection)
        s_connection = nullptr;
}

void sessionManagerGone(IceConn connection)
{
    // libICE's own handler would exit() here. Returning marks the connection dead, so nothing more
    // is read from or written to it. Qt still listens on its socket, which now reads as at its end
    // and would wake the event loop without pause: an event counter that never counts takes the
    // socket's place under the same number, and Qt closes it with the connection when the program
    // ends. It is closed on exec: no program started later (whois, ping, a browser) is given it.
    const int socket = IceConnectionNumber(connection);
    const int quiet = eventfd(0, EFD_CLOEXEC);
    if (socket >= 0 && quiet >= 0)
        dup3(quiet, socket, O_CLOEXEC);
    if (quiet >= 0)
        close(quiet);
    qWarning("The session manager has gone; Quillory runs on without it.");
}

// A write to a socket whose other end has closed raises SIGPIPE, which ends the program by default.
// libICE writes to the manager's socket with a plain write(): a manager that goes away between its
// message and the program's answer would take the program with it, before anything is saved. With
// the signal caught, the write fails instead and the I/O error handler above takes over. Caught, not
// ignored: a program started later (whois, ping) gets the default again, where ignoring is inherited.
// One ignored when the program started stays ignored.
void onBrokenPipe(int) {}

void keepBrokenPipesFromEndingTheProgram()
{
    struct sigaction before{};
    if (::sigaction(SIGPIPE, nullptr, &before) != 0 || before.sa_handler != SIG_DFL
        || (before.sa_flags & SA_SIGINFO) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace

void XSessionClient::install()
{
    keepBrokenPipesFromEndingTheProgram();
    IceSetIOErrorHandler(sessionManagerGone);
    // Called at once for a connection Qt has opened already.
    IceAddConnectionWatch(watchConnection, nullptr);
}

bool XSessionClient::saveRequestEndsSession()
{
    // libSM answers the manager's SaveYourself while the message is still in the connection's input
    // buffer (its header is read there in place), and Qt asks for the save from inside that answer.
    // Qt tells the application nothing of the message's shutdown field, so it is read there.
    if (!s_connection || !s_connection->inbuf)
        return false;
    const auto* message = reinterpret_cast<const smSaveYourselfMsg*>(s_connection->inbuf);
    return message->minorOpcode == SM_SaveYourself && message->shutdown;
}
