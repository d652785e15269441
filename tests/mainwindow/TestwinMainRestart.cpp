#include "TestwinMainRunFixture.h"

#include "controls/AKCore.h"
#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "store/Globals.h"
#include "store/WindowFile.h"
#include "support/OffscreenScreen.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

// The window's placement across a restart: what the user left is what the next start shows,
// and the detail pane stays whole on the way.
class TestwinMainRestart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testFrameAndSplittersComeBack_data();
    void testFrameAndSplittersComeBack();
    void testResetWindowPlacementIsUsable();
    void testOutsideResizeComesBackEachTime();
    void testNotesHeightComesBack_data();
    void testNotesHeightComesBack();

private:
    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        settle();
        return w;
    }
    // Closes as a window manager's close box does, then the window is gone as at process end.
    void close(winMain* w)
    {
        QVERIFY(w->close() || !w->isVisible());
        delete w;
    }
    static void verifyPaneWhole(winMain* w);
    // Lets queued moves and resizes land, as the event loop does right after a start.
    static void settle()
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY(AKCore::Tasks().isEmpty());
    }
    // Moves the splitter under the e-mail group as a drag does, within its limits.
    static void dragEmailSplitter(winMain* w, int dy)
    {
        Splitter* s = w->Splitter2();
        s->HorizontalSplit(Splitter::clampHorizontal(dy, s->y(), s->height(), s->Minimum, s->Maximum,
                                                     w->contentArea()->height()));
    }

    // Drags the splitter under the e-mail group with the mouse: press, move, release.
    static void mouseDragEmailSplitter(winMain* w, int dy)
    {
        Splitter* s = w->Splitter2();
        const QPoint grip(s->width() / 2, s->height() / 2);
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(s, grip + QPoint(0, dy));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, dy));
    }
    static void selectDomain(winMain* w, const QString& name)
    {
        ListBox* list = w->boxDomains();
        for (int row = 0; row < list->ListCount(); ++row)
            if (list->Cell(row, 0) == name)
                list->setListIndex(row);
        QCOMPARE(list->Cell(list->ListIndex(), 0), name);
    }
    static qvryDomain& record(winMain* w, const QString& name)
    {
        for (qvryDomain& r : w->library().myDomains)
            if (r.name == name)
                return r;
        qFatal("no such record");
    }

    std::unique_ptr<TempHome> m_home;
    QList<QPointer<winMain>> m_windows;
    RunStart m_start;
};

void TestwinMainRestart::init()
{
    m_home = std::make_unique<TempHome>();
    m_start = RunStart{};
}

void TestwinMainRestart::cleanup()
{
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_home.reset();
}

// The tab panel shows below the e-mail group with at least its smallest height, inside the
// window, and the e-mail grid keeps its room.
void TestwinMainRestart::verifyPaneWhole(winMain* w)
{
    const QWidget* content = w->contentArea();
    const QRect tabs = w->tabPanel1()->geometry();
    const QRect email = w->groupEmail()->geometry();
    QVERIFY2(tabs.height() >= w->tabPanel1()->minimumSizeHint().height(),
             qPrintable(QStringLiteral("tab panel %1 px high").arg(tabs.height())));
    QVERIFY2(tabs.bottom() < content->height(),
             qPrintable(QStringLiteral("tab panel ends at %1 of %2").arg(tabs.bottom()).arg(content->height())));
    QVERIFY(email.bottom() < tabs.top());
    // The detail pane ends 11 pixels short of the window's right edge.
    QCOMPARE(email.right() + 1, content->width() - 11);
    QCOMPARE(tabs.right() + 1, content->width() - 11);
    QVERIFY(w->boxEmails()->height() >= 40);
    QVERIFY(w->tabPanel1()->isVisible());
}

void TestwinMainRestart::testFrameAndSplittersComeBack_data()
{
    // The window's menu bar and toolbar take 84 pixels above the frame: tops leave room for them.
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected"); // what the next start shows
    QTest::addColumn<int>("listMove");    // Splitter1 dragged by this many pixels
    QTest::addColumn<int>("sidebarMove"); // mySplitter dragged by this many pixels
    QTest::addColumn<int>("emailMove");   // Splitter2 dragged by this many pixels
    QTest::newRow("design size") << QRect(60, 120, 825, 536) << QRect(60, 120, 825, 536) << 0 << 0 << 0;
    QTest::newRow("taller and wider") << QRect(100, 90, 1000, 776) << QRect(100, 90, 1000, 776) << 0 << 0 << 0;
    QTest::newRow("tall, list and sidebar dragged") << QRect(40, 120, 1100, 800) << QRect(40, 120, 1100, 800) << 60 << -30 << 0;
    QTest::newRow("tall, e-mail group at its limit") << QRect(40, 120, 1000, 800) << QRect(40, 120, 1000, 800) << 0 << 0 << 400;
    QTest::newRow("lowest") << QRect(50, 120, 825, winMain::MinimumHeight) << QRect(50, 120, 825, winMain::MinimumHeight) << 0 << 0 << 0;
    QTest::newRow("lowest, e-mail group at its limit") << QRect(50, 120, 900, winMain::MinimumHeight) << QRect(50, 120, 900, winMain::MinimumHeight) << 0 << 0 << 400;
    QTest::newRow("past the screen's right edge: the fallback width")
        << QRect(700, 120, 1000, 700) << QRect(200, 120, 900, 700) << 0 << 0 << 0;
    QTest::newRow("reaching the screen's bottom: the fallback height")
        << QRect(387, 232, 1000, 776) << QRect(387, 200, 1000, 600) << 0 << 0 << 0;
    QTest::newRow("reaching the screen's bottom, e-mail group at its limit")
        << QRect(387, 232, 1000, 776) << QRect(387, 200, 1000, 600) << 0 << 0 << 400;
}

void TestwinMainRestart::testFrameAndSplittersComeBack()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QFETCH(int, listMove);
    QFETCH(int, sidebarMove);
    QFETCH(int, emailMove);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(screen, QSize(1600, 1000));

    // A first run: the window is resized and the splitters dragged, then closed.
    winMain* first = open();
    first->setContentFrame(frame);
    if (listMove) {
        first->Splitter1()->VerticalSplit(listMove);
        first->Splitter1_MouseUp(0, 0);
    }
    if (sidebarMove) {
        first->mySplitter_MouseEnter();
        first->mySplitter()->VerticalSplit(sidebarMove);
        first->mySplitter_MouseUp(0, 0);
    }
    if (emailMove) {
        dragEmailSplitter(first, emailMove);
        first->Splitter2_MouseUp(0, 0);
    }
    settle();
    QCOMPARE(first->contentFrame(), frame);
    verifyPaneWhole(first);
    const int list = first->boxDomains()->width();
    const int sidebar = first->boxGroups()->width();
    const int tabs = first->tabPanel1()->height();
    close(first);

    winMain* second = open();
    QCOMPARE(second->contentFrame(), expected);
    QCOMPARE(second->boxDomains()->width(), list);
    QCOMPARE(second->boxGroups()->width(), sidebar);
    verifyPaneWhole(second);
    // A dragged e-mail splitter belongs to the shown domain, not to the window.
    if (!emailMove && expected.height() == frame.height())
        QCOMPARE(second->tabPanel1()->height(), tabs);
}

void TestwinMainRestart::testResetWindowPlacementIsUsable()
{
    // A tall window with the e-mail group as low as it goes and a wider sidebar, then reset.
    winMain* w = open();
    w->setContentFrame(QRect(40, 120, 1000, 800));
    dragEmailSplitter(w, 400);
    w->Splitter2_MouseUp(0, 0);
    w->mySplitter_MouseEnter();
    w->mySplitter()->VerticalSplit(40);
    w->mySplitter_MouseUp(0, 0);
    w->_windowReset_Action();
    settle();
    QCOMPARE(w->contentFrame().topLeft(), QPoint(150, 150));
    QCOMPARE(w->contentFrame().height(), 526);
    verifyPaneWhole(w);
    QCOMPARE(w->boxGroups()->width(), 129);
    QCOMPARE(w->boxDomains()->width(), 170);

    // What the reset shows is what the next start shows.
    const QRect frame = w->contentFrame();
    close(w);
    winMain* next = open();
    QCOMPARE(next->contentFrame(), frame);
    QCOMPARE(next->boxGroups()->width(), 129);
    QCOMPARE(next->boxDomains()->width(), 170);
    verifyPaneWhole(next);
}

void TestwinMainRestart::testOutsideResizeComesBackEachTime()
{
    // Resized from outside (the window system's resize of the whole window, as a drag on its
    // edge or xdotool does), closed by the close box, started again: twice in a row.
    QRect expected;
    for (const QSize& size : {QSize(1300, 900), QSize(1000, 700)}) {
        winMain* w = open();
        if (expected.isValid())
            QCOMPARE(w->contentFrame(), expected);
        w->move(40, 40);
        w->resize(size);
        settle();
        expected = w->contentFrame();
        QCOMPARE(w->size(), size);
        QVERIFY(w->changedLocal);
        close(w);
        const auto stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QRect(stored->x, stored->y, stored->width, stored->height), expected);
    }
    winMain* last = open();
    QCOMPARE(last->contentFrame(), expected);
    QCOMPARE(last->size(), QSize(1000, 700));
    // Nothing moved since the start: the close leaves the file as it is.
    QVERIFY(!last->changedLocal);
}

void TestwinMainRestart::testNotesHeightComesBack_data()
{
    QTest::addColumn<int>("page"); // the detail tab shown while the splitter is dragged
    QTest::addColumn<int>("move");

    QTest::newRow("Notes, dragged down") << 0 << 30;
    QTest::newRow("Notes, dragged up") << 0 << -25;
    QTest::newRow("Logins") << 1 << 30;
    QTest::newRow("Subdomains") << 2 << -25;
    QTest::newRow("DNS, dragged down") << 3 << 30;
    QTest::newRow("DNS, dragged up") << 3 << -25;
    QTest::newRow("Owner") << 4 << 30;
    QTest::newRow("DB") << 5 << -25;
}

void TestwinMainRestart::testNotesHeightComesBack()
{
    QFETCH(int, page);
    QFETCH(int, move);
    const QString name = QStringLiteral("notes.example");
    const QString other = QStringLiteral("other.example");

    winMain* first = open();
    first->setContentFrame(QRect(60, 120, 1000, 760));
    addDomain(first, name);
    addDomain(first, other);
    record(first, other).horSliderOffset = QStringLiteral("110");
    WindowSetUp::fillFromLibrary(*first);
    settle();
    // The notes field fills the Notes page: it is the tab panel's height less a fixed margin.
    QCOMPARE(first->tabPanel1()->currentIndex(), 0);
    const int margin = first->tabPanel1()->height() - first->fldNotes()->height();

    selectDomain(first, name);
    first->tabPanel1()->setCurrentIndex(page);
    settle();
    const int tabsBefore = first->tabPanel1()->height();
    mouseDragEmailSplitter(first, move);
    settle();
    QCOMPARE(first->tabPanel1()->height(), tabsBefore - move);
    const int notes = first->tabPanel1()->height() - margin;
    QCOMPARE(record(first, name).horSliderOffset, QString::number(notes));
    QVERIFY(first->changed);
    close(first);

    // The next start reads the height from the library file and gives it back on every page.
    winMain* second = open();
    QCOMPARE(record(second, name).horSliderOffset, QString::number(notes));
    second->tabPanel1()->setCurrentIndex(page);
    selectDomain(second, other);
    QCOMPARE(second->tabPanel1()->height() - margin, 110);
    selectDomain(second, name);
    QCOMPARE(second->tabPanel1()->height() - margin, notes);
    second->tabPanel1()->setCurrentIndex(0);
    settle();
    QCOMPARE(second->fldNotes()->height(), notes);
}

int main(int argc, char** argv)
{
    return runOnOffscreenScreen<TestwinMainRestart>(argc, argv, 1600, 1000);
}

#include "TestwinMainRestart.moc"
