#include "mainwindow/winMainRun.h"

#include "mainwindow/winMain.h"
#include "platform/FileStamp.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UserMessages.h"
#include "store/LegacyConverter.h"
#include "store/LibraryLook.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

const QString PartlyReadTitle = QStringLiteral("Part of the Domain Library Could Not Be Read");
const QString NotConvertedTitle = QStringLiteral("Your Older Data Could Not Be Converted");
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
    // The library open now is the one the file holds: what an earlier save could not write went
    // into a side file as it was replaced, and a notice of that save's failure is over.
    if (m_lastLoad.status == LoadStatus::Loaded)
        libraryFailureOver();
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
