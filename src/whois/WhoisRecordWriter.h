#pragma once

class DomainLibrary;
class ListBox;
struct WhoisAnswer;

// Puts a WHOIS answer into a record and then copies the record into its row of the domain list,
// so the row always shows what the record holds.
class WhoisRecordWriter
{
public:
    WhoisRecordWriter(DomainLibrary& library, ListBox* list);

    // Parts of a stored domain: those a lookup left alone because its answer lacked them, or
    // those the user changed since the lookup was asked.
    struct Parts
    {
        bool registrar = false;
        bool expiry = false;
        bool any() const { return registrar || expiry; }
    };

    // A lookup the user asked for: every part found is taken. A part the answer lacks is stored
    // as "Not Found" only where nothing was stored, so a half answer never erases what the user
    // keeps; the parts left alone that way are returned. A part the user changed is never
    // written: what the user typed wins, and nothing of the answer mixes into it.
    Parts writeLookup(int index, const WhoisAnswer& answer, Parts userChanged);
    // The automatic update: a part is taken only when it was found and differs from the stored
    // one (ignoring case), and the user did not change it. True when the record changed.
    bool writeUpdate(int index, const WhoisAnswer& answer, Parts userChanged);

    // The row of record index, or -1 when the list does not show it.
    int rowOf(int index) const;
    // Copies the record's registrar and expiry into its row and sets or clears the row's expired
    // mark (a text that is no date leaves the mark as it was).
    void refreshRow(int index);

private:
    DomainLibrary& m_library;
    ListBox* m_list;
};
