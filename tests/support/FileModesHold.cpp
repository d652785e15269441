#include "support/FileModesHold.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t OverridingModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The capability sets of the calling thread (pid 0); both words, as the kernel's version 3 has them.
struct Capabilities
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};

    bool read() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool write() { return ::syscall(SYS_capset, &header, data) == 0; }
};

} // namespace

FileModesHold::FileModesHold()
{
    Capabilities caps;
    if (!caps.read() || (caps.data[0].effective & OverridingModes) == 0)
        return;
    m_effective = caps.data[0].effective;
    caps.data[0].effective &= ~OverridingModes;
    m_lowered = caps.write();
}

FileModesHold::~FileModesHold()
{
    if (!m_lowered)
        return;
    Capabilities caps;
    if (!caps.read())
        return;
    caps.data[0].effective = m_effective; // still permitted: only the effective set was lowered
    caps.write();
}
