#pragma once

#include <QString>

// What is at a path, in a line two looks compare: the entry's kind and size, for a link where it
// leads and what is there, and a regular file's first bytes. A file that a fault replaced, or a
// link that was written through, reads differently afterwards.
QString describeFile(const QString& path);
