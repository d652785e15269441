#include "platform/FolderDialog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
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
};

QTEST_MAIN(TestFolderDialog)
#include "TestFolderDialog.moc"
