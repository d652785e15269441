#pragma once

#include <QString>

#include <optional>

class DomainLibrary;

// The per-machine window file: the main window's bounds and the two splitter positions, six
// little-endian Int32 (24 bytes) in the preferences folder.
class WindowFile
{
public:
    struct Frame
    {
        qint32 x = 0;
        qint32 y = 0;
        qint32 width = 0;
        qint32 height = 0;
        qint32 splitterOffset = 0;      // width of the domain list
        qint32 groupSplitterOffset = 0; // width of the groups sidebar
        bool operator==(const Frame&) const = default;
    };

    // Far more than the file ever holds; anything larger is not a window file.
    static constexpr qint64 MaxFileSize = qint64(1) << 20;
    // The widths the splitters keep the groups sidebar and the domain list within.
    static constexpr int SidebarNarrowest = 98;
    static constexpr int SidebarWidest = 350;
    static constexpr int ListNarrowest = 170;
    static constexpr int ListWidest = 350;
    // The room the detail pane keeps right of the list, its margins included.
    static constexpr int DetailRoom = 480;

    // A missing or unreadable file gives nothing (the log says why); a short file gives 0 for
    // what it lacks. Bounds no window can have (text where the numbers belong) give 0, all four,
    // so that the window opens in its own place, and dropped says so; such a splitter, or one
    // below 1, gives 0 (its fallback takes over), and any other is brought within its widths.
    static std::optional<Frame> read(const QString& path, bool* dropped = nullptr);
    [[nodiscard]] static bool write(const QString& path, const Frame& frame, QString* error = nullptr);

    // Reads the window file of the preferences folder into Globals' frame and the library's
    // sidebar width; a missing file changes nothing. A file that held no window's placement is
    // marked to be written again (library.changedLocal) with where the window really is.
    static void readLocalPrefs(DomainLibrary& library);
    // Writes them and clears library.changedLocal; on failure it stays set.
    [[nodiscard]] static bool writeLocalPrefs(DomainLibrary& library, QString* error = nullptr);
    // Whether the window file holds what writeLocalPrefs would write now, as this program last
    // read or wrote it.
    static bool holdsCurrent(const DomainLibrary& library);

    // After a drag of the splitter between list and detail pane: the largest position of the
    // sidebar splitter, and the window's minimum width.
    static int sidebarSplitterMaximum(int sidebarWidth, int listWidth);
    static int minimumWindowWidth(bool sidebarShown, int sidebarWidth, int listWidth);
    // Stored widths, each within its splitter's limits, made to leave the detail pane its room in
    // a window no wider than widest: the sidebar (when shown) gives way first, then the list, each
    // down to its narrowest.
    static void fitWidths(bool sidebarShown, int widest, int* sidebarWidth, int* listWidth);
};
