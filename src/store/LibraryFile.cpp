#include "store/LibraryFile.h"

#include "platform/BinaryStream.h"
#include "platform/BlowfishCipher.h"
#include "platform/LargeBuffer.h"
#include "store/DomainRecordsText.h"
#include "store/TextPieces.h"

#include <cmath>
#include <utility>

namespace {

constexpr qsizetype MaxShortString = 255;
// Cipher bytes of a short string: IV + padded blocks must stay within 255 bytes.
// Cipher bytes of a short string: the IV and the padded blocks must stay within 255 bytes,
// which leaves 239 bytes of plain text.
constexpr qsizetype MaxEncipheredShortPlain = (MaxShortString - BlowfishCipher::BlockSize) / BlowfishCipher::BlockSize * BlowfishCipher::BlockSize - 1;
static_assert(MaxEncipheredShortPlain == 239);

const QString WrongKey = QStringLiteral("it cannot be deciphered with this program's library key");

void writeShort(BinaryStream& out, const QString& text)
{
    // Longer texts are cut at a character boundary rather than shifting every later field.
    const bool fits = out.writeShortString(LibraryFile::truncatedUtf8(text.toUtf8(), MaxShortString));
    Q_ASSERT(fits);
}

void writeEncipheredShort(BinaryStream& out, const QString& text, const BlowfishCipher& cipher)
{
    const QByteArray plain = LibraryFile::truncatedUtf8(text.toUtf8(), MaxEncipheredShortPlain);
    const bool fits = out.writeShortString(cipher.encrypt(plain));
    Q_ASSERT(fits);
}

void writeEncipheredBlock(BinaryStream& out, QByteArrayView plain, const BlowfishCipher& cipher)
{
    const qsizetype size = BlowfishCipher::encryptedSize(plain.size());
    out.writeInt32(qint32(size));
    cipher.encryptTo(plain, out.appendUninitialised(size));
}

void writeEncipheredRecords(BinaryStream& out, const QList<qvryDomain>& domains, const BlowfishCipher& cipher)
{
    const qsizetype countAt = out.data().size();
    out.writeInt32(0);
    const qsizetype ivAt = out.data().size();
    out.appendUninitialised(BlowfishCipher::BlockSize);
    DomainRecordsText::encodeAppend(domains, out.buffer());
    const qsizetype plainSize = out.data().size() - ivAt - BlowfishCipher::BlockSize;
    const qsizetype size = BlowfishCipher::encryptedSize(plainSize);
    out.appendUninitialised(size - BlowfishCipher::BlockSize - plainSize);
    cipher.encryptInPlace(out.buffer().data() + ivAt, plainSize);
    out.patchInt32(countAt, qint32(size));
}

struct Reader
{
    BinaryStream& in;
    const BlowfishCipher& cipher;
    bool failed = false;
    int deciphered = 0; // non-empty enciphered settings this key read well

    QString shortText() { return QString::fromUtf8(in.readShortString()); }
    QString decipher(QByteArrayView bytes)
    {
        const auto plain = cipher.decrypt(bytes);
        if (!plain) {
            failed = true;
            return {};
        }
        if (!bytes.isEmpty())
            ++deciphered;
        return QString::fromUtf8(*plain);
    }
};

// The alert mail account is the one block a file may lack: bytes at the end that are not a
// whole block this key deciphers never cost the records before them. Returns why it was not
// read ("" when it was).
QString readAlertMail(BinaryStream& in, const BlowfishCipher& cipher, QStringList& alertMail)
{
    const qsizetype tail = in.remaining();
    const QByteArrayView block = in.readBlockView();
    const auto plain = in.overrun() ? std::nullopt : cipher.decrypt(block);
    if (plain) {
        alertMail = TextPieces::splitUnescaped(QString::fromUtf8(*plain), LibraryFile::AlertMailSeparator);
        return {};
    }
    const QString where = tail == 1 ? QStringLiteral("the last byte") : QStringLiteral("the last %1 bytes").arg(tail);
    return QStringLiteral("the alert mail settings in %1 of the file cannot be read: they %2")
        .arg(where, in.overrun() ? QStringLiteral("end too early") : QStringLiteral("cannot be deciphered"));
}

} // namespace

QByteArray LibraryFile::truncatedUtf8(const QByteArray& bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
        --cut; // bytes[cut] continues a character that started before the cut
    return bytes.left(cut);
}

QString LibraryFile::versionText(double version)
{
    return QString::number(version, 'g', 15);
}

QString LibraryFile::joinShortcuts(const QStringList& list, const QString& separator)
{
    return TextPieces::join(list, separator);
}

QStringList LibraryFile::splitShortcuts(const QString& text, const QString& separator)
{
    QStringList list = TextPieces::splitUnescaped(text, separator);
    // Element 0 is the empty entry every menu skips; a list stored without it (an empty list,
    // or one written by a version that lost it) gets it back, so no shortcut is hidden.
    if (list.isEmpty() || !list.first().isEmpty())
        list.prepend(QString());
    return list;
}

QString LibraryFile::joinGroups(const QStringList& names, const QStringList& ids)
{
    QStringList guardedNames, guardedIds;
    for (const QString& name : names)
        guardedNames.append(TextPieces::escape(TextPieces::escape(name, GroupNameSeparator), GroupListSeparator));
    for (const QString& id : ids)
        guardedIds.append(TextPieces::escape(TextPieces::escape(id, GroupIdSeparator), GroupListSeparator));
    return guardedNames.join(GroupNameSeparator) + GroupListSeparator + guardedIds.join(GroupIdSeparator);
}

void LibraryFile::splitGroups(const QString& text, QStringList& names, QStringList& ids)
{
    names.clear();
    ids.clear();
    const QStringList parts = TextPieces::split(text, GroupListSeparator);
    const auto unguard = [](const QString& piece, const QString& separator) {
        return TextPieces::unescape(TextPieces::unescape(piece, GroupListSeparator), separator);
    };
    if (parts.size() > 0)
        for (const QString& name : TextPieces::split(parts[0], GroupNameSeparator))
            names.append(unguard(name, GroupNameSeparator));
    if (parts.size() > 1)
        for (const QString& id : TextPieces::split(parts[1], GroupIdSeparator))
            ids.append(unguard(id, GroupIdSeparator));
    // One group with an empty name writes an empty names text, which splits into no piece:
    // its ID says the group is there.
    if (names.isEmpty() && !ids.isEmpty())
        names.append(QString());
    // The lists run in parallel: a group without a stored ID gets an empty one.
    while (ids.size() < names.size())
        ids.append(QString());
    ids.resize(names.size());
}

QByteArray LibraryFile::write(const LibraryData& d, const BlowfishCipher& cipher)
{
    QByteArray bytes;
    write(d, cipher, bytes);
    return bytes;
}

void LibraryFile::write(const LibraryData& d, const BlowfishCipher& cipher, QByteArray& bytes)
{
    bytes.resize(0); // keeps the allocation
    BinaryStream out(std::move(bytes));
    // The records go straight into the file's buffer and are enciphered there: no second copy.
    // A sixteenth to spare, so a library that grows a little still fits the kept buffer.
    const qsizetype expected = DomainRecordsText::expectedSize(d.domains) + 4096;
    if (out.buffer().capacity() < expected) {
        out.reserve(expected + expected / 16);
        LargeBuffer::adviseHugePages(out.buffer().data(), out.buffer().capacity());
    }
    using Form = LibraryField::Form;
    for (const LibraryField& field : LibraryFields) {
        switch (field.form) {
        case Form::VersionText:
        case Form::Text:
            writeShort(out, d.*field.as<QString>());
            break;
        case Form::Boolean:
            out.writeBool(d.*field.as<bool>());
            break;
        case Form::Double:
            out.writeDouble(d.*field.as<double>());
            break;
        case Form::Int32:
            out.writeInt32(qint32(d.*field.as<qint64>()));
            break;
        case Form::Reserved:
            out.writeInt32(0);
            break;
        case Form::EncipheredText:
            writeEncipheredShort(out, d.*field.as<QString>(), cipher);
            break;
        case Form::EncipheredBlock:
            writeEncipheredBlock(out, (d.*field.as<QString>()).toUtf8(), cipher);
            break;
        case Form::Records:
            writeEncipheredRecords(out, d.*field.as<QList<qvryDomain>>(), cipher);
            break;
        case Form::DnsList:
            writeEncipheredBlock(out, joinShortcuts(d.*field.as<QStringList>(), DnsSeparator).toUtf8(), cipher);
            break;
        case Form::LoginList:
            writeEncipheredBlock(out, joinShortcuts(d.*field.as<QStringList>(), LoginSeparator).toUtf8(), cipher);
            break;
        case Form::Groups:
            out.writeBlock(joinGroups(d.groupNames, d.groupIDs).toUtf8());
            break;
        case Form::AlertMail:
            writeEncipheredBlock(
                out, TextPieces::join(d.*field.as<QStringList>(), AlertMailSeparator).toUtf8(), cipher);
            break;
        }
    }
    bytes = out.takeData();
}

namespace {

// One field of the file into d (the records: where their cipher lies, into recordsCipher). Why the
// file cannot be read, or nothing.
QString readField(const LibraryField& field, Reader& r, LibraryData& d, QByteArrayView& recordsCipher)
{
    using Form = LibraryField::Form;
    BinaryStream& in = r.in;
    switch (field.form) {
    case Form::VersionText: {
        d.versionText = r.shortText();
        bool numeric = false;
        d.version = d.versionText.toDouble(&numeric);
        if (!numeric || !std::isfinite(d.version) || d.version <= 0)
            return QStringLiteral("its version mark is missing or damaged");
        break;
    }
    case Form::Text:
        d.*field.as<QString>() = r.shortText();
        break;
    case Form::Boolean:
        d.*field.as<bool>() = in.readBool();
        break;
    case Form::Double:
        d.*field.as<double>() = in.readDouble();
        break;
    case Form::Int32:
        d.*field.as<qint64>() = in.readInt32();
        break;
    case Form::Reserved:
        in.readInt32();
        break;
    case Form::EncipheredText:
        d.*field.as<QString>() = r.decipher(in.readShortString());
        break;
    case Form::EncipheredBlock:
        d.*field.as<QString>() = r.decipher(in.readBlockView());
        break;
    case Form::Records:
        if (d.hasFullLayout()) {
            recordsCipher = in.readBlockView();
        } else {
            // The older layout: the rest of the file is the enciphered records, with no count.
            recordsCipher = in.readRestView();
            if (recordsCipher.isEmpty())
                return QStringLiteral("it ends too early");
        }
        break;
    case Form::DnsList:
        d.*field.as<QStringList>() = LibraryFile::splitShortcuts(r.decipher(in.readBlockView()), LibraryFile::DnsSeparator);
        break;
    case Form::LoginList:
        d.*field.as<QStringList>() =
            LibraryFile::splitShortcuts(r.decipher(in.readBlockView()), LibraryFile::LoginSeparator);
        break;
    case Form::Groups:
        LibraryFile::splitGroups(QString::fromUtf8(in.readBlockView()), d.groupNames, d.groupIDs);
        break;
    case Form::AlertMail:
        if (!in.overrun() && !in.atEnd())
            d.alertMailProblem = readAlertMail(in, r.cipher, d.*field.as<QStringList>());
        break;
    }
    return QString();
}

// The records, deciphered where they lie in the file's buffer (no second buffer the size of the
// library), into d. Why they cannot be read, or nothing.
QString readRecords(Reader& r, QByteArrayView recordsCipher, LibraryData& d)
{
    BinaryStream& in = r.in;
    const qsizetype at = recordsCipher.data() - in.data().constData();
    const qsizetype size = recordsCipher.size();
    char* const records = in.buffer().data() + at;
    if (r.failed)
        return WrongKey;
    if (size != 0 && (size < 2 * BlowfishCipher::BlockSize || size % BlowfishCipher::BlockSize != 0))
        return QStringLiteral("its domain records are damaged (they are not whole cipher blocks)");
    const auto plainSize = r.cipher.decryptInPlace(records, size);
    if (!plainSize) {
        // Settings enciphered with the same key read well: then the key is right and the
        // records themselves are damaged. (One block alone may pass with a wrong key by chance.)
        if (r.deciphered >= 2)
            return QStringLiteral("its domain records are damaged (they cannot be deciphered, although its settings "
                                  "can with the same key)");
        return WrongKey;
    }
    if (*plainSize > 0)
        DomainRecordsText::decode(QByteArrayView(records + BlowfishCipher::BlockSize, *plainSize), d.domains);
    return QString();
}

} // namespace

std::optional<LibraryData> LibraryFile::read(QByteArray bytes, const BlowfishCipher& cipher, QString* error)
{
    const auto fail = [&](const QString& reason) -> std::optional<LibraryData> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    BinaryStream in(std::move(bytes));
    Reader r{in, cipher};
    LibraryData d;
    d.domains.clear();
    d.domains.append(qvryDomain{});

    using Since = LibraryField::Since;
    QByteArrayView recordsCipher;
    auto part = Since::EveryVersion;
    for (const LibraryField& field : LibraryFields) {
        if (field.since != part) {
            // The fields of the part before are all there, unless this file's version may end
            // before them.
            const bool mayEnd = part == Since::Version30 && d.below30();
            if (in.overrun() && !mayEnd)
                return fail(QStringLiteral("it ends too early"));
            part = field.since;
        }
        if (part == Since::FullLayout && !d.hasFullLayout())
            continue;
        if (const QString why = readField(field, r, d, recordsCipher); !why.isEmpty())
            return fail(why);
    }
    if (const QString why = readRecords(r, recordsCipher, d); !why.isEmpty())
        return fail(why);
    return d;
}
