#include "platform/FolderDialog.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

// The folder chooser as the user meets it: the prompt over the folders, the chosen folder out.
class TestFolderDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testPromptShowsAboveTheFolders()
    {
        TempHome home;
        FolderDialog dialog(nullptr, "QVRY Data Backup", "Please choose a location.", home.path(), "Select");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("QVRY Data Backup"));
        QVERIFY(dialog.promptLabel()->isVisible());
        QCOMPARE(dialog.promptLabel()->text(), QStringLiteral("Please choose a location."));
        QVERIFY(dialog.chooser()->isVisible());
        QVERIFY(dialog.promptLabel()->geometry().bottom() < dialog.chooser()->geometry().top());
        QCOMPARE(dialog.chooser()->labelText(QFileDialog::Accept), QStringLiteral("Select"));
        QCOMPARE(QDir(dialog.chooser()->directory()).canonicalPath(), QDir(home.path()).canonicalPath());
    }

    void testStartsWhereItCanSelect_data()
    {
        QTest::addColumn<bool>("documents"); // the home folder has its documents folder
        QTest::newRow("documents folder there") << true;
        QTest::newRow("a fresh home without one") << false;
    }

    void testStartsWhereItCanSelect()
    {
        // The backup's chooser starts in the documents folder; where there is none, in the home
        // folder, its Select button ready for the folder it shows.
        QFETCH(bool, documents);
        TempHome home;
        const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(QFileInfo(start).dir().canonicalPath(), QDir(home.path()).canonicalPath());
        if (documents)
            QVERIFY(QDir().mkpath(start));
        QVERIFY(QFileInfo(start).isDir() == documents);
        FolderDialog dialog(nullptr, "QVRY Data Backup", "Please choose a location.", start, "Select");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString shown = documents ? start : home.path();
        QCOMPARE(QDir(dialog.chooser()->directory()).canonicalPath(), QDir(shown).canonicalPath());
        auto* buttons = dialog.chooser()->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton* select = buttons->button(QDialogButtonBox::Open);
        QVERIFY(select);
        QCOMPARE(select->text(), QStringLiteral("Select"));
        QVERIFY(select->isEnabled());
        QTest::mouseClick(select, Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QDir(dialog.chosenFolder()).canonicalPath(), QDir(shown).canonicalPath());
    }

    void testChosenFolder_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void testChosenFolder()
    {
        QFETCH(bool, accept);
        TempHome home;
        const QString target = QDir(home.path()).filePath(QStringLiteral("Backups"));
        QVERIFY(QDir().mkpath(target));
        FolderDialog dialog(nullptr, "Title", "Prompt", home.path(), "Select");
        QTimer::singleShot(0, &dialog, [&] {
            dialog.chooser()->selectFile(target);
            // What the chooser's own Select and Cancel buttons call.
            QMetaObject::invokeMethod(dialog.chooser(), accept ? "accept" : "reject");
        });
        const int result = dialog.exec();
        QCOMPARE(result, accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (accept)
            QCOMPARE(QDir(dialog.chosenFolder()).canonicalPath(), QDir(target).canonicalPath());
        else
            QCOMPARE(dialog.chosenFolder(), QString());
    }

    void testTypedPathIsTheFolderChosen_data()
    {
        QTest::addColumn<QString>("typed"); // below the temporary HOME
        QTest::addColumn<bool>("absolute");
        QTest::newRow("a folder, whole path") << "Backups" << true;
        QTest::newRow("a folder in a folder, whole path") << "Backups/2026" << true;
        QTest::newRow("a folder in a folder, from the start folder") << "Backups/2026" << false;
    }

    void testTypedPathIsTheFolderChosen()
    {
        // The path typed key by key into the name field while the keyboard focus is not on it (a
        // completer's popup has it, or no window manager gave it): Qt's chooser selects each
        // folder of the path in its list as it goes, "/" first, and keeps them all.
        QFETCH(QString, typed);
        QFETCH(bool, absolute);
        TempHome home;
        const QString target = QDir(home.path()).filePath(typed);
        QVERIFY(QDir().mkpath(target));
        FolderDialog dialog(nullptr, "Title", "Prompt", home.path(), "Select");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* name = dialog.chooser()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClicks(name, absolute ? target : typed);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QDir(dialog.chosenFolder()).canonicalPath(), QDir(target).canonicalPath());
    }
};

QTEST_MAIN(TestFolderDialog)
#include "TestFolderDialog.moc"
