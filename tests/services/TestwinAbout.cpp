/*
 * Tests the about window, which winAbout::instance() hands out as one shared window and
 * winAbout::current() reports while it is open. cleanup closes any open box and waits until
 * current() is null, so each test starts with none. The tests check the fixed size, title and
 * text, and the logo sliding from LogoStartTop to its final place. They also check the key and
 * command that close the box, and the name label acting as a link to the product page.
 */
#include "platform/CommandRouter.h"
#include "platform/AppConfig.h"
#include "platform/Menu.h"
#include "platform/OpenUrl.h"
#include "services/winAbout.h"
#include "support/TempHome.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace {
QColor textColour(QLabel* label)
{
    // The label's text colour as its palette holds it, read to see the hover and press colours.
    return label->palette().color(QPalette::WindowText);
}
} // namespace

// The about box: one at a time, the logo slide, the link and the ways to close it.
class TestwinAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        if (winAbout* about = winAbout::current())
            about->close();
        QTRY_VERIFY(!winAbout::current());
    }

    void testOneAboutBoxAndTheLogoSettles()
    {
        winAbout* about = winAbout::instance();
        about->show();
        // A second instance() call returns the same window rather than a new one.
        QCOMPARE(winAbout::instance(), about);
        QCOMPARE(about->size(), QSize(440, 245));
        QCOMPARE(about->windowTitle(), QStringLiteral("About Quillory"));
        QCOMPARE(about->Label1->text(), QStringLiteral("Quillory 3.0"));
        QCOMPARE(about->cnvLogo->y(), winAbout::LogoStartTop);
        // QTRY retries until the logo's movement has settled on its final geometry.
        QTRY_COMPARE(about->cnvLogo->geometry(), QRect(156, 6, 128, 128));
    }

    void testEscapeClosesOtherKeysDoNot()
    {
        winAbout* about = winAbout::instance();
        about->show();
        // Return leaves the box open; only Escape closes it.
        QTest::keyClick(about, Qt::Key_Return);
        QVERIFY(winAbout::current());
        QTest::keyClick(about, Qt::Key_Escape);
        QTRY_VERIFY(!winAbout::current());
    }

    void testCloseWindowCommand()
    {
        winAbout* about = winAbout::instance();
        about->show();
        about->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(about));
        // Menu state is refreshed by hand, so FileClose reflects the active about box before
        // Ctrl+W is sent.
        CommandRouter::updateMenus();
        QVERIFY(FileClose()->isEnabled());
        QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!winAbout::current());
    }

    void testNameIsALink()
    {
        TempHome home;
        OpenUrl::clearOpened();
        winAbout* about = winAbout::instance();
        about->show();
        QEvent enter(QEvent::Enter);
        // An Enter event sent directly gives the hover colour and the pointing cursor without
        // moving the mouse.
        QCoreApplication::sendEvent(about->Label1, &enter);
        QCOMPARE(textColour(about->Label1), QColor(0x2F, 0xAC, 0xE2));
        QCOMPARE(about->Label1->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(about->Label1, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(textColour(about->Label1), QColor(Qt::white));
        // The press alone, before any release, opens the product page once, as OpenUrl::opened()
        // lists.
        QCOMPARE(OpenUrl::opened(), QList<QUrl>{winAbout::productPage()});
        QCOMPARE(winAbout::productPage(), QUrl(QStringLiteral("https://www.fernwick.com/software/qvry")));
        // productPage() follows the configured server, so changing the server changes the link's
        // target.
        AppConfig::setMakerServer(QUrl(QStringLiteral("https://maker.example")));
        QCOMPARE(winAbout::productPage(), QUrl(QStringLiteral("https://maker.example/software/qvry")));
        QTest::mouseRelease(about->Label1, Qt::LeftButton, {}, QPoint(5, 5));
    }
};

QTEST_MAIN(TestwinAbout)
#include "TestwinAbout.moc"
