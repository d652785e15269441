#include "prefs/PrefsPassword.h"

#include "platform/PasswordHash.h"

PrefsPassword::Check PrefsPassword::check(const Fields& f)
{
    const bool changing = !f.password.isEmpty() || !f.confirm.isEmpty();
    const bool switchingOff = f.lockWasOn && !f.lockOn;
    if (!f.stored.isEmpty() && (changing || switchingOff) && !PasswordHash::verify(f.current, f.stored))
        return {Problem::CurrentWrong, QString()};
    // The two fields only have to agree for a lock that is switched on; with the lock off the
    // password field is kept all the same, for the day the lock is switched on again.
    if (f.lockOn && changing && f.password != f.confirm)
        return {Problem::Mismatch, QString()};
    if (f.lockOn && !changing && f.stored.isEmpty())
        return {Problem::Empty, QString()};
    return {Problem::None, changing ? PasswordHash::hash(f.password) : f.stored};
}
