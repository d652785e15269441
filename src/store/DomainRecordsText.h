#pragma once

#include "store/qvryDomain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class DomainLibrary;

// The whole library as one text: records joined by "+=+=+=", each the nineteen fields of a
// record joined by "\-.-1z\". Works on UTF-8 bytes, the form the library file carries.
class DomainRecordsText
{
public:
    static inline const QString RecordSeparator = QStringLiteral("+=+=+=");
    static inline const QString FieldSeparator = QStringLiteral("\\-.-1z\\");
    static constexpr int FieldCount = 19;

    // Records 1 to the last of domains (element 0 is the empty slot and is skipped).
    static QByteArray encode(const QList<qvryDomain>& domains);
    // The same text appended to out (the library file writes it straight into its own buffer).
    static void encodeAppend(const QList<qvryDomain>& domains, QByteArray& out);
    // A size close to what encode() gives, for reserving room up front.
    static qsizetype expectedSize(const QList<qvryDomain>& domains);
    // The records of text, in order, appended to out. IDs stay as stored (possibly empty).
    static void decode(QByteArrayView text, QList<qvryDomain>& out);

    // Decodes and appends to the library's records: an empty ID gets a new one, every ID is
    // recorded as used.
    static void decodeInto(QByteArrayView text, DomainLibrary& library);

    // A field text with both separators broken up, as encode() writes it.
    static QString guardField(const QString& text);

    // One record's field k (1..19) as stored, and back.
    static QString fieldText(const qvryDomain& domain, int field);
    static void setField(qvryDomain& domain, int field, const QString& text);
};
