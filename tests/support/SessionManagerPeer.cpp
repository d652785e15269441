/*
 * The constructor sets up libSM's server side with this peer as its data and listens through
 * libICE. A socket notifier on each local listener calls accept(), which keeps one connection and
 * watches its socket, so that processMessages() lets libICE dispatch whatever arrives. libICE then
 * calls the callbacks newClient() installs, and these set the counters and flags that
 * waitForClient() and save() poll with QTest::qWaitFor. Everything runs on the Qt event loop, so a
 * wait must keep turning it for any message to arrive. vanish(), also run by the destructor, drops
 * the connection first and then the listeners.
 */
#include "support/SessionManagerPeer.h"

#include <QSocketNotifier>
#include <QTest>

// After Qt's headers: they define names Qt uses too.
#include <X11/SM/SMlib.h>

#include <csignal>
#include <cstdlib>

namespace {

// The program under test brings no ICE authority file; the peer takes any local caller.
Bool anyHost(char* /*hostName*/)
{
    return True;
}

SessionManagerPeer* peerOf(SmPointer data)
{
    // data is the this passed to SmsInitialize and set as every callback's manager_data.
    return static_cast<SessionManagerPeer*>(data);
}

} // namespace

struct SessionManagerCallbacks
{
    static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                            char** failureReason);
};

SessionManagerPeer::SessionManagerPeer()
{
    // libICE's own handler would end the test when the program under test goes away, and so would
    // a write to its closed socket.
    IceSetIOErrorHandler([](IceConn) {});
    std::signal(SIGPIPE, SIG_IGN);
    char error[256] = "";
    // On failure m_address stays empty, which address() reports as not listening.
    if (!SmsInitialize(const_cast<char*>("QuilloryTest"), const_cast<char*>("1.0"), &SessionManagerCallbacks::newClient,
                       this, anyHost, sizeof error, error)
        || !IceListenForConnections(&m_listenerCount, &m_listeners, sizeof error, error)) {
        qWarning("The test's session manager could not listen: %s", error);
        return;
    }
    QList<QByteArray> local;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceListenObj listener = m_listeners[i];
        IceSetHostBasedAuthProc(listener, anyHost);
        char* id = IceGetListenConnectionString(listener);
        const QByteArray address(id);
        std::free(id);
        // Listeners on other transports stay open but get no notifier, so no connection through
        // them is ever accepted, and the address names only the local ones.
        if (!address.startsWith("local/") && !address.startsWith("unix/"))
            continue;
        local << address;
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(listener), QSocketNotifier::Read, this);
        // listener is captured by value; closeListeners() deletes these notifiers before it frees
        // the listeners.
        connect(notifier, &QSocketNotifier::activated, this, [this, listener] { accept(listener); });
    }
    m_address = local.join(',');
}

SessionManagerPeer::~SessionManagerPeer()
{
    vanish();
}

bool SessionManagerPeer::waitForClient(int timeoutMs)
{
    // Counts registrations, not clients: two registrations before a call let it return at once,
    // and the next call then waits for a third.
    const bool registered = QTest::qWaitFor([this] { return m_registrations > m_registrationsSeen; }, timeoutMs);
    m_registrationsSeen = m_registrations;
    return registered;
}

std::optional<bool> SessionManagerPeer::save(bool shutdown, Interact interact, SaveType type, int timeoutMs)
{
    if (!m_sms)
        return std::nullopt;
    // Cleared so that a done flag or an interaction left from an earlier save is not read as this
    // one's.
    m_saveDone = false;
    m_interactRequested = false;
    const int style = interact == Interact::Any      ? SmInteractStyleAny
                      : interact == Interact::Errors ? SmInteractStyleErrors
                                                     : SmInteractStyleNone;
    SmsSaveYourself(m_sms, type == SaveType::Local ? SmSaveLocal : SmSaveGlobal, shutdown, style, False);
    // Ends early when close_connection clears m_sms; a timeout and a lost connection both give
    // nothing.
    if (!QTest::qWaitFor([this] { return m_saveDone || !m_sms; }, timeoutMs) || !m_sms)
        return std::nullopt;
    // Under XSMP a shutdown save is followed by Die or ShutdownCancelled, which the test sends
    // itself; only a checkpoint gets SaveComplete.
    if (!shutdown)
        SmsSaveComplete(m_sms);
    return m_saveSuccess;
}

void SessionManagerPeer::requestSave(SaveType type)
{
    m_saveDone = false;
    if (m_sms)
        SmsSaveYourself(m_sms, type == SaveType::Local ? SmSaveLocal : SmSaveGlobal, False, SmInteractStyleNone, False);
}

void SessionManagerPeer::shutdownCancelled()
{
    if (m_sms)
        SmsShutdownCancelled(m_sms);
}

void SessionManagerPeer::die()
{
    if (m_sms)
        SmsDie(m_sms);
}

void SessionManagerPeer::vanish()
{
    dropConnection();
    closeListeners();
}

void SessionManagerPeer::dropConnection()
{
    // The notifier goes first, so its socket is no longer watched when the connection under it is
    // closed.
    delete m_iceNotifier;
    m_iceNotifier = nullptr;
    if (m_sms)
        SmsCleanUp(m_sms);
    m_sms = nullptr;
    if (m_ice) {
        // No WantToClose: the other side only finds the socket closed.
        IceSetShutdownNegotiation(m_ice, False);
        IceCloseConnection(m_ice);
    }
    m_ice = nullptr;
}

void SessionManagerPeer::closeListeners()
{
    // Deletes every notifier child; vanish() drops the connection first, so by then m_iceNotifier
    // has already been deleted and set to null.
    for (QSocketNotifier* notifier : findChildren<QSocketNotifier*>())
        delete notifier;
    if (m_listeners)
        IceFreeListenObjs(m_listenerCount, m_listeners);
    m_listeners = nullptr;
    m_listenerCount = 0;
}

void SessionManagerPeer::accept(IceListenObj listener)
{
    IceAcceptStatus status;
    IceConn connection = IceAcceptConnection(listener, &status);
    if (!connection)
        return;
    // A newer client replaces the current one, whose connection is closed.
    dropConnection(); // one client at a time
    m_ice = connection;
    m_iceNotifier = new QSocketNotifier(IceConnectionNumber(connection), QSocketNotifier::Read, this);
    connect(m_iceNotifier, &QSocketNotifier::activated, this, &SessionManagerPeer::processMessages);
}

void SessionManagerPeer::processMessages()
{
    const IceProcessMessagesStatus status = IceProcessMessages(m_ice, nullptr, nullptr);
    if (status == IceProcessMessagesConnectionClosed) // closed as agreed, and freed by libICE
        m_ice = nullptr;
    if (status != IceProcessMessagesSuccess) // the client went away
        dropConnection();
}

Status SessionManagerCallbacks::newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                                          char** /*failureReason*/)
{
    SessionManagerPeer* peer = peerOf(data);
    peer->m_sms = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;

    // The mask names every callback filled in below, and each of them gets the peer as its data.
    callbacks->register_client.manager_data = peer;
    callbacks->register_client.callback = [](SmsConn c, SmPointer d, char* previousId) -> Status {
        std::free(previousId);
        char* id = SmsGenerateClientID(c);
        // When libSM cannot generate an id a fixed one is used, and a registration is counted only
        // when the reply was sent.
        const Status done = SmsRegisterClientReply(c, id ? id : const_cast<char*>("1QuilloryTestClient"));
        std::free(id);
        peerOf(d)->m_registrations += done != 0;
        return done;
    };
    callbacks->interact_request.manager_data = peer;
    callbacks->interact_request.callback = [](SmsConn c, SmPointer d, int) {
        peerOf(d)->m_interactRequested = true;
        // Every request to interact is granted at once, which interactionRequested() then reports.
        SmsInteract(c);
    };
    callbacks->interact_done.manager_data = peer;
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->save_yourself_request.manager_data = peer;
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    callbacks->save_yourself_phase2_request.manager_data = peer;
    // Phase 2 is granted at once, so a client that asks for it can finish its save.
    callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
    callbacks->save_yourself_done.manager_data = peer;
    callbacks->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
        peerOf(d)->m_saveDone = true;
        peerOf(d)->m_saveSuccess = success;
    };
    callbacks->close_connection.manager_data = peer;
    // The client closed the session: m_sms is cleared so that save() stops waiting and returns
    // nothing.
    callbacks->close_connection.callback = [](SmsConn c, SmPointer d, int count, char** reasons) {
        SmFreeReasons(count, reasons);
        SmsCleanUp(c);
        peerOf(d)->m_sms = nullptr;
    };
    callbacks->set_properties.manager_data = peer;
    // Properties are freed and never kept, so get_properties always answers with none.
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** properties) {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        std::free(properties);
    };
    callbacks->delete_properties.manager_data = peer;
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    };
    callbacks->get_properties.manager_data = peer;
    callbacks->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
    return 1;
}
