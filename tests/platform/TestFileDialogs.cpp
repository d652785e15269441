/*
 * Tests FileDialogs both through its answer queue and through real Qt file choosers, which a
 * QTimer finds on screen every 20 ms and types into, accepts, escapes or rejects. Each test gets a
 * fresh temporary home in init and has it removed in cleanup; tests that need real dialogs switch
 * UserMessages test mode off, and cleanup switches it back on. Along with the suffix and the
 * replace question, the tests cover where the choosers keep their history: in the program's
 * preferences folder with owner-only modes, followed through a link to a regular file, and left
 * untouched with a logged warning when it is a pipe, device, folder or link loop. Warnings are
 * captured through keepLog into s_log only while a chooser is open.
 */
#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "support/EndlessDevice.h"
#include "support/FileShape.h"
#include "support/NamedPipe.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// Filled by keepLog while it is the installed message handler; cleared before each capture.
QStringList s_log;

// Only warnings are collected; other messages are dropped while this handler is installed rather
// than passed on.
void keepLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        s_log << text;
}

} // namespace

// The save dialog's default suffix: added by the dialog before it decides whether a name is
// taken, so replacing a file is always asked about; the test seam gives the same names.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    // A new temporary home for every test row, and an emptied answer queue so an answer queued by
    // an earlier row cannot answer this row's dialog.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        FileDialogs::clearQueue();
    }
    // Test mode is restored before the home goes, because several tests turn it off to show real
    // dialogs.
    void cleanup()
    {
        UserMessages::setTestMode(true);
        m_home.reset();
    }

    // The suffix is added only when the last path part has no dot: a dot in a folder name does not
    // count, an empty suffix adds nothing, and an empty (cancelled) answer stays empty.
    void testWithDefaultSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no suffix") << "/h/precious" << "csv" << "/h/precious.csv";
        QTest::newRow("has the suffix") << "/h/precious.csv" << "csv" << "/h/precious.csv";
        QTest::newRow("another suffix kept") << "/h/list.txt" << "csv" << "/h/list.txt";
        QTest::newRow("dot inside the name") << "/h/my.domains" << "csv" << "/h/my.domains";
        QTest::newRow("dot only in a folder") << "/h/v1.2/list" << "csv" << "/h/v1.2/list.csv";
        QTest::newRow("name with blanks") << "/h/My Domain Library" << "csv" << "/h/My Domain Library.csv";
        QTest::newRow("no default suffix") << "/h/precious" << "" << "/h/precious";
        QTest::newRow("cancelled") << "" << "csv" << "";
    }

    void testWithDefaultSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, suffix);
        QFETCH(QString, chosen);
        QCOMPARE(FileDialogs::withDefaultSuffix(typed, suffix), chosen);
        // The seam answers as the dialog would.
        FileDialogs::queueAnswer(typed);
        QCOMPARE(FileDialogs::saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("x"), {}, suffix), chosen);
    }

    // A path naming an existing folder gets no suffix even though its last part has no dot.
    void testExistingFolderGetsNoSuffix()
    {
        const QString folder = m_home->filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(FileDialogs::withDefaultSuffix(folder, QStringLiteral("csv")), folder);
    }

    // Each tick first answers No to a visible message box and records its text, otherwise types
    // "precious" into the visible chooser once and accepts it; after the question or about five
    // seconds (250 ticks of 20 ms) the chooser is rejected.
    void testRealDialogAsksBeforeReplacingTheSuffixedFile()
    {
        // "precious" typed where "precious.csv" exists: the dialog itself asks, and No keeps it open.
        m_home->writeFile(QStringLiteral("precious.csv"), "keep me");
        UserMessages::setTestMode(false);
        QString question;
        int ticks = 0;
        bool typed = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            ++ticks;
            QFileDialog* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The message box is looked for first, since the chooser stays visible underneath
                // it while the question is open.
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    question = box->text();
                    box->button(QMessageBox::No)->click();
                    return;
                }
                if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                    dialog = d;
            }
            if (!dialog)
                return;
            if (!typed) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name)
                    return;
                name->setText(QStringLiteral("precious"));
                typed = true;
                // Queued, so the accept and the question it raises run from the event loop after
                // this timer slot has returned.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (!question.isEmpty() || ticks > 250) {
                dialog->reject(); // answered, or never asked: either way no test hangs
            }
        });
        driver.start(20);
        const QString chosen = FileDialogs::saveFile(nullptr, QStringLiteral("Export to CSV"),
                                                     QStringLiteral("My Domain Library.csv"),
                                                     QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
        driver.stop();
        // The question must name "precious.csv", which shows the suffix was added before the
        // chooser checked whether the name was taken.
        QVERIFY2(question.contains(QStringLiteral("precious.csv")), qPrintable(question));
        // No keeps the chooser open, the driver then rejects it, so nothing is chosen.
        QCOMPARE(chosen, QString());
        QFile kept(m_home->filePath(QStringLiteral("precious.csv")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The existing file's content is unchanged.
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }

    void testChoosersKeepTheirHistoryPrivate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("open a file") << "open" << "list.csv" << "list.csv";
        QTest::newRow("save a file") << "save" << "report.txt" << "report.txt";
        // Typed "out" with the csv default suffix becomes out.csv.
        QTest::newRow("save, the suffix added") << "save csv" << "out" << "out.csv";
        QTest::newRow("choose a folder") << "folder" << "Backups" << "Backups";
        QTest::newRow("choose a folder, with a prompt") << "folder prompt" << "Backups" << "Backups";
    }

    void testChoosersKeepTheirHistoryPrivate()
    {
        // Qt's choosers write their recent folders when they go; ours keep them in our own folder,
        // owner-only, never in the QtProject.conf that every Qt program shares.
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        // With a permissive umask, the 0600 and 0700 modes checked at the end must be set by the
        // code, not left over from a strict umask on the machine; the guard restores the old mask.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        m_home->writeFile(QStringLiteral("list.csv"), "DomainName\n");
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Backups")));
        UserMessages::setTestMode(false);

        int ticks = 0;
        bool accepted = false;
        QTimer driver;
        // Types the row's name once and accepts; if the name field never appears or the chooser
        // stays open, it is rejected after 250 ticks.
        driveChoosers(driver, [&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!accepted && name) {
                name->setText(typed);
                accepted = true;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (++ticks > 250) {
                dialog->reject(); // never hang the test
            }
        });
        QString path;
        if (kind == QLatin1String("open"))
            path =
                FileDialogs::openFile(nullptr, QStringLiteral("Import from CSV"), QStringLiteral("CSV files (*.csv)"));
        else if (kind == QLatin1String("save"))
            path = FileDialogs::saveFile(nullptr, QStringLiteral("Export"), QStringLiteral("My Domains.txt"));
        else if (kind == QLatin1String("save csv"))
            path = FileDialogs::saveFile(nullptr,
                                         QStringLiteral("Export to CSV"),
                                         QStringLiteral("x.csv"),
                                         QStringLiteral("CSV files (*.csv)"),
                                         QStringLiteral("csv"));
        else if (kind == QLatin1String("folder"))
            path = FileDialogs::chooseFolder(nullptr, QStringLiteral("Choose"));
        else
            path = FileDialogs::chooseFolder(nullptr,
                                             QStringLiteral("Backup"),
                                             QStringLiteral("Where to?"),
                                             m_home->path(),
                                             QStringLiteral("Select"));
        driver.stop();
        QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(m_home->filePath(chosen)).canonicalFilePath());

        // Qt's shared settings file under XDG_CONFIG_HOME must not have been created by the
        // chooser.
        const QString shared = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("QtProject.conf"));
        QVERIFY2(!QFileInfo::exists(shared), qPrintable(shared));
        const QString ours = QDir(Paths::prefsDir()).filePath(FileDialogs::HistoryFileName);
        QFile history(ours);
        QVERIFY2(history.open(QIODevice::ReadOnly), qPrintable(ours));
        // The lastVisited key shows the chooser's history went into our own file.
        QVERIFY(history.readAll().contains("lastVisited="));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(ours).constData(), &info), 0);
        // Owner read and write only for the history file, and owner-only access to the preferences
        // folder below.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(Paths::prefsDir()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    // The suggested folder does not exist in a fresh home, so the chooser must open in the home
    // folder instead, keep the suggested name and still offer an enabled accept button.
    void testChooserStartsInAFolderThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name"); // the name field as the chooser opens
        // The new version saved into the downloads folder, the backup into the documents folder:
        // a fresh home has neither.
        QTest::newRow("save a file") << "save" << "Quillory.zip";
        QTest::newRow("save, with a suffix") << "save csv" << "Quillory.zip";
        QTest::newRow("choose a folder, with a prompt") << "folder prompt" << "";
    }

    void testChooserStartsInAFolderThere()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const QString missing = m_home->filePath(QStringLiteral("Downloads"));
        QVERIFY(!QFileInfo::exists(missing));
        UserMessages::setTestMode(false);
        QString folder;
        QString field;
        bool accepting = false;
        int ticks = 0;
        QTimer driver;
        driveChoosers(driver, [&](QFileDialog* dialog) {
            const auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            const auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            // Records once, on the first tick where both the name field and the button box exist;
            // accepting is true if any accept-role button is enabled.
            if (folder.isEmpty() && edit && buttons) {
                folder = dialog->directory().absolutePath();
                field = edit->text();
                const QList<QAbstractButton*> all = buttons->buttons();
                accepting = std::any_of(all.begin(), all.end(), [buttons](QAbstractButton* b) {
                    return buttons->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isEnabled();
                });
            }
            // Rejected right after recording, or after 250 ticks if the chooser's parts never
            // appeared.
            if (!folder.isEmpty() || ++ticks > 250)
                dialog->reject(); // never hang the test
        });
        // The suggested file sits in the missing Downloads folder.
        const QString zip = QDir(missing).filePath(QStringLiteral("Quillory.zip"));
        if (kind == QLatin1String("save"))
            FileDialogs::saveFile(nullptr, QStringLiteral("Save the New Version"), zip);
        else if (kind == QLatin1String("save csv"))
            FileDialogs::saveFile(nullptr, QStringLiteral("Save"), zip, QString(), QStringLiteral("zip"));
        else
            FileDialogs::chooseFolder(nullptr,
                                      QStringLiteral("QVRY Data Backup"),
                                      QStringLiteral("Please choose a location."),
                                      m_home->filePath(QStringLiteral("Documents")),
                                      QStringLiteral("Select"));
        driver.stop();
        // Compared as canonical paths, so a home reached through a link still matches.
        QCOMPARE(QDir(folder).canonicalPath(), QDir(m_home->path()).canonicalPath());
        QCOMPARE(field, name);
        QVERIFY(accepting);
    }

    // Each of the two choosers meets each of five history shapes; the link loop expects the
    // system's own error text instead of the not-a-regular-file message.
    void testHistoryThatIsNoFileIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("said");
        // Import from CSV (Ctrl+I) and Back Up (Ctrl+B), each closed with Escape.
        const QString notFile = QStringLiteral("it is not a regular file");
        for (const char* chooser : {"open a file", "choose a folder, with a prompt"}) {
            QTest::addRow("%s: named pipe", chooser) << chooser << "pipe" << notFile;
            QTest::addRow("%s: link to a named pipe", chooser) << chooser << "link to pipe" << notFile;
            QTest::addRow("%s: link to a device", chooser) << chooser << "device" << notFile;
            QTest::addRow("%s: folder", chooser) << chooser << "folder" << notFile;
            QTest::addRow("%s: link loop", chooser) << chooser << "loop" << "Too many levels of symbolic links";
        }
    }

    void testHistoryThatIsNoFileIsLeftAsItIs()
    {
        // Qt's chooser opens its history file and replaces it as it goes: it must never get at
        // one that is no regular file. The chooser works without it, and the log names it.
        QFETCH(QString, chooser);
        QFETCH(QString, shape);
        QFETCH(QString, said);
        QVERIFY(Paths::ensurePrefsDir());
        const QString history = QDir(Paths::prefsDir()).filePath(FileDialogs::HistoryFileName);
        // A chooser that waits on the pipe is let go after a while, so that a fault fails the test.
        std::unique_ptr<NamedPipe> pipe;
        std::unique_ptr<EndlessDevice> device;
        if (shape == "pipe") {
            // The history path itself is made a named pipe.
            pipe = std::make_unique<NamedPipe>(history, 2000);
            QVERIFY(pipe->made());
        } else if (shape == "link to pipe") {
            pipe = std::make_unique<NamedPipe>(m_home->filePath("elsewhere.pipe"), 2000);
            QVERIFY(pipe->made());
            QVERIFY(QFile::link(pipe->path(), history));
        } else if (shape == "device") {
            device = std::make_unique<EndlessDevice>(m_home->filePath("zero"));
            // Skipped where a device node cannot be made for the test.
            if (!device->made())
                QSKIP(qPrintable(device->error()));
            QVERIFY(QFile::link(device->path(), history));
        } else if (shape == "folder") {
            QVERIFY(QDir().mkdir(history));
        } else {
            // A relative target is resolved in the link's own folder, so this link names itself
            // and every lookup through it loops.
            QVERIFY(QFile::link(FileDialogs::HistoryFileName, history));
        }
        // Snapshot of the history's shape, compared after the chooser closes to prove it was left
        // as it was.
        const QString before = describeFile(history);
        UserMessages::setTestMode(false);

        bool shown = false;
        int ticks = 0;
        QTimer driver;
        driveChoosers(driver, [&](QFileDialog* dialog) {
            if (!shown) {
                shown = true;
                // Escape is sent once; later ticks only reject a chooser that did not close.
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (++ticks > 250) {
                dialog->reject(); // never hang the test
            }
        });
        s_log.clear();
        // Warnings are captured only while the chooser is open, and the previous handler is put
        // back right after.
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const QString chosen = chooser == "open a file"
                                   ? FileDialogs::openFile(nullptr, QStringLiteral("Import from CSV"))
                                   : FileDialogs::chooseFolder(nullptr,
                                                               QStringLiteral("QVRY Data Backup"),
                                                               QStringLiteral("Please choose a location."),
                                                               m_home->path(),
                                                               QStringLiteral("Select"));
        qInstallMessageHandler(previous);
        driver.stop();

        // A chooser blocked opening the pipe would have been released by the pipe helper; stuck()
        // reports that it had to.
        if (pipe)
            QVERIFY2(!pipe->stuck(), "the chooser waited for a writer to the named pipe");
        QVERIFY(shown);
        QCOMPARE(chosen, QString());
        QCOMPARE(describeFile(history), before);
        const QString log = s_log.join(u'\n');
        // The warning must name both the history path and the reason it was not used.
        QVERIFY2(log.contains(history) && log.contains(said), qPrintable(log));
        QVERIFY(!QFileInfo::exists(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("QtProject.conf")));
    }

    void testHistoryIsKeptAtTheEndOfALink()
    {
        // A link to a regular file is that file: the history is read from it and written there.
        const QString elsewhere = m_home->writeFile(QStringLiteral("kept/choosers.conf"), "[Earlier]\nmarker=kept\n");
        QVERIFY(Paths::ensurePrefsDir());
        const QString history = QDir(Paths::prefsDir()).filePath(FileDialogs::HistoryFileName);
        QVERIFY(QFile::link(elsewhere, history));
        UserMessages::setTestMode(false);
        QTimer driver;
        // The chooser is rejected on the first tick; opening and closing it is enough to have the
        // history read and written.
        driveChoosers(driver, [](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(FileDialogs::chooseFolder(nullptr, QStringLiteral("Choose")), QString());
        driver.stop();
        // The history path is still a link: writing did not replace it with a regular file.
        QVERIFY(QFileInfo(history).isSymLink());
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        // Both the new lastVisited key and the earlier marker must be in the linked file, so the
        // file was written through the link and its old content kept.
        QVERIFY2(kept.contains("lastVisited=") && kept.contains("marker=kept"), kept.constData());
    }

private:
    // Acts on each chooser on screen, every 20 ms from now on while driver runs.
    void driveChoosers(QTimer& driver, const std::function<void(QFileDialog*)>& act)
    {
        // Unlike the top-level search above, every widget is scanned; act is copied into the
        // lambda so it outlives the caller's argument. Each call adds a connection, so each test
        // uses its driver with one call.
        connect(&driver, &QTimer::timeout, this, [act] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    act(dialog);
        });
        driver.start(20);
    }

    // Created in init and destroyed in cleanup, so it exists only while a test runs.
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(TestFileDialogs)
#include "TestFileDialogs.moc"
