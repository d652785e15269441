#include "store/DomainRecordsText.h"

#include "store/DomainLibrary.h"
#include "store/TextPieces.h"

#include <QStringEncoder>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

const QByteArray RecordSeparatorUtf8 = QByteArrayLiteral("+=+=+=");
const QByteArray FieldSeparatorUtf8 = QByteArrayLiteral("\\-.-1z\\");
const QByteArray JoinerUtf8 = QByteArrayLiteral("\xE2\x81\xA0");

// Field texts in stored order; flags and the order number are written by encode() itself.
QString qvryDomain::*const TextFields[] = {
    &qvryDomain::name,
    &qvryDomain::ftpServer,
    &qvryDomain::ftpLogin,
    &qvryDomain::ftpPass,
    &qvryDomain::registrar,
    &qvryDomain::expiration,
    &qvryDomain::emails,
    &qvryDomain::notes,
    &qvryDomain::horSliderOffset,
    &qvryDomain::DNS,
    &qvryDomain::logins,
    &qvryDomain::subdomains,
    &qvryDomain::owner,
    &qvryDomain::DB,
};
constexpr int TextFieldCount = int(std::size(TextFields)); // fields 1 to 14

QString guarded(const QString& text)
{
    // Both separators are broken up inside a field; the record separator first, so that
    // reading undoes them in the opposite order.
    QString out = TextPieces::escape(text, DomainRecordsText::RecordSeparator);
    return TextPieces::escape(out, DomainRecordsText::FieldSeparator);
}

QString unguarded(const QString& text)
{
    QString out = TextPieces::unescape(text, DomainRecordsText::FieldSeparator);
    return TextPieces::unescape(out, DomainRecordsText::RecordSeparator);
}

class Utf8Writer
{
public:
    explicit Utf8Writer(qsizetype expectedBytes) { m_out.reserve(expectedBytes); }

    void append(QStringView text)
    {
        if (text.isEmpty())
            return;
        const qsizetype start = m_out.size();
        const qsizetype room = m_encoder.requiredSpace(text.size());
        if (m_out.capacity() < start + room)
            m_out.reserve(qMax(m_out.capacity() * 2, start + room));
        m_out.resize(start + room);
        char* end = m_encoder.appendToBuffer(m_out.data() + start, text);
        m_out.resize(end - m_out.constData());
    }
    void append(const QByteArray& bytes) { m_out.append(bytes); }
    void appendField(const QString& text)
    {
        if (text.contains(QLatin1Char('=')) || text.contains(QLatin1Char('\\')))
            append(guarded(text));
        else
            append(text);
    }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

QString fromUtf8Field(QByteArrayView bytes, bool mayHoldJoiner)
{
    QString text = QString::fromUtf8(bytes);
    return mayHoldJoiner ? unguarded(text) : text;
}

bool isWord(QByteArrayView bytes, QLatin1StringView word)
{
    return QLatin1StringView(bytes.data(), bytes.size()).compare(word, Qt::CaseInsensitive) == 0;
}

qint64 orderNumber(QByteArrayView bytes)
{
    // A number with its fraction cut off toward zero; anything else is 0.
    bool ok = false;
    const qint64 whole = bytes.toLongLong(&ok);
    if (ok)
        return whole;
    const double value = bytes.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

QByteArray DomainRecordsText::encode(const QList<qvryDomain>& domains)
{
    qsizetype expected = 0;
    for (qsizetype i = 1; i < domains.size(); ++i)
        for (auto field : TextFields)
            expected += (domains[i].*field).size();
    Utf8Writer out(expected + domains.size() * (FieldCount * 7 + 32));
    for (qsizetype i = 1; i < domains.size(); ++i) {
        const qvryDomain& d = domains[i];
        for (auto field : TextFields) {
            out.appendField(d.*field);
            out.append(FieldSeparatorUtf8);
        }
        out.append(d.active ? QByteArrayLiteral("Active") : QByteArrayLiteral("Inactive"));
        out.append(FieldSeparatorUtf8);
        out.appendField(d.group);
        out.append(FieldSeparatorUtf8);
        out.appendField(d.id);
        out.append(FieldSeparatorUtf8);
        out.append(QByteArray::number(d.sortOrder));
        out.append(FieldSeparatorUtf8);
        out.append(d.autoUpdate ? QByteArrayLiteral("True") : QByteArrayLiteral("False"));
        if (i + 1 < domains.size())
            out.append(RecordSeparatorUtf8);
    }
    return out.take();
}

void DomainRecordsText::decode(QByteArrayView text, QList<qvryDomain>& out)
{
    if (text.isEmpty())
        return;
    const bool mayHoldJoiner = text.contains(JoinerUtf8);
    // One pass to count the records spares the list its reallocations (time and peak memory).
    qsizetype records = 1;
    for (qsizetype at = text.indexOf(RecordSeparatorUtf8); at >= 0;
         at = text.indexOf(RecordSeparatorUtf8, at + RecordSeparatorUtf8.size()))
        ++records;
    out.reserve(out.size() + records);
    qsizetype from = 0;
    for (;;) {
        qsizetype end = text.indexOf(RecordSeparatorUtf8, from);
        const bool lastRecord = end < 0;
        if (lastRecord)
            end = text.size();
        const QByteArrayView record = text.sliced(from, end - from);

        qvryDomain& d = out.emplace_back();
        qsizetype fieldFrom = 0;
        for (int field = 1; field <= FieldCount && fieldFrom <= record.size(); ++field) {
            qsizetype fieldEnd = record.indexOf(FieldSeparatorUtf8, fieldFrom);
            if (fieldEnd < 0)
                fieldEnd = record.size();
            const QByteArrayView bytes = record.sliced(fieldFrom, fieldEnd - fieldFrom);
            if (field <= TextFieldCount)
                d.*TextFields[field - 1] = fromUtf8Field(bytes, mayHoldJoiner);
            else if (field == 15)
                d.active = isWord(bytes, QLatin1StringView("Active"));
            else if (field == 16)
                d.group = fromUtf8Field(bytes, mayHoldJoiner);
            else if (field == 17)
                d.id = fromUtf8Field(bytes, mayHoldJoiner);
            else if (field == 18)
                d.sortOrder = orderNumber(bytes);
            else
                d.autoUpdate = isWord(bytes, QLatin1StringView("True"));
            fieldFrom = fieldEnd + FieldSeparatorUtf8.size();
        }
        if (lastRecord)
            return;
        from = end + RecordSeparatorUtf8.size();
    }
}

void DomainRecordsText::decodeInto(QByteArrayView text, DomainLibrary& library)
{
    const qsizetype first = library.myDomains.size();
    decode(text, library.myDomains);
    // Stored IDs first, so a new ID never repeats one that a later record carries.
    for (qsizetype i = first; i < library.myDomains.size(); ++i)
        if (!library.myDomains[i].id.isEmpty())
            library.noteUsedID(library.myDomains[i].id);
    for (qsizetype i = first; i < library.myDomains.size(); ++i)
        if (library.myDomains[i].id.isEmpty())
            library.myDomains[i].id = library.generateDomainID();
}

QString DomainRecordsText::guardField(const QString& text)
{
    return guarded(text);
}

QString DomainRecordsText::fieldText(const qvryDomain& d, int field)
{
    if (field >= 1 && field <= TextFieldCount)
        return d.*TextFields[field - 1];
    switch (field) {
    case 15:
        return d.active ? QStringLiteral("Active") : QStringLiteral("Inactive");
    case 16:
        return d.group;
    case 17:
        return d.id;
    case 18:
        return QString::number(d.sortOrder);
    case 19:
        return d.autoUpdate ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}

void DomainRecordsText::setField(qvryDomain& d, int field, const QString& text)
{
    if (field >= 1 && field <= TextFieldCount) {
        d.*TextFields[field - 1] = text;
        return;
    }
    const QByteArray bytes = text.toUtf8();
    switch (field) {
    case 15:
        d.active = isWord(bytes, QLatin1StringView("Active"));
        break;
    case 16:
        d.group = text;
        break;
    case 17:
        d.id = text;
        break;
    case 18:
        d.sortOrder = orderNumber(bytes);
        break;
    case 19:
        d.autoUpdate = isWord(bytes, QLatin1StringView("True"));
        break;
    default:
        break;
    }
}
