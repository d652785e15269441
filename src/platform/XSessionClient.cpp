#include "platform/XSessionClient.h"

#include <QtGlobal>

// After Qt's headers: they define names (Status, Bool) that Qt uses too.
#include <X11/ICE/ICEconn.h>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SM.h>
#include <X11/SM/SMproto.h>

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
    // ends.
    const int socket = IceConnectionNumber(connection);
    const int quiet = eventfd(0, EFD_CLOEXEC);
    if (socket >= 0 && quiet >= 0)
        dup2(quiet, socket);
    if (quiet >= 0)
        close(quiet);
    qWarning("The session manager has gone; Quillory runs on without it.");
}

} // namespace

void XSessionClient::install()
{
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
