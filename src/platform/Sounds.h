#pragma once

#include <QPointer>
#include <QString>

class QSoundEffect;

// The program's two sounds. Each accessor looks for its sound once per run, on its first call,
// and hands out the same shared sound from then on; a sound that could not be opened stays
// absent (nullptr) for the rest of the run. Playing needs no audio device: without one the
// sound simply isn't heard.

// One sound, looked for at most once.
class SoundCache
{
public:
    explicit SoundCache(QString file);

    // The cached sound, or nullptr when the file was missing or not a WAV file.
    QSoundEffect* get();

    // How often the file was looked for (at most once).
    int lookups() const { return m_lookups; }

    // Opens file (resource or disk) as a sound owned by the application object; nullptr when it
    // isn't there or isn't a WAV file.
    static QSoundEffect* open(const QString& file);

private:
    QString m_file;
    QPointer<QSoundEffect> m_sound;
    bool m_loaded = false;
    int m_lookups = 0;
};

// The FTP test's success.
QSoundEffect* success();
// The FTP test's failure and the scanner's "domain down" alert.
QSoundEffect* error1();

class Sounds
{
public:
    // Plays sound when soundsOn (the user's sound setting); an absent sound plays nothing.
    static void play(QSoundEffect* sound, bool soundsOn);

    // How many sounds were started since the count was last reset; for tests.
    static int playCount();
    static void resetPlayCount();
};
