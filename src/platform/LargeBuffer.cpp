/*
 * Reads a whole file into one buffer sized to the file and asks the kernel to back large buffers
 * with transparent huge pages. readAll allocates once, advises huge pages on that buffer, then
 * loops on read until the buffer is full, the file ends early or a read fails.
 */
#include "platform/LargeBuffer.h"

#include <QFile>

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr qsizetype HugePage = qsizetype(2) << 20;

} // namespace

void LargeBuffer::adviseHugePages(char* data, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    if (size < 2 * HugePage)
        return;
    // Only whole 2 MiB pages inside the buffer are advised: begin rounds up and end rounds down.
    // For data at 0x1F0000 and 5 MiB, begin is 0x200000 and end is 0x600000, so 4 MiB are advised.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~std::uintptr_t(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

QByteArray LargeBuffer::readAll(QFile& file, QString* error)
{
    const qint64 size = file.size();
    if (size <= 0) // not a regular file, or empty: whatever it gives
        return file.readAll();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    adviseHugePages(bytes.data(), bytes.size());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (error)
                *error = file.errorString();
            return QByteArray();
        }
        if (n == 0)
            break;
        done += qsizetype(n);
    }
    bytes.truncate(done);
    return bytes;
}
