#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

// Blowfish in CBC mode with a random 8-byte IV in front of the cipher bytes and PKCS#7
// padding: the cipher of the library file. A decipher that fails (length, padding) is
// reported as nullopt, never as empty text.
class BlowfishCipher
{
public:
    static constexpr int BlockSize = 8;

    // Keys of 8 to 56 bytes; a key outside that range leaves the cipher invalid.
    explicit BlowfishCipher(QByteArrayView key);
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher&) = delete;
    BlowfishCipher& operator=(const BlowfishCipher&) = delete;

    bool isValid() const { return m_valid; }
    // Whether a cipher made with this key would be valid, without setting one up.
    static bool usableKey(QByteArrayView key);

    // IV + cipher bytes; always a whole number of blocks, at least two.
    QByteArray encrypt(QByteArrayView plain) const;
    // The same with a given IV (tests pin the bytes with it).
    QByteArray encrypt(QByteArrayView plain, QByteArrayView iv) const;
    // Appends IV + cipher bytes to out, with no intermediate copy.
    void encryptAppend(QByteArrayView plain, QByteArray& out) const;
    // Writes IV + cipher bytes of plain to out, which must have room for encryptedSize().
    void encryptTo(QByteArrayView plain, char* out) const;
    // Enciphers in place: buffer holds BlockSize bytes of room for the IV, then plainSize bytes of
    // plain text, then room for the padding, encryptedSize(plainSize) bytes in all. Afterwards it
    // holds exactly what encrypt() gives, without a second buffer the size of the text.
    void encryptInPlace(char* buffer, qsizetype plainSize) const;
    // Size of encrypt(plain) for a plain text of this many bytes.
    static qsizetype encryptedSize(qsizetype plainSize);

    // Empty input gives empty text; anything else must be IV + whole blocks with good padding.
    std::optional<QByteArray> decrypt(QByteArrayView cipher) const;
    // The same checks, deciphered in place: data holds IV + cipher bytes (size bytes); afterwards
    // the plain text starts BlockSize bytes into it. Its length, or nullopt (data then garbled).
    std::optional<qsizetype> decryptInPlace(char* data, qsizetype size) const;

private:
    void encryptInto(QByteArrayView plain, const unsigned char* iv, char* out) const;

    struct Context;
    std::unique_ptr<Context> m_ctx;
    bool m_valid = false;
};
