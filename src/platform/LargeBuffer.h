#pragma once

#include <QByteArray>
#include <QtGlobal>

class QFile;

// Big buffers touched for the first time (the library file read in one piece, the bytes a save
// builds): each 4 KiB page costs the kernel a fault, thousands for a library of tens of
// megabytes. These helpers ask for huge pages instead; without transparent huge pages they are
// plain reads and nothing else changes.
namespace LargeBuffer {

// Advises huge pages for the 2 MiB-aligned interior of [data, data + size).
void adviseHugePages(char* data, qsizetype size);

// The whole of an open file in one buffer of its size (no second buffer, no growing); a file
// that shrank while being read gives what was there. Empty with error set when reading failed.
QByteArray readAll(QFile& file, QString* error = nullptr);

} // namespace LargeBuffer
