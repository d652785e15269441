#include "app/TrayIcon.h"

#include <QTest>
#include <QWidget>

// The tray icon is the way back to a main window hidden by a close during interval scanning.
class TestTrayIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testShownWhileTheWindowIsHidden()
    {
        QWidget window;
        TrayIcon tray;
        tray.watch(&window);
        QVERIFY(!tray.isShown()); // never shown yet: nothing to come back to

        window.show();
        QVERIFY(!tray.isShown());
        window.hide();
        QVERIFY(tray.isShown());
        window.show();
        QVERIFY(!tray.isShown());
    }

    void testMinimisedIsNotHidden()
    {
        QWidget window;
        TrayIcon tray;
        tray.watch(&window);
        window.show();
        window.showMinimized();
        QVERIFY(!tray.isShown());
    }
};

QTEST_MAIN(TestTrayIcon)
#include "TestTrayIcon.moc"
