#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class BlowfishCipher;

// One-time conversion of the older plain data folder ("Quillory Data": ".data" settings and
// ".vxdma" domains) into a library file of the older enciphered layout "1.7", which the
// library reader then reads like any other.
class LegacyConverter
{
public:
    // Whether the older domains file exists.
    static bool hasLegacyData();

    // The bytes of the "1.7" library file made from the two older files' contents.
    static QByteArray convert(const QByteArray& settingsFile, const QByteArray& domainsFile, const BlowfishCipher& cipher);
    // The domain-records text made from the older domains file (first line skipped, 8 lines a
    // domain, the older markers rewritten), as UTF-8.
    static QByteArray recordsText(const QByteArray& domainsFile);
    // Lines of an older text file: CR, LF and CR LF all end a line; UTF-8, else Latin-1.
    static QStringList lines(const QByteArray& bytes);

    // Reads the older data folder and writes the converted library to targetPath, through a
    // temporary file. Never replaces an existing file. False and a sentence in error when the
    // older files cannot be read or the library cannot be written; the older data is untouched.
    [[nodiscard]] static bool convertData(const QString& targetPath, const BlowfishCipher& cipher, QString* error = nullptr);
    // Deletes the older data folder (only that folder).
    static bool removeLegacyData();

    // The question asked after a conversion.
    static inline const QString QuestionMessage = QStringLiteral("Quillory Data Conversion");
    static QString questionExplanation();
    static inline const QString DeleteButton = QStringLiteral("&Delete My Old Data");
    static inline const QString KeepButton = QStringLiteral("Leave It For Now");
};
