#pragma once

#include <cstdint>

// For as long as it lives, the calling thread is held to the modes of files and folders even when
// it runs as root: the capabilities that let root read, write and enter any of them whatever its
// mode are taken out of the thread's effective set, and put back after. A folder of mode 000 then
// cannot be listed, as for any other user. A thread without them to begin with is left as it is.
class FileModesHold
{
public:
    FileModesHold();
    ~FileModesHold();
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

private:
    bool m_lowered = false;
    std::uint32_t m_effective = 0;
};
