#include "platform/FileDialogs.h"
#include "platform/UserMessages.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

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

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(TestFileDialogs)
#include "TestFileDialogs.moc"
