/*
 * Reads a version 1.5 list state from a device into a ListState. FieldReader gives the device a
 * sticky failure flag: after one short or oversized read, every later read returns zeros, so parse
 * can read several fields and then test failed() once. parse reads the header, the optional
 * selection and layout blocks, each column's cells, and finally the row labels.
 */
#include "controls/ListStateFile.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace
{
// Reads fixed fields from a device; any short read marks the reader failed.
class FieldReader
{
public:
    explicit FieldReader(QIODevice& device) : m_device(device) {}

    bool failed() const { return m_failed; }

    QByteArray bytes(qint64 n)
    {
        // Sizes are checked ahead only on random-access devices. On a sequential device, only a
        // short read shows that the data has ended.
        if (m_failed || n < 0 || (knownSize() && n > remaining()))
        {
            m_failed = true;
            return {};
        }
        QByteArray data = m_device.read(n);
        if (data.size() != n)
            m_failed = true;
        return data;
    }

    double real()
    {
        const QByteArray b = bytes(8);
        if (m_failed)
            return 0;
        // The eight little-endian bytes are copied bit for bit into the double.
        const quint64 bits = qFromLittleEndian<quint64>(b.constData());
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    qint8 signedByte()
    {
        const QByteArray b = bytes(1);
        return m_failed ? 0 : qint8(b.at(0));
    }

    bool boolean() { return signedByte() != 0; }

    qint32 int32()
    {
        const QByteArray b = bytes(4);
        return m_failed ? 0 : qFromLittleEndian<qint32>(b.constData());
    }

    // The integer part of a real that gives a count, or nullopt when it is no sane number.
    std::optional<qint64> count(double value, qint64 lowest, qint64 highest)
    {
        if (!std::isfinite(value))
            return std::nullopt;
        // Fractions are cut toward zero: 3.7 gives 3 and -0.5 gives 0. NaN and infinities are
        // rejected.
        const double whole = std::trunc(value);
        if (whole < double(lowest) || whole > double(highest))
            return std::nullopt;
        return qint64(whole);
    }

    bool knownSize() const { return !m_device.isSequential(); }
    qint64 remaining() const { return m_device.size() - m_device.pos(); }

private:
    QIODevice& m_device;
    bool m_failed = false;
};
} // namespace

std::optional<ListState> ListStateFile::parse(QIODevice& device, QString* error)
{
    auto fail = [error](const QString& text) -> std::optional<ListState> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    FieldReader in(device);
    const double version = in.real();
    if (in.failed())
        return fail(ReadError);
    // The comparison is exact: 1.5 is exactly representable, so only that bit pattern passes.
    if (version != 1.5)
        return fail(InvalidVersion);

    // flags acts as two bits. A value of 2 or more means a selection block follows, and whatever
    // remains, if 1, means a layout block. So 3 gives both blocks, and a negative value gives
    // neither.
    int flags = in.signedByte();
    const auto lastRow = in.count(in.real(), -1, MaxRows - 1);
    const auto lastColumn = in.count(in.real(), -1, MaxColumns - 1);
    if (in.failed() || !lastRow || !lastColumn)
        return fail(ReadError);

    ListState state;
    // A stored last index of -1 gives an empty dimension.
    state.rows = int(*lastRow + 1);
    state.columns = int(*lastColumn + 1);
    // Every cell takes at least its 8-byte length: a file too short for its counts is damaged.
    if (in.knownSize() && qint64(state.rows) * state.columns * 8 > in.remaining())
        return fail(ReadError);

    if (flags >= 2)
    {
        state.hasSelection = true;
        state.selected.reserve(state.rows);
        for (int r = 0; r < state.rows; ++r)
            state.selected.append(in.boolean());
        flags -= 2;
    }
    if (flags >= 1)
    {
        state.hasLayout = true;
        // The length of the width text is one byte read as unsigned, so 0 to 255.
        const int length = quint8(in.signedByte());
        state.columnWidths = QString::fromUtf8(in.bytes(length));
        state.scrollX = in.int32();
        state.scrollY = in.int32();
    }
    if (in.failed())
        return fail(ReadError);

    for (int c = 0; c < state.columns; ++c)
    {
        const int columnType = in.signedByte();
        state.columnTypes.append(columnType);
        QStringList texts;
        QList<bool> checks;
        texts.reserve(state.rows);
        for (int r = 0; r < state.rows; ++r)
        {
            // Check-box columns (type 2) store each cell's state before the cell's text length.
            if (columnType == 2)
                checks.append(in.boolean());
            // A text length may not exceed the bytes that remain. On a sequential device it is
            // capped at 64 MiB instead.
            const auto length = in.count(in.real(), 0, in.knownSize() ? in.remaining() : 64 * 1024 * 1024);
            if (in.failed() || !length)
                return fail(ReadError);
            texts.append(QString::fromUtf8(in.bytes(*length)));
            if (in.failed())
                return fail(ReadError);
        }
        state.cells.append(texts);
        state.checks.append(checks);
    }

    const qint32 lastLabel = in.int32();
    if (in.failed() || lastLabel < -1 || lastLabel >= MaxLabels)
        return fail(ReadError);
    // The file holds lastLabel + 1 label bytes, each kept as a signed value.
    const QByteArray labelBytes = in.bytes(qint64(lastLabel) + 1);
    if (in.failed())
        return fail(ReadError);
    for (char b : labelBytes)
        state.labels.append(qint8(b));
    return state;
}
