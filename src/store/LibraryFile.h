#pragma once

#include "store/LibraryData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class BlowfishCipher;

// The bytes of the library file: the fields LibraryFields lists, back to back, partly enciphered
// (current layout), or the older layout whose enciphered records run to the end of the file.
// Pure: no files, no program state.
class LibraryFile
{
public:
    // The current layout of data.
    static QByteArray write(const LibraryData& data, const BlowfishCipher& cipher);
    // The same into bytes, replacing what it held but keeping its memory: a save that reuses the
    // buffer of the one before touches no fresh pages.
    static void write(const LibraryData& data, const BlowfishCipher& cipher, QByteArray& bytes);
    // Reads either layout. A file that cannot be deciphered, whose version text is no number,
    // or that ends before its layout's last field gives nullopt and a reason in error. Bytes
    // after the last field that are no readable alert mail account are passed over: the rest
    // is read, and alertMailProblem says why.
    static std::optional<LibraryData> read(QByteArray bytes, const BlowfishCipher& cipher, QString* error = nullptr);

    // A version number as the file writes it: "3" for 3.0, "3.1" for 3.1.
    static QString versionText(double version);

    // The shortcut lists, element 0 included, joined by their separator; reading always gives
    // back an empty element 0.
    static QString joinShortcuts(const QStringList& list, const QString& separator);
    static QStringList splitShortcuts(const QString& text, const QString& separator);
    // The group list text: names, "[[=]]", IDs. Reading pads missing IDs with empty ones.
    static QString joinGroups(const QStringList& names, const QStringList& ids);
    static void splitGroups(const QString& text, QStringList& names, QStringList& ids);

    // Cuts UTF-8 bytes to at most maxBytes without splitting a character.
    static QByteArray truncatedUtf8(const QByteArray& bytes, qsizetype maxBytes);

    // The largest library file read: far more than a library of a hundred thousand domains takes.
    static constexpr qint64 MaxFileSize = qint64(512) << 20;

    static inline const QString DnsSeparator = QStringLiteral("[DNS]");
    static inline const QString LoginSeparator = QStringLiteral("[LOGIN]");
    static inline const QString GroupNameSeparator = QStringLiteral("[qvryGROUP]");
    static inline const QString GroupIdSeparator = QStringLiteral("[qvryGROUPID]");
    static inline const QString GroupListSeparator = QStringLiteral("[[=]]");
    static inline const QString AlertMailSeparator = QStringLiteral("[MAIL]");
};
