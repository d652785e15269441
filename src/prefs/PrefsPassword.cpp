#include "prefs/PrefsPassword.h"

#include "platform/PasswordHash.h"

PrefsPassword::Check PrefsPassword::check(const Fields& f)
{
    const bool changing = !f.password.isEmpty() || !f.confirm.isEmpty();
    const bool switchingOff = f.lockWasOn && !f.lockOn;
    if (!f.stored.isEmpty() && (changing || switchingOff) && !PasswordHash::verify(f.current, f.stored))
        return {Problem::CurrentWrong, QString()};
    if (changing && f.password != f.confirm)
        return {Problem::Mismatch, QString()};
    if (f.lockOn && !changing && f.stored.isEmpty())
        return {Problem::Empty, QString()};
    return {Problem::None, changing ? PasswordHash::hash(f.password) : f.stored};
}
