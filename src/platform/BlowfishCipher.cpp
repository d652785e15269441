/*
 * Implements the library file's cipher on nettle's Blowfish and CBC helpers. The key schedule
 * lives in a Context behind a unique_ptr and is set up once in the constructor. Enciphering writes
 * an 8-byte IV, then CBC blocks of the plain text ending in PKCS#7 padding. Deciphering takes that
 * layout apart and checks the padding. encrypt, encryptAppend and encryptTo all end in
 * encryptInto, which draws its IV from the system random generator unless the caller passes one.
 * encryptInPlace and decryptInPlace work inside the caller's buffer instead.
 */
#include "platform/BlowfishCipher.h"

#include <QRandomGenerator>

#include <nettle/blowfish.h>
#include <nettle/cbc.h>

#include <cstring>

struct BlowfishCipher::Context
{
    blowfish_ctx ctx;
};

namespace {

// Adapters with the exact signature nettle's CBC helpers call.
void bfEncrypt(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

void bfDecrypt(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src)
{
    blowfish_decrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

} // namespace

BlowfishCipher::BlowfishCipher(QByteArrayView key)
    : m_ctx(std::make_unique<Context>())
{
    // An unusable key leaves m_valid false, and the context's schedule is never set. encrypt,
    // encryptAppend, decrypt and decryptInPlace test that flag before using the context.
    if (usableKey(key)) {
        // nettle reports weak keys; the key schedule is still set up, and Blowfish's weak
        // keys only matter for reduced-round variants, so a weak key is accepted.
        blowfish_set_key(&m_ctx->ctx, size_t(key.size()), reinterpret_cast<const uint8_t*>(key.data()));
        m_valid = true;
    }
}

BlowfishCipher::~BlowfishCipher() = default;

bool BlowfishCipher::usableKey(QByteArrayView key)
{
    return key.size() >= BLOWFISH_MIN_KEY_SIZE && key.size() <= BLOWFISH_MAX_KEY_SIZE;
}

qsizetype BlowfishCipher::encryptedSize(qsizetype plainSize)
{
    // Padding always adds 1 to 8 bytes, so the text needs one block more than its whole blocks,
    // plus one block for the IV. 16 plain bytes give 8 + 3*8 = 32, and 0 bytes give 16.
    return BlockSize + (plainSize / BlockSize + 1) * BlockSize;
}

void BlowfishCipher::encryptInto(QByteArrayView plain, const unsigned char* iv, char* out) const
{
    const qsizetype whole = plain.size() / BlockSize * BlockSize;
    // pad is never 0. A 13-byte text has whole 8, rest 5 and pad 3. A 16-byte text has rest 0 and
    // a full extra block of eight 8s.
    const int pad = int(BlockSize - plain.size() % BlockSize);
    auto* dst = reinterpret_cast<uint8_t*>(out);
    std::memcpy(dst, iv, BlockSize);
    uint8_t chain[BlockSize];
    // chain carries the CBC state out of the whole blocks, so the padded tail block is chained
    // after the last of them.
    std::memcpy(chain, iv, BlockSize);
    // Whole blocks straight from the input; only the padded tail is copied.
    if (whole > 0)
        cbc_encrypt(&m_ctx->ctx,
                    bfEncrypt,
                    BlockSize,
                    chain,
                    size_t(whole),
                    dst + BlockSize,
                    reinterpret_cast<const uint8_t*>(plain.data()));
    uint8_t tail[BlockSize];
    const qsizetype rest = plain.size() - whole;
    if (rest > 0)
        std::memcpy(tail, plain.data() + whole, size_t(rest));
    std::memset(tail + rest, pad, size_t(pad));
    cbc_encrypt(&m_ctx->ctx,
                bfEncrypt,
                BlockSize,
                chain,
                BlockSize,
                dst + BlockSize + whole,
                tail);
}

QByteArray BlowfishCipher::encrypt(QByteArrayView plain, QByteArrayView iv) const
{
    QByteArray out;
    // An invalid key, or an IV that is not one block long, gives an empty array.
    if (!m_valid || iv.size() != BlockSize)
        return out;
    out.resize(encryptedSize(plain.size()));
    encryptInto(plain, reinterpret_cast<const unsigned char*>(iv.data()), out.data());
    return out;
}

QByteArray BlowfishCipher::encrypt(QByteArrayView plain) const
{
    QByteArray out;
    encryptAppend(plain, out);
    return out;
}

void BlowfishCipher::encryptTo(QByteArrayView plain, char* out) const
{
    quint32 iv[2];
    // Two quint32 values fill exactly the 8 bytes of the IV.
    QRandomGenerator::system()->fillRange(iv);
    encryptInto(plain, reinterpret_cast<const unsigned char*>(iv), out);
}

void BlowfishCipher::encryptInPlace(char* buffer, qsizetype plainSize) const
{
    quint32 iv[2];
    QRandomGenerator::system()->fillRange(iv);
    auto* data = reinterpret_cast<uint8_t*>(buffer);
    std::memcpy(data, iv, BlockSize);
    // The padding is written after the plain text, into the room the caller left at the end of the
    // buffer.
    const int pad = int(BlockSize - plainSize % BlockSize);
    std::memset(data + BlockSize + plainSize, pad, size_t(pad));
    uint8_t chain[BlockSize];
    std::memcpy(chain, iv, BlockSize);
    // CBC reads each block before it writes it, so source and target may be the same.
    cbc_encrypt(&m_ctx->ctx, bfEncrypt, BlockSize, chain, size_t(plainSize + pad), data + BlockSize, data + BlockSize);
}

void BlowfishCipher::encryptAppend(QByteArrayView plain, QByteArray& out) const
{
    if (!m_valid)
        return;
    // The cipher bytes go after whatever out already holds, so several texts can be enciphered
    // into one buffer.
    const qsizetype start = out.size();
    out.resize(start + encryptedSize(plain.size()));
    encryptTo(plain, out.data() + start);
}

namespace {

// The plain length after the PKCS#7 padding at the end of body, or nullopt when it is damaged.
std::optional<qsizetype> unpaddedSize(const uint8_t* body, qsizetype bodySize)
{
    // The last byte gives the pad length. It must be 1 to 8, and each of the last pad bytes must
    // equal it, so a body ending in 03 03 03 gives bodySize - 3. Callers pass at least one block,
    // so the index is in range.
    const int pad = body[bodySize - 1];
    if (pad < 1 || pad > BlowfishCipher::BlockSize)
        return std::nullopt;
    for (qsizetype i = bodySize - pad; i < bodySize; ++i)
        if (body[i] != pad)
            return std::nullopt;
    return bodySize - pad;
}

} // namespace

std::optional<QByteArray> BlowfishCipher::decrypt(QByteArrayView cipher) const
{
    // Empty input counts as empty text before the key is checked, so it succeeds even with an
    // invalid key.
    if (cipher.isEmpty())
        return QByteArray();
    // The shortest real cipher is the IV plus one padded block, 16 bytes. A length that is not a
    // multiple of 8 cannot come from encrypt.
    if (!m_valid || cipher.size() < 2 * BlockSize || cipher.size() % BlockSize != 0)
        return std::nullopt;
    const qsizetype bodySize = cipher.size() - BlockSize;
    QByteArray plain(bodySize, Qt::Uninitialized);
    uint8_t chain[BlockSize];
    // The IV serves as the first chain value for deciphering the body.
    std::memcpy(chain, cipher.data(), BlockSize);
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    cbc_decrypt(&m_ctx->ctx, bfDecrypt, BlockSize, chain, size_t(bodySize), out,
                reinterpret_cast<const uint8_t*>(cipher.data() + BlockSize));
    const std::optional<qsizetype> size = unpaddedSize(out, bodySize);
    if (!size)
        return std::nullopt;
    // The padding bytes were deciphered into plain, so the array is cut back to the text's own
    // length.
    plain.truncate(*size);
    return plain;
}

std::optional<qsizetype> BlowfishCipher::decryptInPlace(char* data, qsizetype size) const
{
    // As in decrypt, an empty input is empty text whatever the key.
    if (size == 0)
        return 0;
    if (!m_valid || size < 2 * BlockSize || size % BlockSize != 0)
        return std::nullopt;
    const qsizetype bodySize = size - BlockSize;
    auto* body = reinterpret_cast<uint8_t*>(data + BlockSize);
    uint8_t chain[BlockSize];
    std::memcpy(chain, data, BlockSize);
    // nettle deciphers in place through a small buffer of its own.
    cbc_decrypt(&m_ctx->ctx, bfDecrypt, BlockSize, chain, size_t(bodySize), body, body);
    // The padding check runs on the deciphered body. When it fails, the buffer already holds the
    // garbled plain bytes.
    return unpaddedSize(body, bodySize);
}
