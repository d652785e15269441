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
#include "store/LibraryLook.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString UnreadableTitle = QStringLiteral("The Domain Library Could Not Be Read");
const QString PartlyReadTitle = QStringLiteral("Part of the Domain Library Could Not Be Read");
const QString NotConvertedTitle = QStringLiteral("Your Older Data Could Not Be Converted");
const QString NoNewLibraryTitle = QStringLiteral("No New Library Was Started");
const QString KeepReadOnlyCaption = QStringLiteral("Keep Working Read-Only");
const QString StartNewCaption = QStringLiteral("Start a New Library…");
const QString ConfirmNewCaption = QStringLiteral("Start New Library");
const QString CancelCaption = QStringLiteral("Cancel");
const QString ConfirmNewTitle = QStringLiteral("Start a new, empty library?");
const QString ConfirmFromOlderDataTitle = QStringLiteral("Start a new library from your older data?");
// A library file another program writes in place reads short until it is whole: looked at this
// many times (winMainRun::pauseBetweenLooksMs apart) before it counts as unreadable.
constexpr int LooksAtAChangedFile = 5;

// Waits without taking the user's input; timers and repaints go on. A key typed meanwhile waits
// for the read to end as one typed during the read itself does: a look that reads the file whole
// replaces the rows, which would take with it what was typed into them in between.
void pauseBriefly(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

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

void winMainRun::readLibrary()
{
    ++m_readsBegun;
    // What an earlier read asked about is looked at anew here.
    UserMessages::takeBack(std::exchange(m_readQuestion, 0));
    {
        const WatcherHold hold(m_watcher);
        // The looks at a file still being written are part of the read: nothing saves meanwhile.
        const LibraryStore::ReadHold reading(m_store);
        m_lastLoad = m_store.readPrefs();
        for (int look = 1; m_readingChangedFile && look < LooksAtAChangedFile
                           && m_lastLoad.status == LoadStatus::Unreadable && QFileInfo::exists(m_lastLoad.path);
             ++look) {
            pauseBriefly(pauseBetweenLooksMs);
            m_lastLoad = m_store.readPrefs();
        }
    }
    preferencesFollowRead();
    if (!m_lastLoad.warning.isEmpty())
        UserMessages::show(&m_window, PartlyReadTitle, m_lastLoad.warning, UserMessages::Kind::Warning);
    if (m_lastLoad.status != LoadStatus::Unreadable)
        return;
    // A first read that failed filled nothing: the empty library kept read-only shows its
    // sidebar with the "Domain Library" row, as a new library does. A re-read that failed
    // keeps the library in memory as it is.
    if (m_window.boxGroups()->ListCount() == 0 && m_store.hooks.fillSidebar) {
        m_window.showGroupSidebar = true;
        m_store.hooks.fillSidebar(0);
    }
    if (!QFileInfo::exists(m_lastLoad.path)) {
        // Older data that could not be converted: it stays where it is, nothing to set aside.
        UserMessages::show(&m_window, NotConvertedTitle, m_lastLoad.error, UserMessages::Kind::Error);
        return;
    }
    askAboutUnreadableFile();
}

bool winMainRun::readChangedFile(QString* notKept)
{
    const QString path = Paths::libraryFile();
    LibraryLook look;
    {
        // A file another program writes in place reads short until it is whole: looked at a few
        // times before it counts as one that cannot be read. No other read starts meanwhile.
        const WatcherHold hold(m_watcher);
        look = LibraryLook::at(path);
        for (int n = 1; look.kind == LibraryLook::Kind::Unreadable && n < LooksAtAChangedFile; ++n) {
            pauseBriefly(pauseBetweenLooksMs);
            look = LibraryLook::at(path);
        }
    }
    // Another file stands there than the one that could not be read over, or none: what was told
    // of that one is no longer so.
    if (look.stamp != m_notKeptOver)
        notReadOver();
    switch (look.kind) {
    case LibraryLook::Kind::Known:
        knownLibraryBack(path);
        return true;
    case LibraryLook::Kind::NoFile:
        // Nothing to read: the library in memory is saved there next.
        return true;
    case LibraryLook::Kind::Unreadable:
    case LibraryLook::Kind::NotAFile:
        // Nothing there can take the library's place, and nothing is kept aside for it: what is open
        // here stays as it is, the edits open with it.
        keepReadOnlyOver(look);
        return true;
    case LibraryLook::Kind::Library:
        break;
    }
    // What could not be kept is told here, below, and only once for the same file.
    UnsavedChangesKeeper::Wording wording = UnsavedChangesKeeper::anotherComputersSave();
    UnsavedChangesKeeper::Wording overTheOnlyCopy = UnsavedChangesKeeper::anotherComputersSaveOverTheOnlyCopy();
    wording.notKept.clear();
    overTheOnlyCopy.notKept.clear();
    QString why;
    if (readKeepingChanges(wording, overTheOnlyCopy, &why)) {
        m_notKeptOver = FileStamp();
        notReadOver();
        return true;
    }
    // Nothing is known of that file: it is read, and what is open here kept, once it can be.
    const bool toldAlready = look.stamp == m_notKeptOver;
    m_notKeptOver = look.stamp;
    // Not at all where the caller tells it.
    if (notKept) {
        *notKept = why;
        return false;
    }
    if (!toldAlready) {
        // Nothing was read: the library open here is what it was as the read began.
        const UnsavedChangesKeeper::Wording told =
            m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No
                ? UnsavedChangesKeeper::anotherComputersSaveOverTheOnlyCopy()
                : UnsavedChangesKeeper::anotherComputersSave();
        UserMessages::takeBack(std::exchange(
            m_notReadNotice,
            UserMessages::show(&m_window, told.title, told.notKept.arg(why), UserMessages::Kind::Warning)));
    }
    return false;
}

void winMainRun::notReadOver()
{
    UserMessages::takeBack(std::exchange(m_notReadNotice, 0));
}

void winMainRun::keepReadOnlyOver(const LibraryLook& look)
{
    ++m_readsBegun;
    UserMessages::takeBack(std::exchange(m_readQuestion, 0));
    m_lastLoad = m_store.takeUnreadable(look);
    askAboutUnreadableFile();
}

bool winMainRun::readAskedAbout(const QString& path) const
{
    // Older data that could not be converted was read from no file there.
    return m_lastLoad.status == LoadStatus::Unreadable && m_lastLoad.path == path && m_lastLoad.stamp.isKnown();
}

void winMainRun::readQuestionOver()
{
    ++m_readsBegun;
    UserMessages::takeBack(std::exchange(m_readQuestion, 0));
    m_lastLoad.status = LoadStatus::Loaded;
}

void winMainRun::knownLibraryBack(const QString& path)
{
    // Another computer's save that could not be read is no longer there.
    notReadOver();
    if (!readAskedAbout(path))
        return;
    // What was asked about the file that could not be read is over: that file is gone.
    readQuestionOver();
    // And so is a save's failure over it: saving goes on.
    libraryFailureOver();
    // Not inside an end, whose boxes answer the user's quit.
    if (m_closing || m_endingSession)
        return;
    // What is promised is what can be done now: its folder may take no save.
    const QString folder = QFileInfo(path).absolutePath();
    const QString saved = PrivateFiles::canWriteIn(folder)
                              ? QStringLiteral("is saved into it.")
                              : QStringLiteral("is saved into it once the folder “%1” can be written again.")
                                    .arg(QDir::toNativeSeparators(folder));
    // Said once: one said before, at an earlier return of the file, is this one now.
    UserMessages::takeBack(std::exchange(
        m_readAgainNotice,
        UserMessages::show(&m_window,
                           QStringLiteral("The Library File Can Be Read Again"),
                           QStringLiteral("The library file “%1” holds the library again as it was last read or saved "
                                          "here. Nothing was read from it: what is open here stays as it is, and %2")
                               .arg(QDir::toNativeSeparators(path), saved),
                           UserMessages::Kind::Information)));
}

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
    UserMessages::takeBack(std::exchange(m_readQuestion, 0));
    putReadQuestion(now);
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
    const auto readAgainMeanwhile = [this, read] {
        if (m_readsBegun == read)
            return false;
        UserMessages::show(&m_window, NoNewLibraryTitle,
                           QStringLiteral("The library was read again while you were deciding, so nothing was set "
                                          "aside and no new library was started."),
                           UserMessages::Kind::Information);
        return true;
    };
    // Another file in the unreadable one's place (another computer's save, brought by a synced
    // folder) was never seen: it is read rather than set aside, keeping what the user changed.
    const auto replacedMeanwhile = [this] {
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
    };
    // Looked at before the confirmation and again after it: a folder may turn read-only meanwhile.
    const auto cannotStartNow = [this] {
        const QString cannot = newLibraryCannotStart();
        if (!cannot.isEmpty())
            UserMessages::show(&m_window, UnreadableTitle, cannot + QStringLiteral(" Nothing was changed."),
                               UserMessages::Kind::Warning);
        return !cannot.isEmpty();
    };
    if (readAgainMeanwhile() || replacedMeanwhile() || cannotStartNow())
        return;
    // A library file that is a link stays one: the file it points to is set aside in its own
    // folder, and the new library is then written through the link. Anything else in the
    // library's place (a named pipe, a device, a folder, or a link to one) is no file to write
    // through: the entry itself is renamed in the library's folder, never opened, and what a link
    // points to stays as it is.
    const InThePlace before = inThePlace(m_lastLoad.path);
    const QString confirm = [&] {
        // The answer to the user's click or key on the question: it has the keyboard as it shows,
        // as any box that answers the user.
        const KeyboardActivity::UserRequest answering;
        // With no library file the reader converts older data where there is any, as at a first start.
        const bool olderData = LegacyConverter::hasLegacyData();
        QString text = before.present() ? before.renamed()
                                        : QStringLiteral("The unreadable library file is no longer there, so nothing "
                                                         "is set aside.");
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
                                 UserMessages::Kind::Warning);
    }();
    // Looked at again: the file or the library may have changed while the box was up.
    if (confirm != ConfirmNewCaption || readAgainMeanwhile() || replacedMeanwhile())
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
    if (cannotStartNow())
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
    const QString kept =
        there.present() ? there.kept()
                        : QStringLiteral("The unreadable library file was removed while you were deciding, so there "
                                         "was nothing to set aside.");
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
                           + (saved ? QString() : QStringLiteral("\n\n") + error),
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
    // A side file written before (a re-read's, a save request's) that still holds the library as it
    // is now holds all there is to keep: it is named, not written twice.
    QString sideFile = m_store.sideFileHoldingTheLibrary();
    if (sideFile.isEmpty())
        sideFile = UnsavedChangesKeeper::keepInPrefsOrHome(m_store.currentLibraryBytes(error), error);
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

void winMainRun::askAboutOlderData()
{
    // Asked once the library made from the older data is read: the read and the program go on,
    // and the older data stays until the user says otherwise.
    UserMessages::takeBack(std::exchange(m_olderDataQuestion, 0));
    m_convertedLibrary = m_store.replacements();
    UserMessages::beep();
    m_olderDataQuestion = UserMessages::askAside(&m_window,
                                                 LegacyConverter::QuestionMessage,
                                                 LegacyConverter::questionExplanation(),
                                                 {LegacyConverter::DeleteButton, LegacyConverter::KeepButton},
                                                 0,
                                                 1,
                                                 UserMessages::Kind::Information,
                                                 [self = QPointer(this)](const QString& answer) {
                                                     if (!self)
                                                         return;
                                                     self->m_olderDataQuestion = 0;
                                                     if (answer == LegacyConverter::DeleteButton)
                                                         self->deleteOlderData();
                                                 });
}

void winMainRun::deleteOlderData()
{
    // Deleted only while the library made from it is the one open here and a file that can be read
    // holds it: otherwise the older data may be the only copy of those domains left.
    QString why;
    if (m_store.replacements() != m_convertedLibrary)
        why = QStringLiteral("another library has been read in place of the one made from it since");
    else if (!m_store.fileHoldsTheLibraryRead())
        why = QStringLiteral("the library file “%1”, which held the library made from it, has been replaced or "
                             "removed since, and no file that can be read holds that library now")
                  .arg(QDir::toNativeSeparators(Paths::libraryFile()));
    const QString folder = QDir::toNativeSeparators(Paths::legacyDataDir());
    if (!why.isEmpty()) {
        UserMessages::show(&m_window,
                           LegacyConverter::QuestionMessage,
                           QStringLiteral("Your data of an older version in “%1” was not deleted: %2. It stays where "
                                          "it is.")
                               .arg(folder, why),
                           UserMessages::Kind::Warning);
        return;
    }
    if (!LegacyConverter::removeLegacyData())
        UserMessages::show(&m_window,
                           LegacyConverter::QuestionMessage,
                           QStringLiteral("Your data of an older version in “%1” could not be deleted, or only in "
                                          "part. You can delete that folder yourself.")
                               .arg(folder),
                           UserMessages::Kind::Error);
}
