#pragma once

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "store/LibraryFile.h"

#include <QFile>
#include <QStringList>

#include <optional>

// The names of the domains in the library file at libraryPath, as a test reads them back; one
// name in brackets where the file cannot be opened or is no library.
inline QStringList domainNames(const QString& libraryPath)
{
    QFile file(libraryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(not readable)")};
    const std::optional<LibraryData> data = LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::libraryKey()));
    if (!data)
        return {QStringLiteral("(not a library)")};
    QStringList names;
    for (const qvryDomain& domain : data->domains)
        if (!domain.name.isEmpty())
            names << domain.name;
    return names;
}
