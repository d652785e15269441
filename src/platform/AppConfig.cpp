#include "platform/AppConfig.h"

#include "platform/Paths.h"

#include <QSettings>

namespace {

const QString LibraryKeyName = QStringLiteral("libraryKey");

} // namespace

QByteArray AppConfig::libraryKey()
{
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    const QString key = settings.value(LibraryKeyName).toString();
    if (!key.isEmpty())
        return key.toUtf8();
    if (Paths::ensurePrefsDir())
        settings.setValue(LibraryKeyName, QString::fromLatin1(DefaultLibraryKey));
    return DefaultLibraryKey;
}

void AppConfig::setLibraryKey(const QByteArray& key)
{
    Paths::ensurePrefsDir();
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    settings.setValue(LibraryKeyName, QString::fromUtf8(key));
}
