#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// Replaces a file as one step: the bytes go to a temporary file in the same folder, are
// flushed to disk, and the temporary file is then renamed over the target. Any failure leaves
// the target as it was and removes the temporary file.
class SafeFileWriter
{
public:
    // Writes bytes to tmpPath, then renames it to targetPath (both in one folder). Creates
    // the folder when it is missing. On failure returns false and a sentence in error.
    [[nodiscard]] static bool write(const QString& targetPath,
                                    const QString& tmpPath,
                                    QByteArrayView bytes,
                                    QString* error = nullptr,
                                    QDateTime* modified = nullptr);
    // The same with "<target>.tmp" as the temporary file.
    [[nodiscard]] static bool write(const QString& targetPath, QByteArrayView bytes, QString* error = nullptr);
};
