#pragma once

#include "platform/ALCalendarStore.h"

#include <functional>

// Starts the one calendar store of a run on first use: the folder of calendars under the data
// folder, with one calendar made when there is none yet. Start-up is tried once per run; when it
// fails the store stays absent (nullptr) and callers treat that as a store without calendars.
class ALCalendarKit
{
public:
    // Safe from any thread and any number of times; only the first call does the work.
    static void Initialize();
    static std::shared_ptr<ALCalendarStore> systemStore();
    // The reason start-up failed (empty when it worked or has not run).
    static QString startError();

    // The calendar made on first use.
    static inline const QString DefaultCalendarFolder = QStringLiteral("quillory");
    static inline const QString DefaultCalendarTitle = QStringLiteral("Quillory");

    // Tests: forget the store, so the next Initialize starts again (over the current data folder).
    static void resetForTests();
    // Tests: the store the next calls hand out, as if Initialize had started it.
    static void useStoreForTests(const std::shared_ptr<ALCalendarStore>& store);
};
