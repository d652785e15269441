#pragma once

#include <QString>

// A character device of the test's own that reads as zeros without end, as /dev/zero does, made
// at a path in the test's temporary folder for as long as it lives. A test points a file at it
// instead of at the machine's /dev/zero: a fault that replaces what it finds there (it happened
// once, run as root) then replaces only the test's node. Making a device needs root; made() is
// false otherwise, error() says why, and the test skips what needs it.
class EndlessDevice
{
public:
    explicit EndlessDevice(const QString& path);
    // Removes the node, if a device is still in its place.
    ~EndlessDevice();
    EndlessDevice(const EndlessDevice&) = delete;
    EndlessDevice& operator=(const EndlessDevice&) = delete;

    bool made() const { return m_made; }
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    QString m_path;
    bool m_made = false;
    QString m_error;
};
