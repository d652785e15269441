/*
 * Tests the sound support. The two bundled WAV resources are read back with a small header parser
 * and checked to be mono, 44.1 kHz, 16-bit, short and audible. The shared accessors success() and
 * error1() must keep returning the same effect each. A SoundCache must look for its file only
 * once, a file that holds no sound must open as none, and Sounds::play must count only calls that
 * have a sound and are enabled.
 */
#include "platform/Sounds.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A failed open or a non-RIFF/WAVE file leaves every field zero, so the first QCOMPARE in the test
// reports it.
struct WaveFormat
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataBytes = 0;
    int peak = 0;
};

// Reads the canonical header and the loudest sample of a 16-bit PCM WAV file.
WaveFormat readWave(const QString& file)
{
    QFile f(file);
    WaveFormat format;
    if (!f.open(QIODevice::ReadOnly))
        return format;
    const QByteArray bytes = f.readAll();
    // The 44 bytes are the canonical header: channels at 22, rate at 24, bits at 34, data size at
    // 40, with samples from 44 on.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return format;
    auto le16 = [&](int at) {
        // Casting through qint16 makes the value signed, so bytes FF FF read as -1 and qAbs turns
        // it into a magnitude of 1.
        return int(qint16(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)));
    };
    auto le32 = [&](int at) {
        // The top byte is widened to quint32 first, so shifting it by 24 cannot overflow a signed
        // int.
        return qint64(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8) | (uchar(bytes[at + 2]) << 16) |
                      (quint32(uchar(bytes[at + 3])) << 24));
    };
    format.channels = le16(22);
    format.rate = int(le32(24));
    format.bits = le16(34);
    format.dataBytes = le32(40);
    // Stepping two bytes while at + 1 is in range reads whole samples only, so a trailing odd byte
    // is skipped.
    for (qint64 at = 44; at + 1 < bytes.size(); at += 2)
        format.peak = qMax(format.peak, qAbs(le16(int(at))));
    return format;
}

} // namespace

class TestSounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testBothSoundsAreThere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("success") << QStringLiteral(":/sounds/success.wav");
        QTest::newRow("error") << QStringLiteral(":/sounds/error.wav");
    }

    void testBothSoundsAreThere()
    {
        // QSoundEffect plays plain PCM WAV only: the files must be that, short and audible.
        QFETCH(QString, file);
        const WaveFormat format = readWave(file);
        QCOMPARE(format.channels, 1);
        QCOMPARE(format.rate, 44100);
        QCOMPARE(format.bits, 16);
        // 44100 samples × 2 bytes / 10 = 8820 bytes is 0.1 s of mono 16-bit audio, and 176400
        // bytes is two seconds.
        QVERIFY(format.dataBytes > 44100 * 2 / 10); // at least a tenth of a second
        QVERIFY(format.dataBytes < 44100 * 2 * 2);  // under two seconds
        QVERIFY(format.peak > 3000);
        QVERIFY(format.peak < 32767); // not clipped
    }

    void testAccessorsShareOneSound()
    {
        QSoundEffect* ok = success();
        QVERIFY(ok);
        QCOMPARE(success(), ok);
        QCOMPARE(ok->source(), QUrl(QStringLiteral("qrc:/sounds/success.wav")));
        QSoundEffect* bad = error1();
        QVERIFY(bad);
        QVERIFY(bad != ok);
        QCOMPARE(error1(), bad);
    }

    void testMissingSoundIsLookedForOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("late.wav"));
        SoundCache cache(file);
        QVERIFY(!cache.get());
        QVERIFY(QFile::copy(QStringLiteral(":/sounds/success.wav"), file));
        // Still none: the run does not look again.
        QVERIFY(!cache.get());
        // Two get() calls, but only the first looked for the file.
        QCOMPARE(cache.lookups(), 1);
        // A fresh cache finds it.
        SoundCache fresh(file);
        QVERIFY(fresh.get());
    }

    void testFileThatIsNoSoundGivesNone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("notes.wav"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("these are no samples at all");
        out.close();
        QVERIFY(!SoundCache::open(file));
    }

    void testPlayingFollowsTheSetting()
    {
        // No audio device here: playing must neither fail nor hang.
        Sounds::resetPlayCount();
        Sounds::play(success(), true);
        Sounds::play(error1(), true);
        // A null sound is not played, so three calls count two.
        Sounds::play(nullptr, true);
        QCOMPARE(Sounds::playCount(), 2);
        Sounds::play(error1(), false);
        QCOMPARE(Sounds::playCount(), 2);
    }
};

QTEST_MAIN(TestSounds)
#include "TestSounds.moc"
