#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

class QSocketNotifier;
// libSM's and libICE's handles; their headers define names (Status, Bool) that clash with Qt's.
using IceConn = struct _IceConn*;
using IceListenObj = struct _IceListenObj*;
using SmsConn = struct _SmsConn*;

// A session manager of the test's own, over libSM as xsm is, for the real program started with
// SESSION_MANAGER set to address(): it takes the program's registration, sends it save requests,
// grants the interaction it asks for, tells it "die", and can vanish as a manager that crashed.
// Listens on the local socket only (the address names no TCP transport). One client at a time.
class SessionManagerPeer : public QObject
{
    Q_OBJECT

public:
    SessionManagerPeer();
    ~SessionManagerPeer() override;

    // The value for SESSION_MANAGER; empty when the peer could not listen.
    QByteArray address() const { return m_address; }
    // Waits until a client registers that had not when this was last called.
    bool waitForClient(int timeoutMs = 20000);
    // Whom the program may ask during a save: no one, only about errors, or anything.
    enum class Interact
    {
        None,
        Errors,
        Any
    };
    // What the program is asked to save: the data the user works on (global), or only its own
    // state for a restart (local).
    enum class SaveType
    {
        Global,
        Local
    };
    // xsm's "save global|local <shutdown> none|errors|any": sends SaveYourself, grants the
    // interaction when asked, waits for SaveYourselfDone and, for a checkpoint, ends it with
    // SaveComplete. The client's success flag; nothing when it did not answer or went away.
    std::optional<bool> save(bool shutdown, Interact interact, SaveType type = SaveType::Global,
                             int timeoutMs = 20000);
    // Only sends SaveYourself, a checkpoint's, and waits for no answer.
    void requestSave(SaveType type = SaveType::Global);
    bool interactionRequested() const { return m_interactRequested; }
    // Another client called the logout off.
    void shutdownCancelled();
    void die();
    // The manager ends as in a crash: its connection drops without a word, and it listens no more.
    void vanish();

private:
    friend struct SessionManagerCallbacks; // libSM's calls into the peer
    void accept(IceListenObj listener);
    void processMessages();
    void dropConnection();
    void closeListeners();

    QByteArray m_address;
    int m_listenerCount = 0;
    IceListenObj* m_listeners = nullptr;
    IceConn m_ice = nullptr;
    SmsConn m_sms = nullptr;
    QSocketNotifier* m_iceNotifier = nullptr;
    int m_registrations = 0;
    int m_registrationsSeen = 0;
    bool m_saveDone = false;
    bool m_saveSuccess = false;
    bool m_interactRequested = false;
};
