#include "support/ReadQuestions.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "support/TempHome.h"

#include <QDir>

QByteArray libraryWith(const QString& name, bool locked, bool online)
{
    LibraryData data;
    qvryDomain d;
    d.name = name;
    d.id = QStringLiteral("77");
    d.active = true;
    d.autoUpdate = online;
    data.domains.append(d);
    data.checkForUpdate = online;
    data.restrictAccess = locked;
    data.restrictPassword = QStringLiteral("Secret");
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

void prepareOpenQuestion(const TempHome& home, OpenQuestion question, bool online)
{
    const auto relative = [&home](const QString& path) {
        return QDir(home.path()).relativeFilePath(path);
    };
    Paths::ensurePrefsDir();
    // The library key in place, as on a computer that saved before: the program's first read would
    // otherwise write it while the test looks at the folder.
    AppConfig::libraryKey();
    switch (question) {
    case OpenQuestion::Conversion: {
        // The lock on with the password "Secret", and two domains.
        const QString base = relative(Paths::legacyDataDir());
        QByteArray settings;
        // The second line asks for the update check.
        for (int i = 1; i <= 13; ++i)
            settings += (i == 7 || (i == 2 && online) ? "True" : i == 8 ? "Secret" : "") + QByteArray("\n");
        home.writeFile(base + QStringLiteral("/.data"), settings);
        home.writeFile(base + QStringLiteral("/.vxdma"),
                       "header\nold.example\n\n\n\n\n\n\nnote\nolder.example\n\n\n\n\n\n\n\n");
        break;
    }
    case OpenQuestion::Login:
        home.writeFile(relative(Paths::libraryFile()), libraryWith(QStringLiteral("mine.example"), true, online));
        break;
    case OpenQuestion::Unreadable:
        home.writeFile(relative(Paths::libraryFile()), "\x05hello this is not a library at all");
        break;
    case OpenQuestion::PartlyRead: {
        // The alert mail account cut off, and a stray byte in its place.
        QByteArray bytes = libraryWith(QStringLiteral("mine.example"), false, online);
        bytes.chop(4 + BlowfishCipher::encryptedSize(0));
        home.writeFile(relative(Paths::libraryFile()), bytes + '\x0a');
        break;
    }
    }
}
