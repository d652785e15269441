/*
 * Turns lock passwords into salted PBKDF2-SHA256 texts of four '$'-separated fields and checks
 * typed passwords against them. parse splits a stored text and rejects anything off that format,
 * so isHashed answers no and verify falls back to comparing it as a plain password. derive reruns
 * the key derivation with the stored salt and iteration count, and the two results are compared
 * byte by byte.
 */
#include "platform/PasswordHash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <nettle/pbkdf2.h>

namespace {

const QString Prefix = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
constexpr int MaxIterations = 10000000; // a damaged file must not hang the login

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray out(HashBytes, Qt::Uninitialized);
    pbkdf2_hmac_sha256(size_t(secret.size()),
                       reinterpret_cast<const uint8_t*>(secret.constData()),
                       unsigned(iterations),
                       size_t(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.constData()),
                       HashBytes,
                       reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& stored, Parsed& out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 never contains '$', so a well-formed text splits into exactly the prefix, the count,
    // the salt and the hash.
    if (parts.size() != 4 || parts[0] != Prefix)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Each field must be valid base64. An empty salt, or a hash of any length but 32 bytes, marks
    // the text as not made by hash().
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != HashBytes)
        return false;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte pair is visited and the differences are ORed together, so the loop's length does
    // not depend on where the first mismatch lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString PasswordHash::hash(const QString& password, int iterations)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // SaltBytes / 4 gives 4 random 32-bit words, which fill all 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), SaltBytes / 4);
    return Prefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool PasswordHash::isHashed(const QString& stored)
{
    Parsed p;
    return parse(stored, p);
}

bool PasswordHash::verify(const QString& typed, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return typed == stored;
    return constantTimeEqual(derive(typed, p.salt, p.iterations), p.hash);
}

QString PasswordHash::upgraded(const QString& stored)
{
    return isHashed(stored) ? stored : hash(stored);
}
