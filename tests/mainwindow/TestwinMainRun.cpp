#include "TestwinMainRunFixture.h"

#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/FileStamp.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/NoticeArea.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "services/StartupUpdateCheck.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"
#include "store/TextPieces.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"
#include "support/EndlessDevice.h"
#include "support/FakeClock.h"
#include "support/NamedPipe.h"
#include "support/ReadQuestions.h"
#include "support/SmallDisk.h"
#include "support/OffscreenScreen.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <sys/stat.h>

Q_DECLARE_METATYPE(OnlyCopy)

namespace {

// A tiny web server on 127.0.0.1 that answers every request with one status and body, or
// never answers at all.
class VersionServer : public QObject
{
public:
    VersionServer(int status, QByteArray body, bool silent = false)
        : m_status(status)
        , m_body(std::move(body))
        , m_silent(silent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_request += socket->readAll();
                    if (m_silent || !m_request.contains("\r\n\r\n"))
                        return;
                    const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_silent;
    QByteArray m_request;
};

QStringList namesInLibraryFile(const QString& path)
{
    const auto data = LibraryFile::read(fileBytes(path), BlowfishCipher(AppConfig::libraryKey()));
    QStringList names;
    if (data)
        for (qsizetype i = 1; i < data->domains.size(); ++i)
            names << data->domains[i].name;
    return names;
}

} // namespace


// A whole run of the program around the main window: start, first-run defaults, autosave, close,
// start again, the library watcher, the start-up update check and a library that cannot be read.
class TestwinMainRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testWholeRun();
    void testAutosaveAndSaveCommand();
    void testFailedSaveNamesTheFileNotWritten_data();
    void testFailedSaveNamesTheFileNotWritten();
    void testWindowFileNoticeSaysWhetherAFileHoldsTheDomains_data();
    void testWindowFileNoticeSaysWhetherAFileHoldsTheDomains();
    void testStoredGroupAndSortOrder();
    void testCloseRequest_data();
    void testCloseRequest();
    void testScreenRules_data();
    void testScreenRules();
    void testWindowFileOfAnotherProgramOpensOnScreen_data();
    void testWindowFileOfAnotherProgramOpensOnScreen();
    void testSplitterDrag();
    void testFirstRunLayoutComesBack();
    void testWatcherRereadsReplacedFile_data();
    void testWatcherRereadsReplacedFile();
    void testUpdateCheck_data();
    void testUpdateCheck();
    void testUpdateCheckWithoutServer();
    void testUpdateCheckSkippedWhenOff();
    void testDamagedLibraryIsNeverOverwritten();
    void testDamagedLibraryWayOut_data();
    void testDamagedLibraryWayOut();
    void testDamagedLibraryRemovedWhileConfirming_data();
    void testDamagedLibraryRemovedWhileConfirming();
    void testNoNewLibraryOnceALibraryCameWhileDeciding_data();
    void testNoNewLibraryOnceALibraryCameWhileDeciding();
    void testNewLibraryOverWhatIsNoFile_data();
    void testNewLibraryOverWhatIsNoFile();
    void testStrayBytesAtTheEndKeepEveryDomain();
    void testConversionQuestion_data();
    void testConversionQuestion();
    void testWatcherReadsWhileAQuestionOfAReadWaits_data();
    void testWatcherReadsWhileAQuestionOfAReadWaits();
    void testFailedSaveNoticeGoesOnceSaved_data();
    void testFailedSaveNoticeGoesOnceSaved();
    void testMessageTakesNoKeysMeantForTheField_data();
    void testMessageTakesNoKeysMeantForTheField();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    QList<QPointer<winMain>> m_windows;
    RunStart m_start;

    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        return w;
    }
    // Quits the way File > Quit does, then the window is gone as at the end of a process.
    void quit(winMain* w)
    {
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
};

void TestwinMainRun::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainRun::cleanup()
{
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_clock.reset();
    m_home.reset();
}

void TestwinMainRun::testWholeRun()
{
    // First start: no library anywhere, so the first-run defaults.
    winMain* w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(domainNames(w).isEmpty());
    QCOMPARE(w->boxGroups()->ListCount(), 1);
    QCOMPARE(w->boxGroups()->Cell(0, 0), QStringLiteral("Domain Library"));
    QCOMPARE(w->boxGroups()->ListIndex(), 0);
    QVERIFY(w->showGroupSidebar);
    QCOMPARE(w->groupSplitterOffset, 150);
    QCOMPARE(Globals::splitterOffset, 190);
    QCOMPARE(Globals::reLoginInterval, QStringLiteral("30 Minutes"));
    QVERIFY(!QFileInfo::exists(Paths::libraryFile())); // first written by the next save
    QVERIFY(w->userChanged);
    QVERIFY(w->listFocus);
    QCOMPARE(w->tmrWrite()->mode(), int(ModeTimer::Multiple));
    QCOMPARE(w->tmrWrite()->period(), 25000);

    // The user adds a domain and moves the window; the autosave tick writes both files.
    addDomain(w, QStringLiteral("example.org"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame(40, 100, winMain::DesignWidth + 20, winMain::DesignHeight + 10);
    QVERIFY(frame.right() < screen.width() && frame.bottom() < screen.height());
    w->setContentFrame(frame);
    QVERIFY(w->changedLocal);
    w->Splitter1_MouseUp(0, 0);
    const qint64 listWidth = Globals::splitterOffset;
    w->tmrWrite_Action();
    QVERIFY(!w->changed);
    QVERIFY(!w->changedLocal);
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{QStringLiteral("example.org")});
    QVERIFY(!QFileInfo::exists(Paths::libraryTmpFileIn(Paths::prefsDir())));
    const auto stored = WindowFile::read(Paths::windowFile());
    QVERIFY(stored);
    QCOMPARE(QRect(stored->x, stored->y, stored->width, stored->height), frame);

    quit(w);
    QCOMPARE(m_start.quits, 0); // a quit that is already under way asks for nothing more

    // Second start, a new process: the record is there and the frame comes back.
    w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("example.org")});
    QCOMPARE(w->contentFrame(), frame);
    QCOMPARE(Globals::splitterOffset, listWidth);
    QCOMPARE(w->groupSplitterOffset, 150);
    QVERIFY(!w->changed);
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestwinMainRun::testAutosaveAndSaveCommand()
{
    winMain* w = open();
    // Nothing changed: the tick writes nothing.
    w->tmrWrite_Action();
    QVERIFY(!QFileInfo::exists(Paths::libraryFile()));
    // The Save command writes even so, and the watcher then has nothing to read.
    QVERIFY(w->runMenuHandler(QStringLiteral("fileSave")).value_or(false));
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
    QCOMPARE(Globals::prefModDate, QFileInfo(Paths::libraryFile()).lastModified());
    QVERIFY(!LibraryWatcher::needsReread(Paths::libraryFile(), FileStamp::of(Paths::libraryFile())));
    // A change is written by the next tick; a tick after that writes nothing.
    addDomain(w, QStringLiteral("one.example"));
    w->tmrWrite_Action();
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{QStringLiteral("one.example")});
    QFile::remove(Paths::libraryFile());
    w->tmrWrite_Action();
    QVERIFY(!QFileInfo::exists(Paths::libraryFile()));
}

void TestwinMainRun::testFailedSaveNamesTheFileNotWritten_data()
{
    QTest::addColumn<bool>("saveCommand"); // else the autosave tick
    QTest::addColumn<bool>("libraryBlocked");
    QTest::addColumn<bool>("windowFileBlocked");
    QTest::newRow("autosave, only the window file") << false << false << true;
    QTest::newRow("Save command, only the window file") << true << false << true;
    QTest::newRow("Save command, the library") << true << true << false;
    // Over what cannot be read the autosave writes no library (it keeps it in a side file), and
    // tells only of the window file, saying no file that can be read holds the domains.
    QTest::newRow("autosave, both files") << false << true << true;
    QTest::newRow("Save command, both files") << true << true << true;
}

void TestwinMainRun::testFailedSaveNamesTheFileNotWritten()
{
    // A folder where a file should be: it cannot be put in place. The message names each file that
    // was not written; when the library was saved, it says that only the window's place is lost.
    QFETCH(bool, saveCommand);
    QFETCH(bool, libraryBlocked);
    QFETCH(bool, windowFileBlocked);
    winMain* w = open();
    addDomain(w, QStringLiteral("one.example"));
    w->changedLocal = true;
    if (libraryBlocked) {
        // Known as it is, as a read that found it leaves it: the save does not read it again first.
        QVERIFY(QDir().mkpath(Paths::libraryFile()));
        LibraryWatcher::knowUnreadableFile(FileStamp::of(Paths::libraryFile()));
    }
    if (windowFileBlocked)
        QVERIFY(QDir().mkpath(Paths::windowFile()));
    UserMessages::clearShown();

    if (saveCommand)
        QVERIFY(w->runMenuHandler(QStringLiteral("fileSave")).value_or(false));
    else
        w->tmrWrite_Action();
    QCOMPARE(UserMessages::shown().size(), 1);
    const UserMessages::Shown shown = UserMessages::lastShown();
    const QString& text = shown.explanation;
    const bool libraryTold = libraryBlocked && saveCommand;
    QCOMPARE(shown.title, libraryTold ? CloseRequest::saveFailedTitle() : CloseRequest::windowFileFailedTitle());
    QCOMPARE(text.contains(QDir::toNativeSeparators(Paths::libraryFile())), libraryTold);
    QCOMPARE(text.contains(QStringLiteral("Your domains and settings are saved")), !libraryBlocked);
    QCOMPARE(text.contains(QDir::toNativeSeparators(Paths::windowFile())), windowFileBlocked);
    QCOMPARE(text.endsWith(QStringLiteral("\n\n") + CloseRequest::windowFileFailedExplanation()), !libraryBlocked);
    if (!libraryBlocked)
        QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{QStringLiteral("one.example")});
}

void TestwinMainRun::testWindowFileNoticeSaysWhetherAFileHoldsTheDomains_data()
{
    QTest::addColumn<QString>("libraryFile"); // what became of it after the library was saved
    QTest::addColumn<OnlyCopy>("onlyCopy");
    QTest::addColumn<OnlyCopy>("atTheQuit"); // once the quit's own save has run
    QTest::newRow("as saved") << QStringLiteral("saved") << OnlyCopy::No << OnlyCopy::No;
    QTest::newRow("replaced by bytes that cannot be read")
        << QStringLiteral("replaced") << OnlyCopy::UnreadableFile << OnlyCopy::UnreadableFile;
    QTest::newRow("replaced so, the library kept read-only")
        << QStringLiteral("read-only") << OnlyCopy::UnreadableFile << OnlyCopy::UnreadableFile;
    // The quit saves the library again where its file was.
    QTest::newRow("removed") << QStringLiteral("removed") << OnlyCopy::NoFile << OnlyCopy::No;
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << OnlyCopy::NoFile << OnlyCopy::NoFile;
}

void TestwinMainRun::testWindowFileNoticeSaysWhetherAFileHoldsTheDomains()
{
    // The library is saved, nothing changes in it since, and the autosave cannot write the window
    // file (a folder in its place). Its notice says the domains are saved only while a library file
    // that can be read holds them.
    QFETCH(QString, libraryFile);
    QFETCH(OnlyCopy, onlyCopy);
    QFETCH(OnlyCopy, atTheQuit);
    winMain* w = open();
    addDomain(w, QStringLiteral("one.example"));
    w->tmrWrite_Action();
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{QStringLiteral("one.example")});
    if (libraryFile == QLatin1String("removed") || libraryFile == QLatin1String("folder")) {
        QVERIFY(QFile::remove(Paths::libraryFile()));
        if (libraryFile == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(Paths::libraryFile()));
    } else if (libraryFile != QLatin1String("saved")) {
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
        if (libraryFile == QLatin1String("read-only")) {
            UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
            w->run().libraryChangedOnDisk();
            QVERIFY(w->run().store().savingBlocked());
        }
    }
    w->changedLocal = true;
    QFile::remove(Paths::windowFile());
    QVERIFY(QDir().mkpath(Paths::windowFile()));
    UserMessages::clearShown();

    w->tmrWrite_Action();
    QCOMPARE(UserMessages::shown().size(), 1);
    const UserMessages::Shown shown = UserMessages::lastShown();
    QCOMPARE(shown.title, CloseRequest::windowFileFailedTitle());
    QVERIFY2(shown.explanation.endsWith(QStringLiteral("\n\n") + CloseRequest::windowFileFailedExplanation(onlyCopy)),
             qPrintable(shown.explanation));
    QCOMPARE(shown.explanation.contains(QStringLiteral("Your domains and settings are saved")),
             onlyCopy == OnlyCopy::No);

    // The quit asks about the window's place alone, from its own look at the library's place: the
    // library open here is kept aside first wherever no file that can be read holds it.
    UserMessages::clearShown();
    UserMessages::queueAnswer(CloseRequest::cancelCaption());
    QVERIFY(w->Event_CancelClose(true));
    QCOMPARE(titlesShown(), QStringList{CloseRequest::windowFileFailedTitle()});
    const QString asked = UserMessages::lastShown().explanation;
    QVERIFY2(asked.contains(CloseRequest::windowFileFailedExplanation(atTheQuit)), qPrintable(asked));
    // Kept at the autosave already where no file held it then (the file removed), or by the quit.
    const QString side = sideFileIn(Paths::prefsDir());
    QCOMPARE(side.isEmpty(), atTheQuit == OnlyCopy::No && onlyCopy == OnlyCopy::No);
    QVERIFY2(asked.endsWith(atTheQuit == OnlyCopy::No ? QStringLiteral("If you quit now, they are lost.")
                                                     : QStringLiteral("If you quit now, only the window's place and "
                                                                      "size are lost.")),
             qPrintable(asked));
    if (atTheQuit != OnlyCopy::No)
        QVERIFY2(asked.contains(QDir::toNativeSeparators(side)), qPrintable(asked));
}

void TestwinMainRun::testStoredGroupAndSortOrder()
{
    winMain* w = open();
    DomainLibrary& lib = w->library();
    lib.appendGroup(QStringLiteral("Work"), QStringLiteral("G1"));
    lib.appendGroup(QStringLiteral("Home"), QStringLiteral("G2"));
    lib.selectedGroup = QStringLiteral("g2"); // letter case does not matter
    lib.sortBy = QStringLiteral("Registrar");
    addDomain(w, QStringLiteral("home.example"));
    lib.myDomains.last().group = QStringLiteral("G2");
    w->tmrWrite_Action();
    quit(w);

    w = open();
    ListBox* groups = w->boxGroups();
    QCOMPARE(groups->ListCount(), 3);
    QCOMPARE(groups->Cell(2, 0), QStringLiteral("Home"));
    QCOMPARE(groups->CellTag(2, 0).toString(), QStringLiteral("G2"));
    QCOMPARE(groups->ListIndex(), 2);
    QCOMPARE(w->library().selectedGroup, QStringLiteral("g2")); // kept as loaded
    QCOMPARE(w->library().domainGroupsCount, (QList<int>{0, 1}));
    QCOMPARE(w->library().sortBy, QStringLiteral("Registrar"));
    QVERIFY(Menu::instance()->item(QStringLiteral("SortDomainsbyRegistrar"))->isChecked());
}

void TestwinMainRun::testCloseRequest_data()
{
    QTest::addColumn<bool>("autoScan");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("quits");
    QTest::newRow("scanner off: closing the window quits") << false << false << false << 1;
    QTest::newRow("scanner on: closing only hides") << true << true << true << 0;
}

void TestwinMainRun::testCloseRequest()
{
    QFETCH(bool, autoScan);
    QFETCH(bool, hidden);
    QFETCH(bool, cancelled);
    QFETCH(int, quits);

    winMain* w = open();
    Globals::autoScan = autoScan;
    addDomain(w, QStringLiteral("closing.example"));
    QCOMPARE(w->Event_CancelClose(false), cancelled);
    QCOMPARE(w->isHidden(), hidden);
    QCOMPARE(m_start.quits, quits);
    // Saved in every case, also when the window stays.
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{QStringLiteral("closing.example")});
}

void TestwinMainRun::testScreenRules_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = winMain::DesignWidth;
    const int h = winMain::DesignHeight;
    // The menu bar and toolbar above the frame stay on the screen too: tops leave room for them.
    QTest::newRow("fits: restored as stored") << QRect(30, 100, w, h) << QRect(30, 100, w, h);
    QTest::newRow("left of the main screen") << QRect(-300, 100, w, h) << QRect(200, 100, 900, h);
    QTest::newRow("bottom on the screen's bottom")
        << QRect(30, screen.height() - h, w, h) << QRect(30, 200, w, 600);
    QTest::newRow("far above: top guard") << QRect(30, -1500, w, h) << QRect(30, 200, w, h);
}

void TestwinMainRun::testScreenRules()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    WindowFile::Frame f{stored.x(), stored.y(), stored.width(), stored.height(), 200, 140};
    Paths::ensurePrefsDir();
    QVERIFY(WindowFile::write(Paths::windowFile(), f));
    winMain* w = open();
    QCOMPARE(w->contentFrame(), expected);
    QCOMPARE(w->groupSplitterOffset, 150); // a first run sets the sidebar width whatever the file said
}

void TestwinMainRun::testWindowFileOfAnotherProgramOpensOnScreen_data()
{
    QTest::addColumn<QByteArray>("file");
    const auto frame = [](qint32 x, qint32 y, qint32 width, qint32 height) {
        QByteArray bytes;
        for (qint32 value : {x, y, width, height, 190, 150})
            bytes.append(reinterpret_cast<const char*>(&value), 4); // little-endian, as the file is
        return bytes;
    };
    const int w = winMain::DesignWidth;
    const int h = winMain::DesignHeight;
    QTest::newRow("the largest numbers there are") << QByteArray("\xff\xff\xff\x7f").repeated(6);
    QTest::newRow("a log line") << QByteArray("quillory: saved library.");
    QTest::newRow("menu bar above the screen") << frame(30, 20, w, h);
    QTest::newRow("most of it above the screen") << frame(30, -3000, w, 3500);
    QTest::newRow("larger than the screen") << frame(1, 1, 32000, 32000);
}

void TestwinMainRun::testWindowFileOfAnotherProgramOpensOnScreen()
{
    // The window file holds numbers another program wrote. Read as they are, they place the window
    // where it can be seen, all of it on the screen; the quit writes that place back.
    QFETCH(QByteArray, file);
    Paths::ensurePrefsDir();
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::windowFile()), file);
    winMain* w = open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = w->frameGeometry();
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(placed.x())
                                                     .arg(placed.y())
                                                     .arg(placed.width())
                                                     .arg(placed.height())));
    const QRect content = w->contentFrame();
    quit(w);
    m_windows.clear();
    const std::optional<WindowFile::Frame> written = WindowFile::read(Paths::windowFile());
    QVERIFY(written);
    QCOMPARE(QRect(written->x, written->y, written->width, written->height), content);
}

void TestwinMainRun::testSplitterDrag()
{
    winMain* w = open();
    w->changedLocal = false;
    w->Splitter1_MouseUp(3, 4);
    const int list = w->boxDomains()->width();
    const int sidebar = w->boxGroups()->width();
    QCOMPARE(Globals::splitterOffset, list);
    QCOMPARE(w->mySplitter()->Maximum, qMin(sidebar + list - 170, 350));
    QCOMPARE(w->contentArea()->minimumWidth(), sidebar + list + 480);
    QVERIFY(w->changedLocal);
}

void TestwinMainRun::testFirstRunLayoutComesBack()
{
    // A first run left as it opened: the next start shows the same sidebar and list widths.
    winMain* w = open();
    const int sidebar = w->boxGroups()->width();
    const int list = w->boxDomains()->width();
    QCOMPARE(sidebar, 150);
    quit(w);
    m_windows.clear();
    w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(w->groupSplitterOffset, 150);
    QCOMPARE(Globals::splitterOffset, 190);
    QCOMPARE(w->boxGroups()->width(), sidebar);
    QCOMPARE(w->boxDomains()->width(), list);
}

void TestwinMainRun::testWatcherRereadsReplacedFile_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("no local changes") << false;
    QTest::newRow("local changes kept in a side file") << true;
}

void TestwinMainRun::testWatcherRereadsReplacedFile()
{
    QFETCH(bool, unsaved);
    winMain* w = open();
    addDomain(w, QStringLiteral("mine.example"));
    w->tmrWrite_Action();
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    w->run().watch(&watcher);
    if (unsaved)
        addDomain(w, QStringLiteral("unsaved.example"));

    // Another computer's save arrives: a new file, a later time.
    DomainLibrary other;
    qvryDomain d;
    d.name = QStringLiteral("theirs.example");
    d.id = QStringLiteral("77");
    other.myDomains.append(d);
    other.totalDomains = 1;
    const QByteArray theirs = LibraryFile::write(LibraryData::fromCurrent(other), BlowfishCipher(AppConfig::libraryKey()));
    const QString tmp = Paths::libraryFile() + QStringLiteral(".incoming");
    {
        QFile f(tmp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(theirs);
        f.flush();
        f.setFileTime(Globals::prefModDate.addSecs(10), QFileDevice::FileModificationTime);
    }
    QVERIFY(QFile::remove(Paths::libraryFile()));
    QVERIFY(QFile::rename(tmp, Paths::libraryFile()));

    watcher.check(); // one tick
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("theirs.example")});
    QCOMPARE(Globals::prefModDate, QFileInfo(Paths::libraryFile()).lastModified());
    const QString side = sideFileIn(Paths::prefsDir());
    if (unsaved) {
        QVERIFY(!side.isEmpty());
        QCOMPARE(namesInLibraryFile(side), (QStringList{QStringLiteral("mine.example"), QStringLiteral("unsaved.example")}));
        QCOMPARE(UserMessages::lastShown().title, UnsavedChangesKeeper::noticeTitle());
        QVERIFY(UserMessages::lastShown().explanation.contains(QFileInfo(side).fileName()));
    } else {
        QVERIFY(side.isEmpty());
        QVERIFY(UserMessages::shown().isEmpty());
    }
    // The next tick finds nothing newer.
    const int messages = UserMessages::shown().size();
    addDomain(w, QStringLiteral("later.example"));
    watcher.check();
    QCOMPARE(domainNames(w).size(), 2);
    QCOMPARE(UserMessages::shown().size(), messages);
}

void TestwinMainRun::testUpdateCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("notes");
    QTest::newRow("newer version") << 200 << QByteArray("4.0\n") << true;
    QTest::newRow("same version") << 200 << QByteArray("3.0") << false;
    QTest::newRow("not found") << 404 << QByteArray("9.9") << false;
    QTest::newRow("not a number") << 200 << QByteArray("<html>4</html>") << false;
}

void TestwinMainRun::testUpdateCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, notes);
    VersionServer server(status, body);
    int shown = 0;
    m_start.makerServer = [&server] { return server.url(); };
    m_start.releaseNotes = [&shown] { ++shown; };

    QElapsedTimer clock;
    clock.start();
    winMain* w = open();
    QVERIFY(clock.elapsed() < 3000);
    StartupUpdateCheck* check = w->run().updateCheck();
    QVERIFY(check);
    QVERIFY(check->isRunning()); // the window is open before the answer
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toBool(), notes);
    QCOMPARE(shown, notes ? 1 : 0);
    QVERIFY(server.request().startsWith("GET /software/qvry/updater.txt "));
}

void TestwinMainRun::testUpdateCheckWithoutServer()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    int shown = 0;
    m_start.makerServer = [port] { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); };
    m_start.releaseNotes = [&shown] { ++shown; };
    winMain* w = open();
    QSignalSpy finished(w->run().updateCheck(), &StartupUpdateCheck::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(shown, 0);

    // A server that never answers is given up after the time-out, the window working meanwhile.
    VersionServer silent(200, "9", true);
    w->run().makerServer = [&silent] { return silent.url(); };
    w->run().updateTimeout = std::chrono::milliseconds(300);
    w->run().startUpdateCheck();
    QSignalSpy again(w->run().updateCheck(), &StartupUpdateCheck::finished);
    QVERIFY(again.wait(5000));
    QCOMPARE(again.first().first().toBool(), false);
    QCOMPARE(shown, 0);
}

void TestwinMainRun::testUpdateCheckSkippedWhenOff()
{
    // A first library checks; a library that says no does not.
    winMain* w = open();
    Globals::checkForUpdate = false;
    w->changed = true;
    w->tmrWrite_Action();
    quit(w);
    VersionServer server(200, "9");
    m_start.makerServer = [&server] { return server.url(); };
    w = open();
    QVERIFY(!w->run().updateCheck());
    // A request already sent would still be on its way; nothing marks that none was, so it is
    // given a moment to arrive.
    QTest::qWait(50);
    QVERIFY(server.request().isEmpty());
}

void TestwinMainRun::testDamagedLibraryIsNeverOverwritten()
{
    Paths::ensurePrefsDir();
    const QByteArray damaged("\x05hello this is not a library at all");
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), damaged);

    winMain* w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Unreadable);
    QCOMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The Domain Library Could Not Be Read"));
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("nothing will be saved over it")));

    // The autosave, the Save command, the idle lock's save and the quit all leave it alone. Kept
    // read-only, the autosave tells of no failure: against a crash it keeps what is open here in
    // one side file, written again as it changes, and named in the log once.
    const auto domainNamesIn = [](const QString& path) {
        QStringList names;
        if (const std::optional<LibraryData> data = libraryOnDisk(path))
            for (const qvryDomain& d : data->domains)
                if (!d.name.isEmpty())
                    names << d.name;
        return names;
    };
    addDomain(w, QStringLiteral("new.example"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("what is open here is kept in the file “.*\\.unsaved-")));
    w->tmrWrite_Action();
    const QString kept = sideFileIn(Paths::prefsDir());
    QVERIFY(!kept.isEmpty());
    QCOMPARE(int(QFileInfo(kept).permissions() & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(domainNamesIn(kept), QStringList{QStringLiteral("new.example")});
    addDomain(w, QStringLiteral("newer.example"));
    w->tmrWrite_Action();
    w->tmrWrite_Action();
    QCOMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("*.unsaved-*")}, QDir::Files).size(), 1);
    QCOMPARE(domainNamesIn(kept), (QStringList{QStringLiteral("new.example"), QStringLiteral("newer.example")}));
    QVERIFY(w->runMenuHandler(QStringLiteral("fileSave")).value_or(false));
    QCOMPARE(UserMessages::shown().size(), 2);
    // The quit asks nothing: the library is in that side file, as the read's question said.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("were kept in the file “.*\\.unsaved-")));
    QVERIFY(!w->Event_CancelClose(true));
    QCOMPARE(UserMessages::shown().size(), 2);
    QCOMPARE(fileBytes(Paths::libraryFile()), damaged);
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("*.unsaved-*")}, QDir::Files).size(), 1);
    delete w;

    // Nothing new in memory: quitting asks nothing, and the file is still untouched.
    w = open();
    UserMessages::clearShown();
    QVERIFY(!w->Event_CancelClose(true));
    QVERIFY(UserMessages::shown().isEmpty());
    QCOMPARE(fileBytes(Paths::libraryFile()), damaged);
}

void TestwinMainRun::testStrayBytesAtTheEndKeepEveryDomain()
{
    // A library from before the alert mail account, with a stray byte at its end.
    winMain* w = open();
    addDomain(w, QStringLiteral("alpha.example"));
    addDomain(w, QStringLiteral("beta.example"));
    quit(w);
    QByteArray bytes = fileBytes(Paths::libraryFile());
    const auto saved = LibraryFile::read(bytes, BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(saved.has_value());
    const QString mail = TextPieces::join(saved->alertMail, LibraryFile::AlertMailSeparator);
    bytes.chop(4 + BlowfishCipher::encryptedSize(mail.toUtf8().size())); // the alert mail account
    QVERIFY(LibraryFile::read(bytes, BlowfishCipher(AppConfig::libraryKey())).has_value());
    bytes += '\x0a';
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), bytes);

    w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(domainNames(w), (QStringList{"alpha.example", "beta.example"}));
    QCOMPARE(w->boxDomains()->ListCount(), 2);
    QCOMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Part of the Domain Library Could Not Be Read"));
    const QString explanation = UserMessages::lastShown().explanation;
    QVERIFY2(explanation.contains(QStringLiteral("the alert mail settings in the last byte of the file cannot be read: "
                                                       "they end too early")),
             qPrintable(explanation));
    const QString copy = LibraryStore::unreadableAsideName(Paths::libraryFile(), m_clock->now());
    QVERIFY(explanation.contains(QFileInfo(copy).fileName()));
    QCOMPARE(fileBytes(Paths::libraryFile()), bytes);

    // The next save keeps the file as it was, then writes a whole one.
    addDomain(w, QStringLiteral("gamma.example"));
    quit(w);
    QCOMPARE(fileBytes(copy), bytes);
    UserMessages::clearShown();
    w = open();
    QCOMPARE(domainNames(w), (QStringList{"alpha.example", "beta.example", "gamma.example"}));
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestwinMainRun::testDamagedLibraryWayOut_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("startsNew");
    QTest::addColumn<QString>("linkedFrom"); // the folder of the file the library links to; empty: no link
    // Another computer's save, itself unreadable, that replaces the file while the first question
    // is up: the read starts over, and its own question is answered in turn.
    QTest::addColumn<QByteArray>("replacedMeanwhile");
    const QStringList startNew{"Start a New Library…", "Start New Library"};
    const QStringList calledOff{"Start a New Library…", "Cancel"};
    QTest::newRow("keep working read-only") << QStringList{"Keep Working Read-Only"} << false << QString()
                                            << QByteArray();
    QTest::newRow("new library, called off") << calledOff << false << QString() << QByteArray();
    QTest::newRow("new library") << startNew << true << QString() << QByteArray();
    // Looked at as the button is pressed: the file that came is read, not set aside, and its own
    // question is answered in turn.
    QTest::newRow("new library, the file replaced meanwhile")
        << QStringList{"Start a New Library…"} + startNew << true << QString()
        << QByteArray("\x05another computer's file, no library either");
    QTest::newRow("new library, the file a link") << startNew << true << QStringLiteral("Synced") << QByteArray();
    QTest::newRow("new library, the file a link, called off")
        << calledOff << false << QStringLiteral("Synced") << QByteArray();
}

void TestwinMainRun::testDamagedLibraryWayOut()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, startsNew);
    QFETCH(QString, linkedFrom);
    QFETCH(QByteArray, replacedMeanwhile);
    Paths::ensurePrefsDir();
    const QByteArray damaged("\x05hello this is not a library at all");
    const auto relative = [this](const QString& path) { return QDir(m_home->path()).relativeFilePath(path); };
    // The library file itself, or the file in another folder that it links to: that one is set aside,
    // in its own folder, and the link stays.
    const QString folder = linkedFrom.isEmpty() ? Paths::prefsDir() : QDir(m_home->path()).filePath(linkedFrom);
    const QString file = QDir(folder).filePath(QFileInfo(Paths::libraryFile()).fileName());
    m_home->writeFile(relative(file), damaged);
    if (!linkedFrom.isEmpty())
        QVERIFY(QFile::link(file, Paths::libraryFile()));
    // A file already under the first name the unreadable one would get: it is never replaced.
    const QString taken = QDir(folder).filePath("com.fernwick.qvry unreadable 2026-06-15 12.00.00.db");
    m_home->writeFile(relative(taken), "someone else's");
    const QString aside = QDir(folder).filePath("com.fernwick.qvry unreadable 2026-06-15 12.00.00 (2).db");
    const QString realFolder = QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath());

    for (const QString& answer : answers)
        UserMessages::queueAnswer(answer);
    if (!replacedMeanwhile.isEmpty())
        UserMessages::whileNextQuestionOpen(
            [&] { replaceLibraryFile(replacedMeanwhile, QDateTime::currentDateTime().addSecs(60)); });
    winMain* w = open();
    QCOMPARE(UserMessages::shown().first().title, QStringLiteral("The Domain Library Could Not Be Read"));
    QCOMPARE(UserMessages::shown().first().buttons,
             (QStringList{"Keep Working Read-Only", "Start a New Library…"}));
    QCOMPARE(fileBytes(taken), QByteArray("someone else's"));
    if (answers.size() > 1) { // the confirmation names the file it will keep, and where
        UserMessages::Shown confirmation;
        for (const UserMessages::Shown& shown : UserMessages::shown())
            if (shown.title.startsWith(QStringLiteral("Start a new")))
                confirmation = shown;
        QVERIFY2(confirmation.explanation.contains(QFileInfo(aside).fileName()), qPrintable(confirmation.explanation));
        QVERIFY(confirmation.explanation.contains(realFolder));
    }
    QCOMPARE(QFileInfo(Paths::libraryFile()).isSymLink(), !linkedFrom.isEmpty());
    if (!startsNew) {
        QCOMPARE(w->run().lastLoad().status, LoadStatus::Unreadable);
        QCOMPARE(fileBytes(file), damaged);
        QVERIFY(!QFileInfo::exists(aside));
        QVERIFY(w->run().store().savingBlocked());
        // The empty library shown read-only keeps its sidebar, with its one row selected.
        QVERIFY(w->showGroupSidebar);
        QVERIFY(w->boxGroups()->isVisible());
        QCOMPARE(w->boxGroups()->ListCount(), 1);
        QCOMPARE(w->boxGroups()->Cell(0, 0), QStringLiteral("Domain Library"));
        QCOMPARE(w->boxGroups()->ListIndex(), 0);
        return;
    }
    // Set aside under a free name the message shows, and an empty library saved in its place
    // (written through the link).
    const QByteArray unreadable = replacedMeanwhile.isEmpty() ? damaged : replacedMeanwhile;
    QCOMPARE(fileBytes(aside), unreadable);
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("A New Library Was Started"));
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("The unreadable library file is kept as “%1” in “%2”.")
                 .arg(QFileInfo(aside).fileName(), realFolder));
    const auto fresh = libraryOnDisk(file);
    QVERIFY(fresh.has_value());
    QCOMPARE(namesInLibraryFile(file), QStringList{});
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(!w->run().store().savingBlocked());
    addDomain(w, QStringLiteral("fresh.example"));
    QVERIFY(!w->Event_CancelClose(true));
    delete w;
    w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(domainNames(w), QStringList{"fresh.example"});
    QCOMPARE(namesInLibraryFile(file), QStringList{"fresh.example"});
    QCOMPARE(QFileInfo(Paths::libraryFile()).isSymLink(), !linkedFrom.isEmpty());
    QCOMPARE(fileBytes(aside), unreadable);
}

void TestwinMainRun::testDamagedLibraryRemovedWhileConfirming_data()
{
    QTest::addColumn<QString>("linkedFrom"); // the folder of the file the library links to; empty: no link
    QTest::newRow("the file") << QString();
    QTest::newRow("the file a link") << QStringLiteral("Synced");
}

void TestwinMainRun::testDamagedLibraryRemovedWhileConfirming()
{
    // The unreadable file goes (removed by hand, or by a sync client) while "Start a new, empty
    // library?" is up. With nothing left to set aside, the new library the user chose starts and is
    // saved (through the link), and no error is shown.
    QFETCH(QString, linkedFrom);
    Paths::ensurePrefsDir();
    const QString folder = linkedFrom.isEmpty() ? Paths::prefsDir() : QDir(m_home->path()).filePath(linkedFrom);
    const QString file = QDir(folder).filePath(QFileInfo(Paths::libraryFile()).fileName());
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(file), "\x05hello this is not a library at all");
    if (!linkedFrom.isEmpty())
        QVERIFY(QFile::link(file, Paths::libraryFile()));
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    UserMessages::whileNextQuestionOpen([&] { UserMessages::whileNextQuestionOpen([&] { QFile::remove(file); }); });

    winMain* w = open();
    QCOMPARE(titlesShown(),
             (QStringList{"The Domain Library Could Not Be Read", "Start a new, empty library?",
                          "A New Library Was Started"}));
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("The unreadable library file was removed while you were deciding, so there was nothing "
                            "to set aside."));
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(!w->run().store().savingBlocked());
    QCOMPARE(QFileInfo(Paths::libraryFile()).isSymLink(), !linkedFrom.isEmpty());
    QVERIFY(libraryOnDisk(file).has_value());
    QCOMPARE(namesInLibraryFile(file), QStringList{});
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList{});
    addDomain(w, QStringLiteral("fresh.example"));
    quit(w);
    QCOMPARE(namesInLibraryFile(file), QStringList{"fresh.example"});
}

void TestwinMainRun::testNoNewLibraryOnceALibraryCameWhileDeciding_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("inMemory"); // the domains open here afterwards
    // Read while "Start a new, empty library?" is up.
    QTest::newRow("read while confirming") << "read while confirming"
                                           << QStringList{"Start a New Library…", "Start New Library"}
                                           << QStringList{"mine.example", "theirs.example"};
    // Come while the read's question is up, a domain typed meanwhile, and the home folder (the
    // preferences folder with it) read-only: what was typed cannot be kept aside, so that library
    // is not read either.
    QTest::newRow("come while deciding, nothing could be kept aside")
        << "not kept" << QStringList{"Start a New Library…"} << QStringList{"mine.example", "typed.example"};
}

void TestwinMainRun::testNoNewLibraryOnceALibraryCameWhileDeciding()
{
    // "Start a New Library…" pressed on the read's question, while another computer's save that can
    // be read has taken the unreadable file's place. Nothing is set aside and no new library starts,
    // and the title says that, not that the library could not be read: it was read, or it was not
    // read because what was open here could not be kept first.
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, inMemory);
    winMain* w = open();
    addDomain(w, QStringLiteral("mine.example"));
    w->tmrWrite_Action();
    LibraryData theirs = *libraryOnDisk();
    qvryDomain more = theirs.domains.last();
    more.name = QStringLiteral("theirs.example");
    more.id = QStringLiteral("9001");
    theirs.domains.append(more);
    const QDateTime savedAt = Globals::prefModDate;
    replaceLibraryFile("\x05not a library", savedAt.addSecs(1));
    UserMessages::clearShown();
    for (const QString& answer : answers)
        UserMessages::queueAnswer(answer);
    const auto theirsLands = [&] {
        replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())), savedAt.addSecs(2));
    };
    std::unique_ptr<ReadOnlyFolder> readOnly;
    UserMessages::whileNextQuestionOpen([&] {
        if (meanwhile == QLatin1String("not kept")) {
            theirsLands();
            addDomain(w, QStringLiteral("typed.example"));
            readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
            return;
        }
        UserMessages::whileNextQuestionOpen([&] {
            theirsLands();
            w->run().libraryChangedOnDisk();
        });
    });
    w->run().libraryChangedOnDisk();
    QVERIFY(questionsAnswered());
    if (readOnly && !readOnly->mounted())
        QSKIP(qPrintable(readOnly->error()));
    readOnly.reset();

    const QStringList titles = titlesShown();
    QCOMPARE(titles.count(QStringLiteral("The Domain Library Could Not Be Read")), 1);
    QCOMPARE(titles.first(), QStringLiteral("The Domain Library Could Not Be Read"));
    QCOMPARE(titles.last(), QStringLiteral("No New Library Was Started"));
    QVERIFY(!titles.contains(QStringLiteral("A New Library Was Started")));
    QCOMPARE(domainNames(w), inMemory);
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), (QStringList{"mine.example", "theirs.example"}));
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("*unreadable*")}, QDir::AllEntries), QStringList());
}

void TestwinMainRun::testNewLibraryOverWhatIsNoFile_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("said"); // what the questions and the message call it
    QTest::newRow("named pipe") << "pipe" << "is a named pipe";
    QTest::newRow("link to a named pipe in another folder") << "link to pipe" << ", which is a named pipe";
    QTest::newRow("link to a device of the test's own") << "link to device" << ", which is a device";
    QTest::newRow("folder") << "folder" << "is a folder";
}

void TestwinMainRun::testNewLibraryOverWhatIsNoFile()
{
    // Something that is no file in the library's place, and the user starts a new library: that
    // entry itself is renamed in the preferences folder, never opened, and what a link points to
    // stays where it is; the questions and the message say so, and the new library is saved.
    QFETCH(QString, shape);
    QFETCH(QString, said);
    Paths::ensurePrefsDir();
    const QString library = Paths::libraryFile();
    const QString elsewhere = m_home->filePath(QStringLiteral("Elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    std::unique_ptr<NamedPipe> pipe;
    std::unique_ptr<EndlessDevice> device;
    QString pointsTo; // what a link points to
    if (shape == QLatin1String("pipe")) {
        pipe = std::make_unique<NamedPipe>(library);
        QVERIFY(pipe->made());
    } else if (shape == QLatin1String("link to pipe")) {
        pointsTo = QDir(elsewhere).filePath(QStringLiteral("pipe"));
        pipe = std::make_unique<NamedPipe>(pointsTo);
        QVERIFY(pipe->made());
    } else if (shape == QLatin1String("link to device")) {
        pointsTo = QDir(elsewhere).filePath(QStringLiteral("zero"));
        device = std::make_unique<EndlessDevice>(pointsTo);
        if (!device->made())
            QSKIP(qPrintable(device->error()));
    } else {
        QVERIFY(QDir().mkpath(library));
    }
    if (!pointsTo.isEmpty())
        QVERIFY(QFile::link(pointsTo, library));
    const auto kindAt = [](const QString& path) {
        struct stat info{};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : mode_t(0);
    };
    const mode_t entryKind = kindAt(library);
    const mode_t targetKind = pointsTo.isEmpty() ? 0 : kindAt(pointsTo);
    const QString aside = LibraryStore::unreadableAsideName(library, m_clock->now());
    const QString folder = QDir::toNativeSeparators(Paths::prefsDir());
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));

    winMain* w = open();

    QCOMPARE(titlesShown(),
             (QStringList{"The Domain Library Could Not Be Read", "Start a new, empty library?",
                          "A New Library Was Started"}));
    const QString confirm = UserMessages::shown().at(1).explanation;
    for (const QString& part : {said, QFileInfo(aside).fileName(), folder, QStringLiteral("deleted")})
        QVERIFY2(confirm.contains(part), qPrintable(confirm));
    const QString done = UserMessages::lastShown().explanation;
    for (const QString& part : {said, QFileInfo(aside).fileName(), folder, QDir::toNativeSeparators(pointsTo)})
        QVERIFY2(done.contains(part), qPrintable(done));
    QVERIFY2(!done.contains(QStringLiteral("removed")), qPrintable(done));
    // The entry is kept as it was under its new name; what a link pointed to is where it was.
    QCOMPARE(kindAt(aside), entryKind);
    if (!pointsTo.isEmpty()) {
        QCOMPARE(QFileInfo(aside).symLinkTarget(), pointsTo);
        QCOMPARE(kindAt(pointsTo), targetKind);
    }
    if (pipe && !pointsTo.isEmpty())
        QVERIFY(!pipe->stuck()); // (the pipe renamed away leaves the library's path to the new file)
    // A new library, saved in the library's place.
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(!w->run().store().savingBlocked());
    QCOMPARE(kindAt(library), mode_t(S_IFREG));
    addDomain(w, QStringLiteral("fresh.example"));
    quit(w);
    QCOMPARE(namesInLibraryFile(library), QStringList{"fresh.example"});
}

void TestwinMainRun::testConversionQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("folderRemains");
    QTest::newRow("delete") << LegacyConverter::DeleteButton << false;
    QTest::newRow("leave") << LegacyConverter::KeepButton << true;
}

void TestwinMainRun::testConversionQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, folderRemains);
    const QString base = QDir(m_home->path()).relativeFilePath(Paths::legacyDataDir());
    QByteArray settings;
    for (int i = 1; i <= 13; ++i)
        settings += (i == 2 ? "True" : "") + QByteArray("\n");
    m_home->writeFile(base + QStringLiteral("/.data"), settings);
    m_home->writeFile(base + QStringLiteral("/.vxdma"),
                      "header\nold.example\nftp.old.example\nuser\npass\nRegistrar Inc\n2030-01-01\n\nnote\n");
    // A file beside the folder must survive its removal.
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::prefsDir()) + QStringLiteral("/keep.txt"), "x");

    UserMessages::queueAnswer(answer);
    winMain* w = open();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QVERIFY(w->run().lastLoad().converted);
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("old.example")});
    QCOMPARE(UserMessages::lastShown().title, LegacyConverter::QuestionMessage);
    // Asked once the read is over, and answered from the event loop, as the user's press comes:
    // the start returned before the answer.
    QCOMPARE(UserMessages::lastShown().answer, QString());
    QVERIFY(QFileInfo::exists(Paths::legacyDataDir()));
    QTRY_COMPARE(UserMessages::lastShown().answer, QString(answer).remove(u'&'));
    QTRY_COMPARE(QFileInfo::exists(Paths::legacyDataDir()), folderRemains);
    QVERIFY(QFileInfo::exists(QDir(Paths::prefsDir()).filePath(QStringLiteral("keep.txt"))));
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
}

void TestwinMainRun::testWatcherReadsWhileAQuestionOfAReadWaits_data()
{
    QTest::addColumn<OpenQuestion>("question");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("locked");         // the access lock is on, at start and in the newer file
    QTest::addColumn<int>("logins");          // login windows shown in the whole run
    QTest::addColumn<QString>("noticeTitle"); // a message that tells of the newer file, if any
    // The watcher reads the newer file while the question is up: the read is over, and nothing
    // waits for the answer (only the login at the start is part of the read).
    QTest::addColumn<bool>("readMeanwhile");

    const QString none;
    // Asked once the read is over: the watcher reads the newer file while it waits.
    QTest::newRow("conversion question, lock on")
        << OpenQuestion::Conversion << QStringList{LegacyConverter::KeepButton} << true << 2 << none << true;
    // The newer file may hold another password: its own read asks again, after the first login.
    QTest::newRow("login window") << OpenQuestion::Login << QStringList{} << true << 2 << none << false;
    QTest::newRow("unreadable library, kept read-only")
        << OpenQuestion::Unreadable << QStringList{"Keep Working Read-Only"} << false << 0 << none << true;
    // The read of the newer file took the question's place: the button pressed afterwards starts
    // nothing, and says so.
    QTest::newRow("unreadable library, new library chosen")
        << OpenQuestion::Unreadable << QStringList{"Start a New Library…", "Start New Library"} << false << 0
        << QStringLiteral("The Domain Library Could Not Be Read") << true;
    QTest::newRow("part of the library unreadable")
        << OpenQuestion::PartlyRead << QStringList{} << false << 0 << none << true;
}

void TestwinMainRun::testWatcherReadsWhileAQuestionOfAReadWaits()
{
    QFETCH(OpenQuestion, question);
    QFETCH(QStringList, answers);
    QFETCH(bool, locked);
    QFETCH(int, logins);
    QFETCH(QString, noticeTitle);
    QFETCH(bool, readMeanwhile);

    prepareOpenQuestion(*m_home, question);

    // The program's own watcher, as the application makes it; its ticks are run by hand here.
    auto watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); }, qApp);
    watcher->setObjectName(QStringLiteral("prefsCheckTimer"));

    // While the question is open, another computer's save arrives and the watcher ticks.
    const QByteArray theirs = libraryWith(QStringLiteral("theirs.example"), locked);
    const QDateTime theirTime = QDateTime::currentDateTime().addSecs(60);
    bool asked = false;
    QStringList namesBefore, namesAfter;
    QDateTime knownBefore, knownAfter;
    int loginsBefore = -1, loginsAfter = -1;
    std::unique_ptr<LoginDriver> driver;
    const auto meanwhile = [&] {
        asked = true;
        winMain* w = winMain::existing();
        namesBefore = domainNames(w);
        knownBefore = Globals::prefModDate;
        loginsBefore = driver->loginsSeen;
        replaceLibraryFile(theirs, theirTime);
        watcher->check();
        namesAfter = domainNames(w);
        knownAfter = Globals::prefModDate;
        loginsAfter = driver->loginsSeen;
    };
    QList<LoginDriver::Step> steps;
    if (question == OpenQuestion::Login)
        steps << [&](winLogin*) {
            meanwhile();
        };
    for (int i = 0; i < 3; ++i)
        steps << LoginDriver::type(QStringLiteral("Secret"));
    driver = std::make_unique<LoginDriver>(steps);
    if (question == OpenQuestion::PartlyRead)
        UserMessages::whileNextMessageOpen(meanwhile);
    else if (question != OpenQuestion::Login)
        UserMessages::whileNextQuestionOpen(meanwhile);
    for (const QString& answer : answers)
        UserMessages::queueAnswer(answer);

    winMain* w = open();
    // A question is answered from the event loop once the read is over; a message and the login
    // are part of the read.
    QTRY_VERIFY(asked);
    if (readMeanwhile) {
        QVERIFY2(namesAfter == QStringList{QStringLiteral("theirs.example")}, qPrintable(namesAfter.join(u',')));
        QCOMPARE(knownAfter, theirTime);
    } else {
        // Nothing was read while the login was open: no login over it, no library replaced.
        QCOMPARE(loginsAfter, loginsBefore);
        QCOMPARE(namesAfter, namesBefore);
        QCOMPARE(knownAfter, knownBefore);
    }

    // The watcher's next tick reads the newer file unless the read already took it; the newer
    // file's login, where one is due, may come after the tick: no login up is true before it too.
    watcher->check();
    QTRY_COMPARE_WITH_TIMEOUT(driver->loginsSeen, logins, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!winLogin::current(), 30000);
    QCOMPARE(driver->loginsSeen, logins);
    QVERIFY(!w->isLocked());
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("theirs.example")});
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(Globals::prefModDate, theirTime);
    // Nothing of the other computer's was saved over, set aside or read twice.
    QCOMPARE(fileBytes(Paths::libraryFile()), theirs);
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList{});
    QCOMPARE(titlesShown().contains(noticeTitle), !noticeTitle.isEmpty());
    const int messages = UserMessages::shown().size();
    watcher->check();
    QCOMPARE(driver->loginsSeen, logins);
    QCOMPARE(UserMessages::shown().size(), messages);
}

void TestwinMainRun::testMessageTakesNoKeysMeantForTheField_data()
{
    QTest::addColumn<bool>("failedSave"); // else the notice of a read after a pause in the typing
    QTest::newRow("failed autosave, in a pause of the typing") << true;
    QTest::newRow("notice of a read, after a pause") << false;
}

void TestwinMainRun::testMessageTakesNoKeysMeantForTheField()
{
    // A message comes by itself while the user types in the Registrar field, or just before they
    // go on typing. It is listed in the window's notices at once, no window of its own, blocking
    // nothing: every key, Return too, stays in the field.
    QFETCH(bool, failedSave);
    winMain* w = open();
    addDomain(w, QStringLiteral("one.example"));
    w->tmrWrite_Action();
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    w->run().watch(&watcher);
    Globals::autoGetWhoIs = false;
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QByteArray theirs = w->run().store().currentLibraryBytes();
    QLineEdit* field = w->fldRegistrar();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Typed"));
    // Work that arrives on its own comes from the event loop, once the keys were handled.
    QCoreApplication::processEvents();

    UserMessages::setTestMode(false);
    const auto testMode = qScopeGuard([] {
        UserMessages::clearShown();
        UserMessages::setTestMode(true);
    });
    const auto boxes = [] {
        QList<QMessageBox*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                shown << box;
        return shown;
    };
    const auto noticeTitles = [w] {
        QStringList shown;
        for (const QLabel* head : w->findChildren<QLabel*>(QStringLiteral("noticeTitle")))
            if (head->isVisible())
                shown << head->text();
        return shown;
    };
    if (failedSave) {
        w->changedLocal = true;
        QFile::remove(Paths::windowFile());
        QVERIFY(QDir().mkpath(Paths::windowFile())); // a folder where the window file goes
        w->tmrWrite_Action(); // waits for the pause in the typing, then fails
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTRY_COMPARE(noticeTitles().size(), 1);
        QTest::keyClicks(field, QStringLiteral("rest"));
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        replaceLibraryFile(theirs, Globals::prefModDate.addSecs(10));
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        watcher.check();
        QTRY_COMPARE(noticeTitles().size(), 1);
        QTest::keyClicks(field, QStringLiteral("rest"));
    }
    // In the window, no box, blocking nothing (that it leaves the keyboard where it was is seen
    // on a real X server).
    QCOMPARE(noticeTitles(),
             QStringList{failedSave ? CloseRequest::windowFileFailedTitle() : UnsavedChangesKeeper::noticeTitle()});
    QVERIFY(boxes().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The typing went on in the field and into its domain (re-read in the meantime or not).
    QCOMPARE(field->text(), failedSave ? QStringLiteral("Typedrest") : QStringLiteral("rest"));
    QCOMPARE(w->library().myDomains.at(1).registrar, field->text());
}

void TestwinMainRun::testFailedSaveNoticeGoesOnceSaved_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("unreadable file, a new library started") << "start new";
    QTest::newRow("unreadable file, its own bytes back") << "own bytes back";
    QTest::newRow("folder refuses, then takes the save") << "writable again";
    QTest::newRow("folder still refuses: one notice stays") << "still failing";
    QTest::newRow("the window file's own notice stays") << "window file";
}

void TestwinMainRun::testFailedSaveNoticeGoesOnceSaved()
{
    // The autosave fails and says so in the notices (over a file that cannot be read, the read's
    // question says it). What was said is true only until the library is saved, or its file holds
    // it again: then the notice goes. While the save still fails the one notice stays, and a
    // library save says nothing of the window file's own failure.
    QFETCH(QString, then);
    winMain* w = open();
    addDomain(w, QStringLiteral("alpha.example"));
    w->tmrWrite_Action();
    const QByteArray ours = fileBytes(Paths::libraryFile());
    const QDateTime ourTime = QFileInfo(Paths::libraryFile()).lastModified();
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    w->run().watch(&watcher);

    UserMessages::setTestMode(false);
    const auto testMode = qScopeGuard([] {
        UserMessages::clearShown();
        UserMessages::setTestMode(true);
    });
    const auto titles = [w] {
        QStringList shown;
        for (const NoticeArea::Notice& notice : w->noticeArea()->notices())
            shown << notice.title;
        return shown;
    };
    // The autosave's tick comes from the event loop, after the keys that changed the library.
    const auto autosave = [this, w] {
        bool ticked = false;
        QTimer::singleShot(0, w, [w, &ticked] {
            w->tmrWrite_Action();
            ticked = true;
        });
        QTRY_VERIFY(ticked);
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
    };
    const QString failed = CloseRequest::saveFailedTitle();
    const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
    const QString tmpFolder = Paths::libraryTmpFileIn(Paths::prefsDir());

    if (then == QLatin1String("window file")) {
        w->changedLocal = true;
        QFile::remove(Paths::windowFile());
        QVERIFY(QDir().mkpath(Paths::windowFile()));
        autosave();
        QTRY_COMPARE(titles(), QStringList{CloseRequest::windowFileFailedTitle()});
        addDomain(w, QStringLiteral("beta.example"));
        autosave();
        QTRY_COMPARE(namesInLibraryFile(Paths::libraryFile()), (QStringList{"alpha.example", "beta.example"}));
        QCoreApplication::processEvents();
        QCOMPARE(titles(), QStringList{CloseRequest::windowFileFailedTitle()});
        return;
    }
    if (then.startsWith(QLatin1String("start new")) || then == QLatin1String("own bytes back")) {
        // Bytes land in the library's place, and the autosave finds them before the watcher does.
        replaceLibraryFile(QByteArray(300, '\x9c'), ourTime.addSecs(10));
        addDomain(w, QStringLiteral("beta.example"));
        autosave();
        QTRY_VERIFY2(titles().contains(unreadable), qPrintable(titles().join(QLatin1Char('|'))));
        // The save refused over that file is no failure besides it: the read's question says so.
        QCoreApplication::processEvents();
        QCOMPARE(titles(), QStringList{unreadable});
    } else {
        QVERIFY(QDir().mkpath(tmpFolder)); // nothing can go where the save writes first
        addDomain(w, QStringLiteral("beta.example"));
        autosave();
        QTRY_VERIFY2(titles().contains(failed), qPrintable(titles().join(QLatin1Char('|'))));
    }

    if (then == QLatin1String("still failing")) {
        addDomain(w, QStringLiteral("gamma.example"));
        autosave();
        QCoreApplication::processEvents();
        QCOMPARE(titles().count(failed), 1);
        return;
    }
    if (then == QLatin1String("writable again")) {
        QVERIFY(QDir().rmdir(tmpFolder));
        addDomain(w, QStringLiteral("gamma.example"));
        autosave();
        QTRY_VERIFY2(!titles().contains(failed), qPrintable(titles().join(QLatin1Char('|'))));
        QCOMPARE(namesInLibraryFile(Paths::libraryFile()),
                 (QStringList{"alpha.example", "beta.example", "gamma.example"}));
        return;
    }
    if (then == QLatin1String("own bytes back")) {
        replaceLibraryFile(ours, ourTime);
        watcher.check();
        QTRY_VERIFY2(!titles().contains(failed) && !titles().contains(unreadable),
                     qPrintable(titles().join(QLatin1Char('|'))));
        QVERIFY(titles().contains(QStringLiteral("The Library File Can Be Read Again")));
        return;
    }
    // "Start a New Library…" in the strip, then the box that confirms it.
    QPushButton* startNew = nullptr;
    for (QPushButton* button : w->noticeArea()->findChildren<QPushButton*>(QStringLiteral("questionButton")))
        if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Start a New Library…"))
            startNew = button;
    QVERIFY(startNew);
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                for (QAbstractButton* button : box->buttons())
                    if (const QString text = button->text(); text == QStringLiteral("Start New Library") ||
                                                             text == QStringLiteral("OK") ||
                                                             text == QStringLiteral("&OK"))
                        button->click();
    });
    confirm.start(20);
    startNew->click();
    // Its answer, a box, tells of the new library; the notices no longer say it could not be saved.
    QTRY_VERIFY(titlesShown().contains(QStringLiteral("A New Library Was Started")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(namesInLibraryFile(Paths::libraryFile()), QStringList{});
    QVERIFY2(!titles().contains(failed) && !titles().contains(unreadable), qPrintable(titles().join(QLatin1Char('|'))));
}

int main(int argc, char** argv)
{
    return runOnOffscreenScreen<TestwinMainRun>(argc, argv, 1280, 900);
}

#include "TestwinMainRun.moc"
