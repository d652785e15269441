#pragma once

#include <QString>

// The rules for the access-lock password when the preferences close: a new password is typed twice
// and kept only as a salted hash; changing it, or switching the lock off, needs the one in use; the
// lock is never on without a password.
class PrefsPassword
{
public:
    enum class Problem
    {
        None,
        Mismatch,     // password and confirmation differ
        CurrentWrong, // the password in use was needed and not given
        Empty         // the lock is on and no password is set or typed
    };

    struct Fields
    {
        bool lockWasOn;  // the lock as stored
        bool lockOn;     // the lock as checked now
        QString stored;  // the stored password text (hash, or empty)
        QString current; // what was typed as the password in use
        QString password;
        QString confirm;
    };

    struct Check
    {
        Problem problem = Problem::None;
        QString stored; // the text to store when there is no problem
    };

    static Check check(const Fields& f);
};
