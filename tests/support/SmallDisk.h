#pragma once

#include <QString>

// A small file system (a tmpfs) mounted over a folder for as long as it lives, which a test then
// fills up to see what a full disk does. Mounting needs the right to; where a test has none,
// mounted() is false and error() says why, and the test skips what needs it.
class SmallDisk
{
public:
    // readOnly: mounted so that nothing can be written there at all.
    explicit SmallDisk(const QString& folder, qint64 size = 1 << 20, bool readOnly = false);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Takes every byte still free with a filler file, so the next write of any file fails with
    // "No space left on device". True when the disk is full afterwards.
    bool fill();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

// A folder made read-only for as long as it lives, its files still there: a read-only bind mount
// of the folder over itself, so every change in it fails with "Read-only file system", even for
// root. Mounting needs the right to; mounted() and error() as above. With writableAt, the folder
// is first bound there as it is: another program still writes into it that way, as a sync client
// with rights of its own would.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder, const QString& writableAt = {});
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool mounted() const { return m_bound && m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_writableAt;
    bool m_bound = false;
    bool m_boundWritable = false;
    QString m_error;
};
