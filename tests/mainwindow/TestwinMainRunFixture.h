#pragma once

#include "mainwindow/DomainListController.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "platform/editFieldSelector.h"
#include "prefs/winLogin.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryFile.h"
#include "support/OnScreen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

// One start of the program as the tests see it: a fresh main window over the temporary HOME,
// with the settings back at their start values as in a new process, and no network unless a
// test asks for it. Quit requests are counted instead of ending the test program.
struct RunStart
{
    int quits = 0;
    std::function<QUrl()> makerServer = [] {
        return QUrl();
    };
    std::function<void()> releaseNotes;

    winMain* open(bool freshProcess = true)
    {
        if (freshProcess) {
            Globals::resetToStartValues();
            // What the application's open handler sets, the watcher's date after it.
            Globals::currentVersion = 3.0;
            Globals::prefModDate = Clock::instance().now();
            KeyboardActivity::forgetKeys();
        }
        auto* window = new winMain;
        winMainRun& run = window->run();
        run.quitApplication = [this] {
            ++quits;
        };
        run.makerServer = makerServer;
        run.showReleaseNotes = releaseNotes;
        run.calendarSync = [] {
        };
        window->show();
        window->Event_Open();
        return window;
    }
};

// Adds one active domain the way an editor does: into the library, with the unsaved mark.
inline void addDomain(winMain* window, const QString& name)
{
    DomainLibrary& lib = window->library();
    qvryDomain d;
    d.name = name;
    d.id = lib.generateDomainID();
    d.active = true;
    lib.myDomains.append(d);
    lib.totalDomains = lib.count();
    window->changed = true;
}

// The same with the parts a WHOIS lookup fills (marked: for the automatic update), shown in the
// domain list.
inline void
addDomain(winMain* window, const QString& name, const QString& registrar, const QString& expiry, bool marked = false)
{
    addDomain(window, name);
    qvryDomain& d = window->library().myDomains.last();
    d.registrar = registrar;
    d.expiration = expiry;
    d.autoUpdate = marked;
    window->domainList()->refilter();
}

inline QStringList domainNames(const winMain* window)
{
    QStringList names;
    const DomainLibrary& lib = window->library();
    for (qsizetype i = 1; i < lib.myDomains.size(); ++i)
        names << lib.myDomains[i].name;
    return names;
}

// The names of the records that have one, in order (a library file's records, a side file's).
inline QStringList domainNames(const QList<qvryDomain>& domains)
{
    QStringList names;
    for (const qvryDomain& d : domains)
        if (!d.name.isEmpty())
            names << d.name;
    return names;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first side file with unsaved changes in dir, or nothing.
inline QString sideFileIn(const QString& dir)
{
    const QStringList found = QDir(dir).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(dir).filePath(found.first());
}

// Puts bytes in the place of the library file the way a sync client does (a new file renamed over
// the old one), dated when.
inline void replaceLibraryFile(const QByteArray& bytes, const QDateTime& when)
{
    const QString incoming = Paths::libraryFile() + QStringLiteral(".incoming");
    QFile f(incoming);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.flush();
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    QFile::remove(Paths::libraryFile());
    QVERIFY(QFile::rename(incoming, Paths::libraryFile()));
}

// The library file (or another file of the library's kind, such as a side file) as the next
// start reads it; nothing when it is missing or unreadable.
inline std::optional<LibraryData> libraryOnDisk(const QString& path = Paths::libraryFile())
{
    return LibraryFile::read(fileBytes(path), BlowfishCipher(AppConfig::libraryKey()));
}

// The titles of the messages shown so far, in order.
inline QStringList titlesShown()
{
    QStringList titles;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        titles << shown.title;
    return titles;
}

// The questions asked in the notices are answered from the event loop, as the user's presses
// come: runs the loop until none is left, then once more, for what the last answer starts to run
// (as the answer to its press). False when one is still there after the wait.
inline bool questionsAnswered()
{
    if (!QTest::qWaitFor([] { return UserMessages::questionsWaiting() == 0; }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The answers given to the questions with this title so far, in order.
inline QStringList answersTo(const QString& title)
{
    QStringList answers;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        if (shown.title == title)
            answers << shown.answer;
    return answers;
}

// Types a name in place and leaves its editor open, as a user still typing does: a new group's
// name in the sidebar (group), else a new name for the first domain listed. Returns the list
// being edited, null when no editor opened.
inline ListBox* typeNameLeftOpen(winMain* window, bool group, const QString& typed)
{
    ListBox* list = group ? window->boxGroups() : window->boxDomains();
    if (group) {
        window->makeNewGroup(); // opens "New Group" for its name
    } else {
        window->domainList()->refilter();
        list->setListIndex(0);
        window->boxDomains_DoubleClick();
    }
    QLineEdit* editor = list->ActiveCell();
    if (!editor)
        return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    return list;
}

// Works the login window while a lock waits in its modal loop: each step runs once the login
// window is up, one step per tick. When the steps are used up and the window is still there
// after a while, it is quit, so a failing test cannot hang.
class LoginDriver : public QObject
{
public:
    using Step = std::function<void(winLogin*)>;

    explicit LoginDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

    static Step type(const QString& password)
    {
        return [password](winLogin* login) {
            login->fldPassword()->setText(password);
            login->btnLogin_Action();
        };
    }

    int loginsSeen = 0;

private:
    void tick()
    {
        // A step that waits (for keys sent through the X server, for a window) is not run into by
        // the next one.
        if (m_running)
            return;
        winLogin* login = winLogin::current();
        if (!login) {
            m_last = nullptr;
            return;
        }
        if (login != m_last) {
            m_last = login;
            ++loginsSeen;
        }
        if (!m_steps.isEmpty()) {
            m_running = true;
            m_steps.takeFirst()(login);
            m_running = false;
            return;
        }
        if (++m_idleTicks > 400)
            login->PushButton2_Action();
    }

    QList<Step> m_steps;
    QTimer m_timer;
    // Followed, not only its address kept: a login that closed may be gone before the next one
    // opens, which may then take its address.
    QPointer<winLogin> m_last;
    bool m_running = false;
    int m_idleTicks = 0;
};
