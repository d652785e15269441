#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

// The save dialog's default suffix: added by the dialog before it decides whether a name is
// taken, so replacing a file is always asked about; the test seam gives the same names.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        FileDialogs::clearQueue();
    }
    void cleanup()
    {
        UserMessages::setTestMode(true);
        m_home.reset();
    }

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

    void testExistingFolderGetsNoSuffix()
    {
        const QString folder = m_home->filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(FileDialogs::withDefaultSuffix(folder, QStringLiteral("csv")), folder);
    }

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
        QVERIFY2(question.contains(QStringLiteral("precious.csv")), qPrintable(question));
        QCOMPARE(chosen, QString());
        QFile kept(m_home->filePath(QStringLiteral("precious.csv")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }

    void testChoosersKeepTheirHistoryPrivate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("open a file") << "open" << "list.csv" << "list.csv";
        QTest::newRow("save a file") << "save" << "report.txt" << "report.txt";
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
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        m_home->writeFile(QStringLiteral("list.csv"), "DomainName\n");
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Backups")));
        UserMessages::setTestMode(false);

        int ticks = 0;
        bool accepted = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::allWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!accepted && name) {
                    name->setText(typed);
                    accepted = true;
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                } else if (++ticks > 250) {
                    dialog->reject(); // never hang the test
                }
            }
        });
        driver.start(20);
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

        const QString shared = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("QtProject.conf"));
        QVERIFY2(!QFileInfo::exists(shared), qPrintable(shared));
        const QString ours = QDir(Paths::prefsDir()).filePath(FileDialogs::HistoryFileName);
        QFile history(ours);
        QVERIFY2(history.open(QIODevice::ReadOnly), qPrintable(ours));
        QVERIFY(history.readAll().contains("lastVisited="));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(ours).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(Paths::prefsDir()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(TestFileDialogs)
#include "TestFileDialogs.moc"
