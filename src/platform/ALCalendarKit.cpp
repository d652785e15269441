#include "platform/ALCalendarKit.h"

#include "platform/ALLocalCalendarStore.h"
#include "platform/Paths.h"

#include <libical/ical.h>

#include <mutex>

namespace {

std::mutex s_mutex;
bool s_initialized = false;
std::shared_ptr<ALCalendarStore> s_store;
QString s_error;

} // namespace

void ALCalendarKit::Initialize()
{
    std::lock_guard lock(s_mutex);
    if (s_initialized)
        return;
    // Marked first: a failed start is not tried again in this run.
    s_initialized = true;
    // A damaged file met later must come back as "no record", never end the program.
    icalerror_set_errors_are_fatal(0);
    auto store = ALLocalCalendarStore::create(Paths::calendarsDir());
    QString error;
    if (!store->ensureDefaultCalendar(DefaultCalendarFolder, DefaultCalendarTitle, &error)) {
        s_error = error;
        return;
    }
    // Other programs' changes are watched for once someone observes the store: the watch reads
    // every calendar file, which nobody should wait for at a quit.
    s_store = store;
}

std::shared_ptr<ALCalendarStore> ALCalendarKit::systemStore()
{
    std::lock_guard lock(s_mutex);
    return s_store;
}

QString ALCalendarKit::startError()
{
    std::lock_guard lock(s_mutex);
    return s_error;
}

void ALCalendarKit::resetForTests()
{
    std::lock_guard lock(s_mutex);
    s_initialized = false;
    s_store.reset();
    s_error.clear();
}

void ALCalendarKit::useStoreForTests(const std::shared_ptr<ALCalendarStore>& store)
{
    std::lock_guard lock(s_mutex);
    s_initialized = true;
    s_store = store;
    s_error.clear();
}
