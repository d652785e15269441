#include "store/CloseRequest.h"

#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "store/LibraryStore.h"

#include <QDir>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

CloseRequest::CloseRequest(Host& host)
    : m_host(host)
{}

QString CloseRequest::scannerQuestion()
{
    return QStringLiteral("Auto Scanner is On");
}

QString CloseRequest::scannerExplanation()
{
    return QStringLiteral("If you quit QVRY, your domains will not be monitored for uptime. Are you sure you want to "
                          "quit?");
}

QString CloseRequest::quitCaption()
{
    return QStringLiteral("&Quit");
}

QString CloseRequest::keepScanningCaption()
{
    return QStringLiteral("Keep Scanning");
}

QString CloseRequest::saveFailedTitle()
{
    return QStringLiteral("The Domain Library Could Not Be Saved");
}

QString CloseRequest::windowFileFailedTitle()
{
    return QStringLiteral("The Window's Place and Size Could Not Be Saved");
}

QString CloseRequest::windowFileFailedExplanation(OnlyCopy onlyCopy, bool changesUnsaved, bool usersLibrary)
{
    if (onlyCopy == OnlyCopy::No && !usersLibrary)
        return QStringLiteral("This file holds only the window's place and size. No domains or settings of yours are "
                              "open here.");
    if (onlyCopy == OnlyCopy::No && changesUnsaved)
        return QStringLiteral("This file holds only the window's place and size. Your latest changes are not in the "
                              "library file yet.");
    if (onlyCopy == OnlyCopy::No)
        return QStringLiteral("Your domains and settings are saved. This file holds only the window's place and size.");
    // Nothing was written over a library file that could not be read, nor in place of one gone.
    return QStringLiteral("This file holds only the window's place and size. No library file that can be read holds "
                          "your domains and settings: %1.")
        .arg(fileOnDisk(onlyCopy));
}

QString CloseRequest::quitAnywayCaption()
{
    return QStringLiteral("Quit Anyway");
}

QString CloseRequest::cancelCaption()
{
    return QStringLiteral("Cancel");
}

QString CloseRequest::keptExplanation(const QString& sideFile,
                                      const QString& error,
                                      OnlyCopy onlyCopy,
                                      const QString& said,
                                      bool changed)
{
    // The side file goes to the folder the save went to: a folder that could not be made for the
    // one is told once for both.
    const QString why = !error.isEmpty() && said.contains(error.trimmed()) ? QStringLiteral(", for the same reason.")
                                                                           : QStringLiteral(": ") + error;
    // What became of the library file, where the library open here is the only copy.
    const QString onDisk = fileOnDisk(onlyCopy);
    const QString theFile = onDisk.at(0).toUpper() + onDisk.mid(1);
    if (!sideFile.isEmpty()) {
        const QString kept = QStringLiteral("the library as it is open here%1 was kept in the file “%2”. If you quit "
                                            "now, nothing is lost: that file holds it")
                                 .arg(changed ? QStringLiteral(", your latest changes with it,") : QString(),
                                      QDir::toNativeSeparators(sideFile));
        // Only a library file that is there stays as it is.
        if (onlyCopy == OnlyCopy::NoFile)
            return theFile + QStringLiteral(": ") + kept + QLatin1Char('.');
        const QString stays = kept + QStringLiteral(", and the library file stays as it is.");
        return onlyCopy == OnlyCopy::No ? stays.at(0).toUpper() + stays.mid(1)
                                        : theFile + QStringLiteral(": ") + stays;
    }
    if (!error.isEmpty() && onlyCopy != OnlyCopy::No)
        return QStringLiteral("%1, and the library as it is open here could not be kept in a side file either%2"
                              "\n\nIf you quit now, the whole library is lost.")
            .arg(theFile, why);
    if (!error.isEmpty())
        return QStringLiteral("Your latest changes could not be kept in a side file either%1\n\nIf you quit now, "
                              "they are lost.")
            .arg(why);
    return QStringLiteral("If you quit now, nothing you changed is lost.");
}

void CloseRequest::calledOffAtTheLock(const QString& why)
{
    qWarning("The quit was called off at the lock screen, where nobody can be asked: %s", qPrintable(why));
}

void CloseRequest::forgetSequence()
{
    m_lossAccepted.reset();
    m_logged.clear();
    m_loggedFailure.clear();
}

void CloseRequest::quitCalledOff()
{
    forgetSequence();
    // A quit from the login window that is called off must not leave the window locked without a
    // way in, nor stop every later save (the preferences would discard and refuse to open too).
    m_host.setDontSaveData(false);
    m_host.closeCancelled(false);
}

bool CloseRequest::cancel()
{
    quitCalledOff();
    return true;
}

void CloseRequest::quitFromTheLogin()
{
    m_host.setDontSaveData(true);
    if (!m_host.requestQuit())
        quitCalledOff();
}

bool CloseRequest::nobodyToAsk(const QString& title) const
{
    // A quit from outside the login (a logout that may ask, the tray's Quit) while it is up. The
    // login's own Quit closes it first and asks in the open.
    if (!m_host.loginAsking())
        return false;
    calledOffAtTheLock(title);
    return true;
}

QString CloseRequest::ask(const QString& title,
                          const QString& explanation,
                          const QStringList& buttons,
                          int defaultIndex,
                          int cancelIndex,
                          UserMessages::Kind kind)
{
    if (nobodyToAsk(title))
        return buttons.value(cancelIndex);
    return UserMessages::ask(m_host.dialogParent(), title, explanation, buttons, defaultIndex, cancelIndex, kind);
}

CloseRequest::Saved CloseRequest::saveAll()
{
    Saved saved;
    if (m_host.dontSaveData()) {
        // The login window's Quit saves nothing for the person at the lock screen. What the user
        // changed before the lock and could not be saved then (the lock's save failed) is theirs,
        // though: written now, or lost only with the word of whoever quits, as at any quit.
        if (m_host.libraryUnsaved())
            saved.library = saved.all = m_host.saveLibrary(&saved.error);
        return saved;
    }
    // The window file is written whether or not the library was: it holds nothing of the library,
    // and a library kept aside leaves the window's place to it alone.
    QString windowError;
    saved.library = m_host.saveLibrary(&saved.error);
    saved.window = !m_host.changedLocal() || m_host.saveWindowFile(&windowError);
    saved.all = saved.library && saved.window;
    if (!windowError.isEmpty())
        saved.error = saved.error.isEmpty() ? windowError : saved.error + QLatin1Char(' ') + windowError;
    return saved;
}

CloseRequest::Loss CloseRequest::lossOf(const Kept& kept, bool windowFileLost)
{
    if (kept.needed && kept.sideFile.isEmpty())
        return kept.onlyCopy != OnlyCopy::No ? Loss::WholeLibrary : Loss::Changes;
    return windowFileLost ? Loss::WindowPlace : Loss::Nothing;
}

bool CloseRequest::decideTheEnd(bool saved, bool windowFileLost, const QString& failure)
{
    const int sessionEnds = m_sessionEnds;
    // Why the save failed is told with the first question: a question after it speaks only of what
    // the look after the answer found (the file the failure said was unchanged may be gone by then).
    QString failureToTell = failure;
    // Looked at afresh before the first question and after every answer, the last one too: the
    // file may go, or another come, while a question is up, and a folder that took no side file
    // may take one now.
    for (;;) {
        const Kept kept = keepAside(saved);
        const Loss loss = lossOf(kept, windowFileLost);
        // Only a loss is asked about, and only one greater than the one accepted: an end that kept
        // what no file holds ends, and a save of its that failed goes to the log.
        if (m_lossAccepted ? accepted(loss) : loss == Loss::Nothing) {
            if (!failure.isEmpty() && failure != m_loggedFailure)
                qWarning("%s", qUtf8Printable(LibraryStore::notSavedWhen(failure, QStringLiteral("as Quillory ended"))));
            m_loggedFailure = failure;
            return true;
        }
        // Titled by what is lost: the library's title where the library is, whatever failed.
        const QString title = loss == Loss::WindowPlace ? windowFileFailedTitle() : saveFailedTitle();
        if (nobodyToAsk(title))
            return false;
        // The window's place is what is lost: the library kept aside is named, and nothing more is
        // said to be lost than that place.
        const QString lost =
            loss != Loss::WindowPlace ? keptExplanation(kept.sideFile, kept.error, kept.onlyCopy, failure,
                                                        m_host.libraryUnsaved())
            : kept.needed ? windowFileFailedExplanation(kept.onlyCopy, true)
                                + QStringLiteral(" The library as it is open here was kept in the file “%1”. If you "
                                                 "quit now, only the window's place and size are lost.")
                                      .arg(QDir::toNativeSeparators(kept.sideFile))
                          : windowFileFailedExplanation(kept.onlyCopy, m_host.libraryUnsaved(), m_host.holdsUsersLibrary())
                                + QStringLiteral(" If you quit now, they are lost.");
        const QString answer = UserMessages::ask(m_host.dialogParent(),
                                                 title,
                                                 failureToTell.isEmpty()
                                                     ? lost
                                                     : std::exchange(failureToTell, QString()) + QStringLiteral("\n\n") + lost,
                                                 {quitAnywayCaption(), cancelCaption()},
                                                 1,
                                                 1,
                                                 UserMessages::Kind::Error);
        if (answer != quitAnywayCaption())
            return false;
        m_lossAccepted = std::max(loss, m_lossAccepted.value_or(loss));
        // The session ended while the question was up: its steps kept what they could, and the
        // program is ending.
        if (m_sessionEnds != sessionEnds)
            return true;
    }
}

CloseRequest::Kept CloseRequest::keepAside(bool saved)
{
    Kept kept;
    kept.onlyCopy = m_host.onlyCopyHere();
    const bool onlyHere = kept.onlyCopy != OnlyCopy::No;
    if (saved && !onlyHere) {
        m_logged.clear();
        return kept;
    }
    // One written before (by an earlier step of this end, a save request, a re-read) that holds the
    // library as it is now holds all there is to keep.
    kept.sideFile = m_host.sideFileHoldingTheLibrary();
    if (kept.sideFile.isEmpty())
        kept.sideFile = m_host.keepUnsaved(onlyHere, &kept.error);
    kept.needed = !kept.sideFile.isEmpty() || !kept.error.isEmpty();
    const QString shown = QDir::toNativeSeparators(kept.sideFile);
    QString line;
    // What the log is told once while it stays so: the side file kept in, or which loss no side
    // file could be written for (the names tried carry the time, which differs at every look).
    const QString logged = (onlyHere ? QStringLiteral("the whole library ") : QStringLiteral("the changes "))
                           + (kept.sideFile.isEmpty() ? QStringLiteral("not kept") : QStringLiteral("kept in ") + shown);
    // Another library in the place of one that held none can be read: it is just not this one.
    const QString noFile = kept.onlyCopy == OnlyCopy::OtherLibrary
                               ? QStringLiteral("No library file on disk holds the library (%1)").arg(fileOnDisk(kept.onlyCopy))
                               : QStringLiteral("No library file on disk can be read");
    if (!kept.sideFile.isEmpty() && onlyHere)
        line = QStringLiteral("%1: the library and any changes not saved in it were kept in the file “%2”.")
                   .arg(noFile, shown);
    else if (!kept.sideFile.isEmpty())
        line = QStringLiteral("The changes not saved in the library were kept in the file “%1”.").arg(shown);
    else if (!kept.error.isEmpty() && onlyHere)
        line = QStringLiteral("%1, and the library could not be kept in a side file either: %2").arg(noFile, kept.error);
    else if (!kept.error.isEmpty())
        line = QStringLiteral("The changes not saved in the library could not be kept in a side file either: %1")
                   .arg(kept.error);
    // The steps of one end look more than once (after each answer, at the quit that follows a
    // close): the log says it once while it stays so.
    if (!line.isEmpty() && logged != m_logged)
        qWarning("%s", qUtf8Printable(line));
    m_logged = logged;
    return kept;
}

bool CloseRequest::endSession()
{
    if (m_finishing)
        return false;
    m_finishing = true;
    const auto finished = qScopeGuard([this] { m_finishing = false; });
    ++m_sessionEnds;
    m_host.stopIdleTimer();
    saveFiles(true);
    if (Globals::iCalSync && !m_host.dontSaveData())
        m_host.runCalendarSync();
    if (m_host.clipboardRestorePending())
        m_host.restoreClipboard();
    return true;
}

bool CloseRequest::saveForSession()
{
    // The last steps of a quit or of a session end are running: the quit has saved already.
    if (m_finishing)
        return true;
    return saveFiles(false);
}

bool CloseRequest::saveFiles(bool runEnds)
{
    // After the login window's Quit, only what the user changed before the lock and could not save.
    const bool atTheLockScreen = m_host.dontSaveData();
    // Nobody is asked: the log says what was not saved, and why.
    const QString when = runEnds ? QStringLiteral("as Quillory ended") : QStringLiteral("for the session manager");
    QString error;
    bool saved = true;
    if (!atTheLockScreen || m_host.libraryUnsaved()) {
        saved = m_host.saveLibrary(&error);
        if (!saved)
            qWarning("%s", qPrintable(LibraryStore::notSavedWhen(error, when)));
    }
    // What no file holds is kept aside, in the home folder where the preferences folder takes
    // none. At an end, what a failed save left too; a save request, after which the run goes on,
    // keeps a library no file holds, and answers a failure when it could not (the failed save
    // is one already).
    if (runEnds || saved) {
        const Kept kept = keepAside(saved);
        if (kept.needed && kept.sideFile.isEmpty())
            saved = false;
    }
    if (!atTheLockScreen && m_host.changedLocal() && !m_host.saveWindowFile(&error)) {
        saved = false;
        qWarning("The window file was not saved %s: %s", qPrintable(when), qPrintable(error));
    }
    return saved;
}

bool CloseRequest::handle(bool quitting)
{
    // The program is ending, its last steps running: nothing more to save, ask or sync.
    if (m_finishing)
        return false;
    const int sessionEnds = m_sessionEnds;
    // A close that ends the run closes the other windows before anything is saved, as a quit has
    // (whose steps closed them before it came here): what they take over is saved with the rest.
    if (!quitting && !Globals::autoScan && !m_host.closeOtherWindows())
        return cancel();
    m_host.stopIdleTimer();
    const Saved saved = saveAll();
    // A hidden window keeps its library and the autosave retries; only an ending run loses what
    // no file holds. A save that failed is asked about first.
    bool decided = false; // what the end loses is decided, and nothing was asked since
    if (!saved.all && (quitting || !Globals::autoScan)) {
        if (!decideTheEnd(saved.library, !saved.window, saved.error))
            return cancel();
        decided = true;
    }

    if (!quitting) {
        // The run ends: what no file holds is kept, or lost only with the user's word.
        if (!Globals::autoScan && !decided && !decideTheEnd(saved.library, false, QString()))
            return cancel();
        if (m_host.clipboardRestorePending())
            m_host.restoreClipboard();
        if (Globals::autoScan) {
            m_host.hideWindow();
            forgetSequence();
            m_host.closeCancelled(true);
            return true;
        }
        if (!m_host.requestQuit())
            return cancel();
        return false;
    }

    if (Globals::autoScan) {
        UserMessages::beep();
        const QString answer = ask(scannerQuestion(),
                                   scannerExplanation(),
                                   {quitCaption(), keepScanningCaption()},
                                   0,
                                   1,
                                   UserMessages::Kind::Information);
        if (QString(answer).remove(QLatin1Char('&')).compare(QStringLiteral("Quit"), Qt::CaseInsensitive) != 0)
            return cancel();
        decided = false;
    }

    // The session ended while a question was up: its steps have run, and the program is ending.
    if (m_sessionEnds != sessionEnds)
        return false;
    // The quit goes ahead: what no file holds (a save that failed, "Quit Anyway"; a library file that
    // cannot be read) is kept, unless the failed save's question kept it already; where it cannot
    // be, the user is asked first. Looked at again after the scanner's question.
    if (!decided && !decideTheEnd(saved.library, false, QString()))
        return cancel();
    m_finishing = true;
    const auto finished = qScopeGuard([this] { m_finishing = false; });
    // The person at the lock screen has not proved who they are: no calendar export for them.
    if (Globals::iCalSync && !m_host.dontSaveData())
        m_host.runCalendarSync();
    // A copied password must not outlive the program on the clipboard.
    if (m_host.clipboardRestorePending())
        m_host.restoreClipboard();
    return false;
}
