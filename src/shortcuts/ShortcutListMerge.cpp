#include "shortcuts/ShortcutListMerge.h"

#include <QHash>
#include <QSet>

namespace {

// An entry of the merged list: key k < current.size() is the library's entry k (as the user may
// have renamed it), any larger key a row of the user's that the library has no entry for.
struct Entry
{
    int key;
    QString text;
};

// `primary` in its order, and each entry of `secondary` that it lacks placed right after the
// entry that comes before it in `secondary`.
QList<Entry> interleave(QList<Entry> primary, const QList<Entry>& secondary)
{
    const auto find = [&primary](int key) {
        for (qsizetype i = 0; i < primary.size(); ++i)
            if (primary.at(i).key == key)
                return i;
        return qsizetype(-1);
    };
    qsizetype previous = -1;
    for (const Entry& entry : secondary) {
        const qsizetype at = find(entry.key);
        if (at >= 0) {
            previous = at;
        } else {
            primary.insert(previous + 1, entry);
            ++previous;
        }
    }
    return primary;
}

} // namespace

QStringList ShortcutListMerge::onto(const QStringList& opened, const QList<Row>& rows, const QStringList& current)
{
    // Each entry the sheet opened with, found in the library's list now (equal text, in order).
    QList<int> heldAt(opened.size(), -1);
    QList<int> openedAt(current.size(), -1);
    for (qsizetype i = 0; i < opened.size(); ++i)
        for (qsizetype j = 0; j < current.size(); ++j)
            if (openedAt.at(j) < 0 && current.at(j) == opened.at(i)) {
                heldAt[i] = int(j);
                openedAt[j] = int(i);
                break;
            }

    const int firstOwnKey = int(current.size());
    QList<Entry> users;
    QList<bool> kept(opened.size(), false);
    QSet<QString> added;
    QHash<int, QString> shownAs; // the library's entries by the text their rows now have
    int lastOpened = -1;
    bool moved = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row& row = rows.at(r);
        const int ownKey = firstOwnKey + int(r);
        if (row.opened < 0 || row.opened >= opened.size()) {
            users.append({ownKey, row.text});
            added.insert(row.text);
            continue;
        }
        kept[row.opened] = true;
        moved = moved || row.opened < lastOpened;
        lastOpened = row.opened;
        if (heldAt.at(row.opened) >= 0) {
            users.append({heldAt.at(row.opened), row.text});
            shownAs.insert(heldAt.at(row.opened), row.text);
        } else if (row.text != opened.at(row.opened)) {
            users.append({ownKey, row.text}); // renamed here, gone there: the new name is the user's
        }
        // Left alone here and gone from the library: it stays gone.
    }

    QList<Entry> library;
    for (qsizetype j = 0; j < current.size(); ++j) {
        const int i = openedAt.at(j);
        if (i >= 0 && !kept.at(i))
            continue; // removed here
        if (i < 0 && added.contains(current.at(j)))
            continue; // added on both sides: once
        library.append({int(j), shownAs.value(int(j), current.at(j))});
    }

    const QList<Entry> merged = moved ? interleave(users, library) : interleave(library, users);
    QStringList texts;
    for (const Entry& entry : merged)
        texts.append(entry.text);
    return texts;
}
