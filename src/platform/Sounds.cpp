#include "platform/Sounds.h"

#include "platform/FileReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace {

int s_played = 0;

// Far more than an alert sound of a minute takes.
constexpr qint64 MaxSoundFileSize = qint64(64) << 20;

// QSoundEffect plays uncompressed WAV only; anything else is no sound at all. A file on disk is
// read as every file is first: QSoundEffect, given only its name, would wait for good on a named
// pipe and read a device without end.
bool isWaveFile(const QString& file)
{
    QByteArray head;
    if (file.startsWith(QLatin1String(":/"))) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        head = f.read(12);
    } else {
        QString why;
        const FileReader::Result read = FileReader::read(file, MaxSoundFileSize, &head, &why);
        if (read == FileReader::Result::NotRead)
            qWarning("The sound file “%s” was not played: %s.", qPrintable(file), qPrintable(why));
        if (read != FileReader::Result::Read)
            return false;
    }
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

} // namespace

SoundCache::SoundCache(QString file)
    : m_file(std::move(file))
{}

QSoundEffect* SoundCache::get()
{
    if (m_loaded)
        return m_sound;
    // Marked first: a failed attempt is not repeated.
    m_loaded = true;
    ++m_lookups;
    m_sound = open(m_file);
    return m_sound;
}

QSoundEffect* SoundCache::open(const QString& file)
{
    if (!QCoreApplication::instance() || !isWaveFile(file))
        return nullptr;
    auto* sound = new QSoundEffect(QCoreApplication::instance());
    const QUrl url =
        file.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + file) : QUrl::fromLocalFile(file);
    sound->setSource(url);
    return sound;
}

QSoundEffect* success()
{
    static SoundCache cache(QStringLiteral(":/sounds/success.wav"));
    return cache.get();
}

QSoundEffect* error1()
{
    static SoundCache cache(QStringLiteral(":/sounds/error.wav"));
    return cache.get();
}

void Sounds::play(QSoundEffect* sound, bool soundsOn)
{
    if (!sound || !soundsOn)
        return;
    ++s_played;
    sound->play();
}

int Sounds::playCount()
{
    return s_played;
}

void Sounds::resetPlayCount()
{
    s_played = 0;
}
