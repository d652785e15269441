#pragma once

#include <QString>

class DomainLibrary;

// The record a lookup was started for. The answer comes back seconds later, when the selection,
// the list or even the record's place in the library may have changed, so the record is found
// again by its ID (and name) rather than by row or position.
struct WhoisTarget
{
    QString id;
    int index = 0; // where the record stood at the start; tried first
    QString name;  // the name looked up, as stored
    // What the record's registrar and expiry held when the lookup was asked: its answer fills a
    // part only while it still holds that, and leaves one the user changed since.
    QString registrarAsked;
    QString expiryAsked;

    // The record's index now, or 0 when it is gone or renamed since.
    int resolve(const DomainLibrary& library) const;
    // The target for the record at index as it is now, or an empty target (index 0) when there is
    // none.
    static WhoisTarget forRecord(const DomainLibrary& library, int index);
    // The same target at the record's place now, asked for when this one was: index and name as
    // they are now, the parts as they were when it was asked.
    WhoisTarget movedTo(const DomainLibrary& library, int index) const;
};
