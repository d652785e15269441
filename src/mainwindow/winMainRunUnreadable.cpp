// The read's question over a library file that cannot be read, and the new library it may start in
// that file's place.
#include "mainwindow/winMainRun.h"

#include "mainwindow/DomainListController.h"
#include "mainwindow/winMain.h"
#include "platform/Clock.h"
#include "platform/FileStamp.h"
#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UserMessages.h"
#include "store/LegacyConverter.h"
#include "store/LibraryDifferences.h"
#include "store/UnsavedChangesKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString UnreadableTitle = QStringLiteral("The Domain Library Could Not Be Read");
const QString NoNewLibraryTitle = QStringLiteral("No New Library Was Started");
const QString KeepReadOnlyCaption = QStringLiteral("Keep Working Read-Only");
const QString StartNewCaption = QStringLiteral("Start a New Library…");
const QString ConfirmNewCaption = QStringLiteral("Start New Library");
const QString CancelCaption = QStringLiteral("Cancel");
const QString ConfirmNewTitle = QStringLiteral("Start a new, empty library?");
const QString ConfirmFromOlderDataTitle = QStringLiteral("Start a new library from your older data?");

// What is in the library's place when the user starts a new library over an unreadable one, and
// what is set aside for it: a regular file (through a link: the file it points to, in its own
// folder), or anything else there (the entry itself, in the library's folder).
struct InThePlace
{
    QString path;      // the library file's path
    QString setAside;  // what is renamed; empty when nothing is there
    QString asidePath; // its new name
    QString notAFile;  // what is there when it is no regular file ("a named pipe"), else empty
    QString linkedTo;  // where the link in the library's place points, when it does

    bool present() const { return !setAside.isEmpty(); }
    QString folder() const { return QDir::toNativeSeparators(QFileInfo(asidePath).absolutePath()); }
    QString asideName() const { return QFileInfo(asidePath).fileName(); }
    QString name() const { return QFileInfo(path).fileName(); }
    // The confirmation's sentence: what will be renamed, and to what.
    QString renamed() const
    {
        if (notAFile.isEmpty())
            return QStringLiteral("The unreadable file is renamed, not deleted: it is kept as “%1” in “%2”.")
                .arg(asideName(), folder());
        if (linkedTo.isEmpty())
            return QStringLiteral("“%1” is %2, not a library file. It is renamed, not opened or deleted: it is kept "
                                  "as “%3” in “%4”.")
                .arg(name(), notAFile, asideName(), folder());
        return QStringLiteral("“%1” is a link to “%2”, which is %3, not a library file. The link is renamed, not "
                              "followed or deleted: it is kept as “%4” in “%5”, and “%2” stays as it is.")
            .arg(name(), linkedTo, notAFile, asideName(), folder());
    }
    // What was done, once done.
    QString kept() const
    {
        if (notAFile.isEmpty())
            return QStringLiteral("The unreadable library file is kept as “%1” in “%2”.").arg(asideName(), folder());
        if (linkedTo.isEmpty())
            return QStringLiteral("“%1”, which is %2, is kept as it was under the name “%3” in “%4”.")
                .arg(name(), notAFile, asideName(), folder());
        return QStringLiteral("The link “%1” to “%2”, which is %3, is kept under the name “%4” in “%5”; “%2” is as it "
                              "was.")
            .arg(name(), linkedTo, notAFile, asideName(), folder());
    }
};

// What a file system entry is, in words: "a named pipe", "a device", "a folder".
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

InThePlace inThePlace(const QString& path)
{
    InThePlace place;
    place.path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat entry{};
    if (::lstat(name.constData(), &entry) != 0)
        return place; // nothing there
    struct stat target{};
    const bool reached = ::stat(name.constData(), &target) == 0;
    if (!reached && errno == ENOENT)
        return place; // a link whose file is gone: the new library is written through it
    if (reached && S_ISREG(target.st_mode)) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        place.setAside = canonical.isEmpty() ? path : canonical;
    } else {
        place.setAside = path;
        place.notAFile = reached ? kindOf(target.st_mode) : QStringLiteral("a link that leads nowhere");
        if (S_ISLNK(entry.st_mode) && reached)
            place.linkedTo = QDir::toNativeSeparators(QFileInfo(path).symLinkTarget());
    }
    place.asidePath = LibraryStore::unreadableAsideName(place.setAside, Clock::instance().now());
    return place;
}

} // namespace

void winMainRun::askAboutUnreadableFile()
{
    // Until it is answered the library stays read-only, as "Keep Working Read-Only" leaves it, and
    // the user goes on working: what they change meanwhile is kept in a side file of its own before
    // another library takes this one's place.
    m_beforeReadQuestion = LibraryData::fromCurrent(m_window.library());
    // The file cannot be read again: what said it could is no longer so.
    UserMessages::takeBack(std::exchange(m_readAgainNotice, 0));
    m_readQuestionRead = m_readsBegun;
    putReadQuestion(readQuestionText());
}


void winMainRun::readQuestionFollowsTheFolders()
{
    // Only the question of the last read, still waiting for its answer.
    if (!UserMessages::stillAsking(m_readQuestion) || m_readQuestionRead != m_readsBegun)
        return;
    const QString now = readQuestionText();
    if (now == m_readQuestionText)
        return;
    // Where it stands, and with the keyboard on its button if it was there: only its words change.
    m_readQuestionText = now;
    UserMessages::reword(m_readQuestion, now);
}


QString winMainRun::readQuestionText() const
{
    // Only what can be done now is promised.
    const QString sideFolder = UnsavedChangesKeeper::folderTakingSideFiles();
    const QString keptAtTheQuit =
        sideFolder.isEmpty()
            ? QStringLiteral("You can keep working read-only: nothing is saved over the file. Neither “%1” nor “%2” "
                             "can be written now, so what is open here cannot be kept in a side file; if that is "
                             "still so when you quit, Quillory asks first. ")
                  .arg(QDir::toNativeSeparators(Paths::prefsDir()), QDir::toNativeSeparators(Paths::homeDir()))
            : QStringLiteral("You can keep working read-only: nothing is saved over the file, and what is open here "
                             "is kept in a side file in “%1” as you work and when you quit. ")
                  .arg(QDir::toNativeSeparators(sideFolder));
    const QString cannotStart = newLibraryCannotStart();
    const QString orNew = !cannotStart.isEmpty()             ? cannotStart
                          : LegacyConverter::hasLegacyData()
                              ? QStringLiteral("Or start a new library from your data of an older version; the "
                                               "unreadable file is then kept beside it under a new name.")
                              : QStringLiteral("Or start a new, empty library; the unreadable file is then kept "
                                               "beside it under a new name.");
    return m_lastLoad.error + QStringLiteral("\n\n") + keptAtTheQuit + orNew;
}


void winMainRun::putReadQuestion(const QString& explanation)
{
    m_readQuestionText = explanation;
    const quint64 read = m_readQuestionRead;
    m_readQuestion = UserMessages::askOnItsOwn(&m_window,
                                               UnreadableTitle,
                                               explanation,
                                               {KeepReadOnlyCaption, StartNewCaption},
                                               0,
                                               0,
                                               UserMessages::Kind::Error,
                                               [self = QPointer(this), read](const QString& answer) {
                                                   if (!self)
                                                       return;
                                                   self->m_readQuestion = 0;
                                                   if (answer == StartNewCaption)
                                                       self->startNewLibraryAsked(read);
                                               });
}


void winMainRun::startNewLibraryAsked(quint64 read)
{
    // Every look below is at the file and the library as they are now.
    if (readAgainMeanwhile(read) || readReplacementMeanwhile() || newLibraryCannotStartNow())
        return;
    // A library file that is a link stays one: the file it points to is set aside in its own
    // folder, and the new library is then written through the link. Anything else in the
    // library's place (a named pipe, a device, a folder, or a link to one) is no file to write
    // through: the entry itself is renamed in the library's folder, never opened, and what a link
    // points to stays as it is.
    const InThePlace before = inThePlace(m_lastLoad.path);
    const bool confirmed = confirmNewLibrary(
        before.present() ? before.renamed()
                         : QStringLiteral("The unreadable library file is no longer there, so nothing is set aside."));
    // Looked at again: the file or the library may have changed while the box was up.
    if (!confirmed || readAgainMeanwhile(read) || readReplacementMeanwhile())
        return;
    const bool onlyCopy = m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No;
    QString keptMeanwhile;
    QString error;
    if (!keepChangesMadeWhileAsking(
            m_beforeReadQuestion, onlyCopy, QStringLiteral("while deciding"), &keptMeanwhile, &error)) {
        UserMessages::show(&m_window,
                           UnreadableTitle,
                           (onlyCopy ? QStringLiteral("The library open here, which no file that can be read holds, "
                                                      "could not be kept aside, so nothing was changed: %1")
                                     : QStringLiteral("What you changed while deciding could not be kept aside, so "
                                                      "nothing was changed: %1"))
                               .arg(error),
                           UserMessages::Kind::Error);
        return;
    }
    if (newLibraryCannotStartNow())
        return;
    // Removed meanwhile: there is nothing to set aside, and the new library the user chose simply
    // starts. What is set aside is what is there now.
    InThePlace there = inThePlace(m_lastLoad.path);
    if (there.setAside == before.setAside)
        there.asidePath = before.asidePath; // the name the box gave
    if (there.present() && !LibraryStore::setAside(there.setAside, there.asidePath, &error)) {
        UserMessages::show(&m_window, UnreadableTitle, error + QStringLiteral(" Nothing was changed."),
                           UserMessages::Kind::Error);
        return;
    }
    ++m_readsBegun;
    m_lastLoad = m_store.readPrefs(); // no library file now: a new one, or older data converted
    preferencesFollowRead();
    const bool saved = saveLibraryNow(&error);
    tellNewLibraryStarted(there.present() ? there.kept()
                                          : QStringLiteral("The unreadable library file was removed while you were "
                                                           "deciding, so there was nothing to set aside."),
                          keptMeanwhile,
                          saved ? QString() : error);
}

bool winMainRun::readAgainMeanwhile(quint64 read)
{
    if (m_readsBegun == read)
        return false;
    UserMessages::show(&m_window, NoNewLibraryTitle,
                       QStringLiteral("The library was read again while you were deciding, so nothing was set "
                                      "aside and no new library was started."),
                       UserMessages::Kind::Information);
    return true;
}

bool winMainRun::readReplacementMeanwhile()
{
    // Another file in the unreadable one's place (another computer's save, brought by a synced
    // folder) was never seen: it is read rather than set aside, keeping what the user changed.
    const FileStamp now = FileStamp::of(m_lastLoad.path);
    if (!now.exists() || now == m_lastLoad.stamp)
        return false;
    QString keptMeanwhile, error;
    if (!keepChangesMadeWhileAsking(
            m_beforeReadQuestion, false, QStringLiteral("while deciding"), &keptMeanwhile, &error)) {
        // Nothing was set aside, and the file that came was not read: it may well be readable.
        UserMessages::show(&m_window, NoNewLibraryTitle,
                           QStringLiteral("The library file “%1” was replaced while you were deciding, but what "
                                          "you changed meanwhile could not be kept aside, so it was not read: %2")
                               .arg(QDir::toNativeSeparators(m_lastLoad.path), error),
                           UserMessages::Kind::Error);
        return true;
    }
    UserMessages::show(&m_window,
                       UnsavedChangesKeeper::noticeTitle(),
                       QStringLiteral("The library file “%1” was replaced while you were deciding, so it was not "
                                      "set aside. It is read again now.")
                               .arg(QDir::toNativeSeparators(m_lastLoad.path))
                           + keptMeanwhile,
                       UserMessages::Kind::Information);
    // It selects again the domain the user has selected now.
    m_window.domainList()->selectAgainAfterRefill();
    readLibrary();
    return true;
}

bool winMainRun::newLibraryCannotStartNow()
{
    // Looked at before the confirmation and again after it: a folder may turn read-only meanwhile.
    const QString cannot = newLibraryCannotStart();
    if (!cannot.isEmpty())
        UserMessages::show(&m_window, UnreadableTitle, cannot + QStringLiteral(" Nothing was changed."),
                           UserMessages::Kind::Warning);
    return !cannot.isEmpty();
}

bool winMainRun::confirmNewLibrary(const QString& setAside)
{
    // The answer to the user's click or key on the question: it has the keyboard as it shows,
    // as any box that answers the user.
    const KeyboardActivity::UserRequest answering;
    // With no library file the reader converts older data where there is any, as at a first start.
    const bool olderData = LegacyConverter::hasLegacyData();
    QString text = setAside;
    if (m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No)
        text += QStringLiteral(" The library open here, which no file that can be read holds, is first kept in a "
                               "side file in “%1”.")
                    .arg(QDir::toNativeSeparators(UnsavedChangesKeeper::folderTakingSideFiles()));
    text += olderData ? QStringLiteral(" Quillory then makes the new library from your data of an older version "
                                       "in “%1”, as at a first start, and asks whether to delete that older data.")
                            .arg(QDir::toNativeSeparators(Paths::legacyDataDir()))
                      : QStringLiteral(" Quillory then starts with an empty library.");
    return UserMessages::ask(&m_window,
                             olderData ? ConfirmFromOlderDataTitle : ConfirmNewTitle,
                             text,
                             {ConfirmNewCaption, CancelCaption},
                             1,
                             1,
                             UserMessages::Kind::Warning)
           == ConfirmNewCaption;
}

void winMainRun::tellNewLibraryStarted(const QString& kept, const QString& keptMeanwhile, const QString& notSaved)
{
    const QString converted =
        m_lastLoad.converted ? QStringLiteral(" The new library was made from your data of an older version in “%1”.")
                                   .arg(QDir::toNativeSeparators(Paths::legacyDataDir()))
                             : QString();
    // What was not saved here when the file was found changed was kept before it was read: said
    // here, where nothing of another computer's was read.
    // A file named once: the one kept before may be the one that holds what was kept meanwhile.
    const QString keptEarlier = QDir::toNativeSeparators(std::exchange(m_keptBeforeRead, QString()));
    const QString keptBefore = keptEarlier.isEmpty() || keptMeanwhile.contains(keptEarlier)
                                   ? QString()
                                   : QStringLiteral(" The library as it was open here before was kept in the file “%1”.")
                                         .arg(keptEarlier);
    UserMessages::show(&m_window,
                       QStringLiteral("A New Library Was Started"),
                       kept + keptBefore + keptMeanwhile + converted
                           + (notSaved.isEmpty() ? QString() : QStringLiteral("\n\n") + notSaved),
                       UserMessages::Kind::Information);
}


QString winMainRun::newLibraryCannotStart() const
{
    const InThePlace there = inThePlace(m_lastLoad.path);
    const QString folder = QFileInfo(there.present() ? there.asidePath : m_lastLoad.path).absolutePath();
    if (!PrivateFiles::canWriteIn(folder))
        return QStringLiteral("A new library cannot be started in its place now: the folder “%1” cannot be written, so "
                              "the unreadable file cannot be renamed there, nor a new library saved.")
            .arg(QDir::toNativeSeparators(folder));
    if (m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No
        && UnsavedChangesKeeper::folderTakingSideFiles().isEmpty())
        return QStringLiteral("A new library cannot be started in its place now: the library open here, which no file "
                              "that can be read holds, would first be kept in a side file, and neither “%1” nor “%2” "
                              "takes one now.")
            .arg(QDir::toNativeSeparators(Paths::prefsDir()), QDir::toNativeSeparators(Paths::homeDir()));
    return QString();
}


bool winMainRun::keepChangesMadeWhileAsking(
    const LibraryData& beforeAsking, bool wholeLibrary, const QString& when, QString* kept, QString* error)
{
    // What is kept is what the side file holds: the names still being typed in their editors go
    // into it, as the library that takes this one's place closes those editors.
    bool changedMeanwhile = false;
    if (m_window.library().changed || m_window.hasOpenEdit()) {
        const LibraryData now = m_store.libraryToKeep();
        changedMeanwhile =
            LibraryDifferences::of(now, beforeAsking).any() || LibraryDifferences::of(beforeAsking, now).any();
    }
    if (!changedMeanwhile && !wholeLibrary)
        return true;
    const QString sideFile = keepLibraryAside(error);
    if (sideFile.isEmpty())
        return false;
    const QString shown = QDir::toNativeSeparators(sideFile);
    if (!wholeLibrary)
        *kept = QStringLiteral(" What you changed %1 was kept in the file “%2”.").arg(when, shown);
    else if (changedMeanwhile)
        *kept = QStringLiteral(" The library that was open here, which no file that can be read held, was kept in the "
                               "file “%1”, with what you changed %2.")
                    .arg(shown, when);
    else
        *kept = QStringLiteral(" The library that was open here, which no file that can be read held, was kept in the "
                               "file “%1”.")
                    .arg(shown);
    return true;
}

