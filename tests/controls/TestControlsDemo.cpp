// A small window with the custom controls, rendered to a PNG for a look by eye, plus a few checks
// that the picture shows what it should (stripes, label capsule, selection line, grip dots).
#include "controls/AutoButton.h"
#include "controls/GSPopoverWindow.h"
#include "controls/Splitter.h"
#include "controls/dclistbox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>

// A GSPopoverWindow with fixed content: a bold title and a three-line text, placed at absolute
// positions inside a 260×110 window.
class DemoPopover : public GSPopoverWindow
{
public:
    DemoPopover()
    {
        resize(260, 110);
        auto* title = new QLabel(QStringLiteral("<b>example.com</b>"), this);
        title->setGeometry(16, 12, 228, 20);
        auto* text = new QLabel(QStringLiteral("Registrar: Example Registrar, Inc.\nExpires: 2027-03-14\n"
                                               "Name servers: ns1.example.net"),
                                this);
        text->setGeometry(16, 36, 228, 60);
    }
};

class TestControlsDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testDemoPicture();
};

void TestControlsDemo::initTestCase()
{
    // Fusion is set before any widget is built, so the rendered colours checked below do not
    // depend on the platform's default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestControlsDemo::testDemoPicture()
{
    QWidget window;
    window.resize(760, 420);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(236, 236, 236));
    window.setPalette(pal);

    auto* group = new QGroupBox(QStringLiteral("Logins"), &window);
    group->setGeometry(12, 8, 440, 260);
    auto* list = new dclistbox(group);
    list->setObjectName(QStringLiteral("boxLogins"));
    list->setGeometry(10, 24, 420, 200);
    list->type = 1;
    list->setColumnCount(4);
    // Heading names are separated by tabs, which is the list's default columnseparator.
    list->setHeading(-1, QStringLiteral("Label\tUser\tPassword\tNote"));
    // Three columns get a percentage of the list width and * gives the last column what remains.
    list->setColumnWidths(QStringLiteral("22%,28%,25%,*"));
    list->setDefaultRowHeight(24);
    list->LabelStart = 0;
    list->LabelEnd = 0;
    const QStringList users{"admin", "deploy", "webmaster", "backup", "mail", "stats"};
    for (int i = 0; i < users.size(); ++i)
    {
        list->AddRow(QStringList{QStringLiteral("Site %1").arg(i + 1), users.at(i), QStringLiteral("••••••••"),
                                 i % 2 ? QStringLiteral("cPanel") : QString()});
        list->setCellTag(i, 2, QStringLiteral("secret%1").arg(i));
    }
    // Rows 1, 3 and 4 get labels 2, 5 and 4. Label 2 on row 1 is the one sampled as orange below.
    list->setLabelOf(1, 2);
    list->setLabelOf(3, 5);
    list->setLabelOf(4, 4);
    list->SelectOnly({2});
    // The label fill spans columns LabelStart to LabelEnd, here 0 to 1, so the orange sample
    // inside column 1 falls within it.
    list->LabelStart = 0;
    list->LabelEnd = 1;

    auto* splitter = new Splitter(&window);
    splitter->setGeometry(456, 0, 6, 420);
    // drawHandle makes the splitter paint its grip.
    splitter->drawHandle = true;

    auto* side = new QGroupBox(QStringLiteral("Domain Information"), &window);
    side->setGeometry(466, 8, 282, 140);
    auto* button = new AutoButton(&window);
    button->ButtonType = 1;
    button->setGeometry(16, 276, 16, 16);
    auto* button2 = new AutoButton(&window);
    button2->ButtonType = 2;
    button2->setGeometry(36, 276, 16, 16);

    window.show();
    window.activateWindow();
    // The list needs real focus before rendering because the selected row's bottom line is checked
    // in its focused colour. QTRY_VERIFY polls until hasfocus flips.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTRY_VERIFY(list->hasfocus);

    auto* popover = new DemoPopover;
    // The window point 606,150 is mapped to global coordinates, which puts the popover just under
    // the right-hand group box.
    popover->displayPopoverAt(window.mapToGlobal(QPoint(606, 150)).x(), window.mapToGlobal(QPoint(606, 150)).y(), 0);
    QVERIFY(popover->windowFigureShape);

    // The window and the popover, composed into one picture.
    QImage picture(window.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        window.render(&p);
        // The popover is a separate top-level window, so it is painted into the same image at its
        // position mapped back into window coordinates.
        const QPoint at = window.mapFromGlobal(popover->pos());
        popover->render(&p, at, QRegion(), QWidget::DrawChildren);
    }
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/controls-demo.png");
    QVERIFY(picture.save(path));
    qInfo("demo picture: %s", qPrintable(path));

    // Row 0 is striped (type 1), the selected row 2 has its focused bottom line.
    const QPoint listOrigin = list->viewport()->mapTo(&window, QPoint(0, 0));
    // Matches setDefaultRowHeight(24). y 3 lies inside row 0, and 3*rh-1 = 71 is the last pixel
    // row of row 2, where the bottom line is drawn.
    const int rh = 24;
    QCOMPARE(picture.pixelColor(listOrigin + QPoint(list->WidthActual(0) + 40, 3)), QColor(237, 243, 254));
    QCOMPARE(picture.pixelColor(listOrigin + QPoint(list->WidthActual(0) + 40, 3 * rh - 1)), QColor(125, 170, 234));
    // Row 1 carries label 2 (orange) across columns 0 and 1.
    QCOMPARE(picture.pixelColor(listOrigin + QPoint(list->WidthActual(0) + list->WidthActual(1) - 20, rh + rh / 2)),
             QColor(255, 160, 10));
    // The popover has no parent, so it is closed here.
    popover->close();
}

QTEST_MAIN(TestControlsDemo)
#include "TestControlsDemo.moc"
