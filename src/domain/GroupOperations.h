#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DomainLibrary;

// The group arrays of a DomainLibrary kept in step: create, rename, move and delete groups, and
// the per-group domain counts. Knows no window.
class GroupOperations
{
public:
    // Draws a whole number in [low, high) — QRandomGenerator's bounded() by default.
    using Random = std::function<quint32(quint32 low, quint32 high)>;

    explicit GroupOperations(DomainLibrary& library, Random random = {});

    // Position of a group in the arrays (ignoring case), or -1.
    int indexOf(const QString& groupId) const;
    // The count of a group, or -1 when the ID names no group.
    int countOf(const QString& groupId) const;
    // Adds delta to the group's count (never below 0). False when the ID names no group.
    bool adjustCount(const QString& groupId, int delta);
    // Counts every group's domains again from the records.
    void recount();

    // A new group ID: 10 to 9999, not used by a group and not left in any record by a deleted
    // group (so a new group never inherits strangers). Nothing when every number is taken.
    std::optional<QString> drawGroupId() const;
    // Appends a group named `name`; its ID, or nothing when no ID is free.
    std::optional<QString> createGroup(const QString& name = QStringLiteral("New Group"));
    // For many createGroup() calls in a row (an import): the IDs in use are gathered once, here,
    // and kept up to date with the groups this object creates, instead of being read from every
    // record for each new group. Only while nothing else changes the groups or the records.
    void keepUsedIds();
    // False, the name unchanged, for an unknown ID or a name of nothing but blanks.
    bool renameGroup(const QString& groupId, const QString& name);
    // Moves the group at array index `from` to `to` (both array indices, not sidebar rows).
    bool moveGroup(int from, int to);
    // Removes the groups; records keep their group IDs. Returns how many were removed.
    int deleteGroups(const QStringList& groupIds);

    static QString deleteQuestion(int selectedRows, const QString& name);

private:
    QSet<QString> usedIds() const;

    DomainLibrary& m_library;
    Random m_random;
    std::optional<QSet<QString>> m_keptUsedIds;
    bool m_noIdLeft = false; // while the used IDs are kept: every ID was found taken
};
