#pragma once

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"

#include <QByteArray>

// The library file the lock tests start the program with: the access lock on (password "Secret"),
// the lock after a minute of rest, one domain.
inline QByteArray lockedLibrary()
{
    LibraryData data;
    data.restrictAccess = true;
    data.restrictPassword = QStringLiteral("Secret");
    data.requireReLogin = true;
    data.reLoginInterval = QStringLiteral("1 Minute");
    qvryDomain domain;
    domain.name = QStringLiteral("locked.example");
    domain.id = QStringLiteral("1");
    domain.active = true;
    data.domains.append(domain);
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}
