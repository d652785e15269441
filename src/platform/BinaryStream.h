#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The binary field stream of the library and window files: booleans, little-endian Int32 and
// Double, short strings (one length byte) and blocks (an Int32 count). Writing appends to the
// buffer; reading walks it from the front. A read past the end gives false, 0 or empty bytes
// and marks the stream as overrun, so a damaged file never crashes its reader.
class BinaryStream
{
public:
    BinaryStream() = default;
    explicit BinaryStream(QByteArray data);

    // Writing
    void reserve(qsizetype bytes) { m_data.reserve(bytes); }
    void writeBool(bool value);
    void writeInt32(qint32 value);
    void writeDouble(double value);
    // Returns false (and writes nothing) when the bytes do not fit in a short string.
    [[nodiscard]] bool writeShortString(QByteArrayView bytes);
    void writeBlock(QByteArrayView bytes);
    void writeRaw(QByteArrayView bytes);
    // Appends n uninitialised bytes and returns where they start, for writers that fill in place.
    char* appendUninitialised(qsizetype n);
    // The buffer itself, for writers that append to it directly; and an Int32 put over 4 bytes
    // already written at pos (a count known only after its block).
    QByteArray& buffer() { return m_data; }
    void patchInt32(qsizetype pos, qint32 value);

    // Reading
    bool readBool();
    qint32 readInt32();
    double readDouble();
    QByteArray readShortString();
    // A count that is negative or points past the end is clamped to what remains.
    QByteArray readBlock();
    // Everything from the read position to the end.
    QByteArray readRest();
    // Like readBlock/readRest, but a view into the stream's own buffer (valid while it lives).
    QByteArrayView readBlockView();
    QByteArrayView readRestView();

    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    qsizetype position() const { return m_pos; }
    // True once a read wanted more bytes than were left.
    bool overrun() const { return m_overrun; }

    const QByteArray& data() const { return m_data; }
    QByteArray takeData();

private:
    QByteArrayView take(qsizetype n);

    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_overrun = false;
};
