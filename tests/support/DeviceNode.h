#pragma once

#include <QString>

// A character device node of the test's own, made as the machine's /dev/zero is (an endless source
// of zero bytes), so that a test points a file at a device without pointing it at the machine's:
// a fault that replaced the device then replaces only this one. Only root may make one; made()
// says whether it was, error() why not.
class DeviceNode
{
public:
    explicit DeviceNode(const QString& path);
    // Removes it while it is still the node made.
    ~DeviceNode();
    DeviceNode(const DeviceNode&) = delete;
    DeviceNode& operator=(const DeviceNode&) = delete;

    bool made() const { return m_made; }
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    QString m_path;
    bool m_made = false;
    QString m_error;
};
