#include "store/DomainRecordsText.h"

#include "platform/LargeBuffer.h"

#include "store/DomainLibrary.h"
#include "store/TextPieces.h"

#include <QStringEncoder>

#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <charconv>
#include <cstring>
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

// Whether text holds a '=' or a '\', eight characters at a time.
bool hasGuardChar(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i equals = _mm_set1_epi16('=');
    const __m128i backslash = _mm_set1_epi16('\\');
    for (; i + 8 <= n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chars, equals), _mm_cmpeq_epi16(chars, backslash))))
            return true;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == u'=' || p[i] == u'\\')
            return true;
    return false;
}

// Whether guarded() could change text: every site it breaks up starts with "+=" or "\-.-1z".
// The common field holds neither, and skips the copy and the two full scans.
bool mayNeedGuard(QStringView text)
{
    if (!hasGuardChar(text))
        return false;
    static constexpr char16_t fieldStart[] = u"\\-.-1z";
    const QChar* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (p[i] == u'+' && p[i + 1] == u'=')
            return true;
        if (p[i] == u'\\' && text.sliced(i).startsWith(QStringView(fieldStart, 6)))
            return true;
    }
    return false;
}

// UTF-8 appended to a byte array through a raw cursor: the array is grown ahead in large steps
// and cut to the written size at the end, so a field costs no reallocation check of its own.
class Utf8Writer
{
public:
    Utf8Writer(QByteArray& out, qsizetype expectedBytes)
        : m_out(out)
        , m_used(out.size())
    {
        m_out.resize(m_used + qMax<qsizetype>(expectedBytes, 64));
    }
    ~Utf8Writer() { m_out.truncate(m_used); }

    void append(QStringView text)
    {
        if (text.isEmpty())
            return;
        char* at = room(m_encoder.requiredSpace(text.size()));
        m_used = m_encoder.appendToBuffer(at, text) - m_out.constData();
    }
    void append(QByteArrayView bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }
    void appendField(const QString& text)
    {
        if (appendPlainAscii(text))
            return;
        if (mayNeedGuard(text))
            append(guarded(text));
        else
            append(QStringView(text));
    }

private:
    // The common field in one pass: ASCII with no backslash and no "+=" needs no guard, and its UTF-8 is
    // its characters narrowed to bytes. False (nothing appended) for any other text.
    bool appendPlainAscii(QStringView text)
    {
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        char* const at = room(n);
        qsizetype i = 0;
        char16_t before = 0;
#ifdef __SSE2__
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        const __m128i plus = _mm_set1_epi16('+');
        const __m128i equals = _mm_set1_epi16('=');
        const __m128i backslash = _mm_set1_epi16('\\');
        for (; i + 8 <= n; i += 8) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chars, nonAscii), zero);
            // Each character beside the one before it, to find "+=" inside the eight and across.
            const __m128i previous = _mm_insert_epi16(_mm_slli_si128(chars, 2), before, 0);
            const __m128i plusEquals = _mm_and_si128(_mm_cmpeq_epi16(previous, plus), _mm_cmpeq_epi16(chars, equals));
            const __m128i bad = _mm_or_si128(_mm_andnot_si128(ascii, _mm_set1_epi16(-1)),
                                             _mm_or_si128(plusEquals, _mm_cmpeq_epi16(chars, backslash)));
            if (_mm_movemask_epi8(bad))
                return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at + i), _mm_packus_epi16(chars, chars));
            before = p[i + 7];
        }
#endif
        for (; i < n; ++i) {
            const char16_t c = p[i];
            if (c >= 0x80 || c == u'\\' || (c == u'=' && before == u'+'))
                return false;
            at[i] = char(c);
            before = c;
        }
        m_used += n;
        return true;
    }

    char* room(qsizetype bytes)
    {
        if (m_out.size() - m_used < bytes)
            m_out.resize(qMax(m_out.size() + m_out.size() / 2, m_used + bytes));
        return m_out.data() + m_used;
    }

    QByteArray& m_out;
    qsizetype m_used;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// Leftmost occurrence of sep in text at or after from, or -1 (as QByteArrayView::indexOf,
// but without its per-call set-up: memchr finds the candidates).
qsizetype findSeparator(QByteArrayView text, qsizetype from, QByteArrayView sep)
{
    const char* base = text.data();
    const qsizetype last = text.size() - sep.size(); // last possible start
    while (from <= last) {
        const void* hit = std::memchr(base + from, sep[0], size_t(last - from + 1));
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char*>(hit) - base;
        if (std::memcmp(base + at + 1, sep.data() + 1, size_t(sep.size() - 1)) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}

QString fromUtf8Field(QByteArrayView bytes, bool mayHoldJoiner)
{
    QString text = QString::fromUtf8(bytes);
    return mayHoldJoiner ? unguarded(text) : text;
}

// Field texts a library repeats from record to record (registrar, name servers, owner, group,
// the notes height): equal bytes give one shared string instead of a new allocation each. A
// small direct-mapped table per field; the byte views point into the text being decoded.
class SharedTexts
{
public:
    QString text(QByteArrayView bytes, bool mayHoldJoiner)
    {
        if (bytes.isEmpty() || bytes.size() > MaxBytes)
            return fromUtf8Field(bytes, mayHoldJoiner);
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const qsizetype n = bytes.size();
        const size_t slot = (size_t(n) * 31u + p[0] * 7u + p[n / 2] * 3u + p[n - 1]) % Slots;
        Entry& e = m_entries[slot];
        if (e.bytes.size() == n && std::memcmp(e.bytes.data(), p, size_t(n)) == 0)
            return e.text;
        e.bytes = bytes;
        e.text = fromUtf8Field(bytes, mayHoldJoiner);
        return e.text;
    }

private:
    static constexpr qsizetype MaxBytes = 256;
    static constexpr size_t Slots = 61;
    struct Entry
    {
        QByteArrayView bytes;
        QString text;
    };
    Entry m_entries[Slots];
};

// Fields (1..19) worth sharing: values many domains have in common.
constexpr int sharedFieldSlot(int field)
{
    switch (field) {
    case 5: return 0;  // registrar
    case 6: return 1;  // expiration
    case 9: return 2;  // horSliderOffset
    case 10: return 3; // DNS
    case 12: return 4; // subdomains
    case 13: return 5; // owner
    case 16: return 6; // group
    default: return -1;
    }
}
constexpr int SharedFieldCount = 7;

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

qsizetype DomainRecordsText::expectedSize(const QList<qvryDomain>& domains)
{
    qsizetype expected = 0;
    for (qsizetype i = 1; i < domains.size(); ++i)
        for (auto field : TextFields)
            expected += (domains[i].*field).size();
    // Separators, flags and the order number: about 180 bytes a record.
    return expected + (domains.size() - 1) * (FieldCount * 8 + 40);
}

QByteArray DomainRecordsText::encode(const QList<qvryDomain>& domains)
{
    QByteArray out;
    if (domains.size() > 1)
        encodeAppend(domains, out);
    return out;
}

void DomainRecordsText::encodeAppend(const QList<qvryDomain>& domains, QByteArray& text)
{
    if (domains.size() <= 1)
        return;
    Utf8Writer out(text, expectedSize(domains));
    char number[24];
    for (qsizetype i = 1; i < domains.size(); ++i) {
        const qvryDomain& d = domains[i];
        for (auto field : TextFields) {
            out.appendField(d.*field);
            out.append(FieldSeparatorUtf8);
        }
        out.append(d.active ? QByteArrayView("Active") : QByteArrayView("Inactive"));
        out.append(FieldSeparatorUtf8);
        out.appendField(d.group);
        out.append(FieldSeparatorUtf8);
        out.appendField(d.id);
        out.append(FieldSeparatorUtf8);
        const auto digits = std::to_chars(std::begin(number), std::end(number), d.sortOrder);
        out.append(QByteArrayView(number, digits.ptr - number));
        out.append(FieldSeparatorUtf8);
        out.append(d.autoUpdate ? QByteArrayView("True") : QByteArrayView("False"));
        if (i + 1 < domains.size())
            out.append(RecordSeparatorUtf8);
    }
}

void DomainRecordsText::decode(QByteArrayView text, QList<qvryDomain>& out)
{
    if (text.isEmpty())
        return;
    const bool mayHoldJoiner = findSeparator(text, 0, JoinerUtf8) >= 0;
    // One pass to count the records spares the list its reallocations (time and peak memory).
    qsizetype records = 1;
    for (qsizetype at = findSeparator(text, 0, RecordSeparatorUtf8); at >= 0;
         at = findSeparator(text, at + RecordSeparatorUtf8.size(), RecordSeparatorUtf8))
        ++records;
    out.reserve(out.size() + records);
    LargeBuffer::adviseHugePages(reinterpret_cast<char*>(out.data()), out.capacity() * qsizetype(sizeof(qvryDomain)));
    SharedTexts shared[SharedFieldCount];
    const auto textOf = [&](int field, QByteArrayView bytes) {
        const int slot = sharedFieldSlot(field);
        return slot < 0 ? fromUtf8Field(bytes, mayHoldJoiner) : shared[slot].text(bytes, mayHoldJoiner);
    };
    qsizetype from = 0;
    for (;;) {
        qsizetype end = findSeparator(text, from, RecordSeparatorUtf8);
        const bool lastRecord = end < 0;
        if (lastRecord)
            end = text.size();
        const QByteArrayView record = text.sliced(from, end - from);

        qvryDomain& d = out.emplace_back();
        qsizetype fieldFrom = 0;
        for (int field = 1; field <= FieldCount && fieldFrom <= record.size(); ++field) {
            qsizetype fieldEnd = findSeparator(record, fieldFrom, FieldSeparatorUtf8);
            if (fieldEnd < 0)
                fieldEnd = record.size();
            const QByteArrayView bytes = record.sliced(fieldFrom, fieldEnd - fieldFrom);
            if (field <= TextFieldCount)
                d.*TextFields[field - 1] = textOf(field, bytes);
            else if (field == 15)
                d.active = isWord(bytes, QLatin1StringView("Active"));
            else if (field == 16)
                d.group = textOf(field, bytes);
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
