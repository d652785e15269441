/*
 * Reads and writes the little-endian field format over one QByteArray. The write methods append to
 * the end of m_data. The read methods all go through take(), which hands out views at the read
 * position and advances it. A stream built from a file's bytes is read from the front, while a
 * default one is written and then handed over with takeData.
 */
#include "platform/BinaryStream.h"

#include <QtEndian>

#include <cstring>
#include <utility>

BinaryStream::BinaryStream(QByteArray data)
    : m_data(std::move(data))
{
}

void BinaryStream::writeBool(bool value)
{
    m_data.append(char(value ? 1 : 0));
}

void BinaryStream::writeInt32(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    m_data.append(bytes, 4);
}

void BinaryStream::writeDouble(double value)
{
    quint64 bits;
    // The double's bits are copied into a 64-bit integer so its byte order can be set like an
    // integer's. memcpy moves them without aliasing the two types.
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian<quint64>(bits, bytes);
    m_data.append(bytes, 8);
}

bool BinaryStream::writeShortString(QByteArrayView bytes)
{
    // The length goes in a single byte, so 255 is the longest short string.
    if (bytes.size() > 255)
        return false;
    m_data.append(char(quint8(bytes.size())));
    m_data.append(bytes);
    return true;
}

void BinaryStream::writeBlock(QByteArrayView bytes)
{
    writeInt32(qint32(bytes.size()));
    m_data.append(bytes);
}

void BinaryStream::writeRaw(QByteArrayView bytes)
{
    m_data.append(bytes);
}

char* BinaryStream::appendUninitialised(qsizetype n)
{
    const qsizetype start = m_data.size();
    // resize may reallocate, so the returned pointer and earlier views are good only until the
    // next write.
    m_data.resize(start + n);
    return m_data.data() + start;
}

void BinaryStream::patchInt32(qsizetype pos, qint32 value)
{
    Q_ASSERT(pos >= 0 && pos + 4 <= m_data.size());
    qToLittleEndian<qint32>(value, m_data.data() + pos);
}

QByteArrayView BinaryStream::take(qsizetype n)
{
    // take never fails. A negative n, or one larger than what remains, is cut down and m_overrun
    // is set. With 3 bytes left, take(4) returns those 3 bytes, moves to the end and marks the
    // overrun.
    if (n < 0) {
        m_overrun = true;
        n = 0;
    }
    if (n > remaining()) {
        m_overrun = true;
        n = qMax<qsizetype>(0, remaining());
    }
    const QByteArrayView view(m_data.constData() + m_pos, n);
    m_pos += n;
    return view;
}

bool BinaryStream::readBool()
{
    const QByteArrayView b = take(1);
    return !b.isEmpty() && b[0] != 0;
}

qint32 BinaryStream::readInt32()
{
    const QByteArrayView b = take(4);
    // A short view reads as 0 rather than being built from partial bytes.
    return b.size() == 4 ? qFromLittleEndian<qint32>(b.data()) : 0;
}

double BinaryStream::readDouble()
{
    const QByteArrayView b = take(8);
    if (b.size() != 8)
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(b.data());
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray BinaryStream::readShortString()
{
    const QByteArrayView len = take(1);
    if (len.isEmpty())
        return {};
    // The length byte is read as unsigned, so 0x80 gives 128 rather than a negative count.
    return take(quint8(len[0])).toByteArray();
}

QByteArrayView BinaryStream::readBlockView()
{
    const QByteArrayView len = take(4);
    if (len.size() != 4)
        return {};
    return take(qFromLittleEndian<qint32>(len.data()));
}

QByteArray BinaryStream::readBlock()
{
    return readBlockView().toByteArray();
}

QByteArrayView BinaryStream::readRestView()
{
    return take(remaining());
}

QByteArray BinaryStream::readRest()
{
    return readRestView().toByteArray();
}

QByteArray BinaryStream::takeData()
{
    // The read position and overrun flag are reset with the buffer, so the emptied stream starts
    // clean.
    m_pos = 0;
    m_overrun = false;
    return std::exchange(m_data, QByteArray());
}
