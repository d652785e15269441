#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// The list state file (version 1.5) as read from disk, before anything reaches a list. Numbers
// are little-endian; counts and lengths are checked against the bytes that remain.
struct ListState
{
    int rows = 0;
    int columns = 0;
    bool hasSelection = false;
    QList<bool> selected;
    bool hasLayout = false;
    QString columnWidths;
    qint32 scrollX = 0;
    qint32 scrollY = 0;
    QList<int> columnTypes;
    QList<QStringList> cells;      // [column][row]
    QList<QList<bool>> checks;     // [column][row], empty for columns that are no check boxes
    QList<int> labels;
};

class ListStateFile
{
public:
    static inline const QString CouldNotRead = QStringLiteral("Could not read source file");
    static inline const QString InvalidVersion = QStringLiteral("Invalid source file version");
    static inline const QString ReadError = QStringLiteral("An error has occured");

    // Caps on what a file may ask for, whatever its counts say.
    static constexpr int MaxRows = 1'000'000;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxLabels = 1'000'000;
    // The largest state file read from disk.
    static constexpr qint64 MaxFileSize = qint64(64) << 20;

    // Reads from the device's current position; leaves it after the row labels on success.
    // On failure *error holds one of the texts above.
    static std::optional<ListState> parse(QIODevice& device, QString* error);
};
