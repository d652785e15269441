#include "store/WindowFile.h"

#include "platform/BinaryStream.h"
#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "platform/SafeFileWriter.h"


#include <limits>

namespace {

// No window is larger, and no screen reaches farther: a number past it is no window's (text or
// another program's bytes where the numbers belong).
constexpr qint32 LargestValue = 32000;

bool plausible(qint32 value)
{
    return value >= -LargestValue && value <= LargestValue;
}

qint32 splitterWidth(qint32 stored, int narrowest, int widest)
{
    return plausible(stored) && stored >= 1 ? qBound(narrowest, int(stored), widest) : 0;
}

qint32 clamp32(qint64 value)
{
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), value, qint64(std::numeric_limits<qint32>::max())));
}

QList<qint32> numbers(const WindowFile::Frame& f)
{
    return {f.x, f.y, f.width, f.height, f.splitterOffset, f.groupSplitterOffset};
}

WindowFile::Frame current(const DomainLibrary& library)
{
    WindowFile::Frame f;
    f.x = clamp32(Globals::mainX);
    f.y = clamp32(Globals::mainY);
    f.width = clamp32(Globals::mainWidth);
    f.height = clamp32(Globals::mainHeight);
    f.splitterOffset = clamp32(Globals::splitterOffset);
    f.groupSplitterOffset = library.groupSplitterOffset;
    return f;
}

} // namespace

std::optional<WindowFile::Frame> WindowFile::read(const QString& path, bool* dropped)
{
    QByteArray bytes;
    QString why;
    const FileReader::Result read = FileReader::read(path, MaxFileSize, &bytes, &why);
    if (read == FileReader::Result::NotRead)
        qWarning("The window file “%s” was not read: %s.", qPrintable(path), qPrintable(why));
    if (read != FileReader::Result::Read)
        return std::nullopt;
    BinaryStream in(bytes.left(24));
    Frame f;
    f.x = in.readInt32();
    f.y = in.readInt32();
    f.width = in.readInt32();
    f.height = in.readInt32();
    f.splitterOffset = in.readInt32();
    f.groupSplitterOffset = in.readInt32();
    // What no window can be is no stored placement: the window opens where it would with no file,
    // and the quit writes back where it really is.
    if (!plausible(f.x) || !plausible(f.y) || !plausible(f.width) || !plausible(f.height)) {
        qWarning("The window file “%s” holds no window's placement; the window opens in its own place.",
                 qPrintable(path));
        f.x = f.y = f.width = f.height = 0;
        if (dropped)
            *dropped = true;
    }
    // The same for a splitter: its fallback takes over. Any other width is one its splitter can
    // give, as the window's bounds are brought onto the screen: a sidebar wider than the screen
    // would open the window wider than the screen, and the quit would store that again.
    f.splitterOffset = splitterWidth(f.splitterOffset, ListNarrowest, ListWidest);
    f.groupSplitterOffset = splitterWidth(f.groupSplitterOffset, SidebarNarrowest, SidebarWidest);
    return f;
}

bool WindowFile::write(const QString& path, const Frame& f, QString* error)
{
    BinaryStream out;
    for (qint32 v : numbers(f))
        out.writeInt32(v);
    return SafeFileWriter::write(path, out.data(), error);
}

void WindowFile::readLocalPrefs(DomainLibrary& library)
{
    bool dropped = false;
    const auto f = read(Paths::windowFile(), &dropped);
    library.windowFileHolds.clear();
    if (!f)
        return;
    if (dropped)
        library.changedLocal = true;
    else
        library.windowFileHolds = numbers(*f);
    Globals::mainX = f->x;
    Globals::mainY = f->y;
    Globals::mainWidth = f->width;
    Globals::mainHeight = f->height;
    Globals::splitterOffset = f->splitterOffset;
    library.groupSplitterOffset = f->groupSplitterOffset;
}

bool WindowFile::writeLocalPrefs(DomainLibrary& library, QString* error)
{
    const Frame f = current(library);
    if (!write(Paths::windowFile(), f, error))
        return false;
    library.windowFileHolds = numbers(f);
    library.changedLocal = false;
    return true;
}

bool WindowFile::holdsCurrent(const DomainLibrary& library)
{
    return library.windowFileHolds == numbers(current(library));
}

int WindowFile::sidebarSplitterMaximum(int sidebarWidth, int listWidth)
{
    return qMin(sidebarWidth + listWidth - ListNarrowest, SidebarWidest);
}

int WindowFile::minimumWindowWidth(bool sidebarShown, int sidebarWidth, int listWidth)
{
    return (sidebarShown ? sidebarWidth + listWidth : listWidth) + DetailRoom;
}

void WindowFile::fitWidths(bool sidebarShown, int widest, int* sidebarWidth, int* listWidth)
{
    int over = minimumWindowWidth(sidebarShown, *sidebarWidth, *listWidth) - widest;
    if (over > 0 && sidebarShown) {
        const int given = qMin(over, qMax(0, *sidebarWidth - SidebarNarrowest));
        *sidebarWidth -= given;
        over -= given;
    }
    if (over > 0)
        *listWidth -= qMin(over, qMax(0, *listWidth - ListNarrowest));
}
