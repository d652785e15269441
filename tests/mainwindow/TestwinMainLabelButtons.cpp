#include "TestGridFixture.h"
#include "platform/ClickLabel.h"

#include <QTest>

using Grid = DetailGrids::Grid;

namespace {
const QColor Pressed(0x28, 0xAC, 0xE2);
const QColor AtRest(0xFF, 0xFF, 0xFF);

QColor textColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}
} // namespace

// The "+" and "-" labels of the real main window (under the five grids, the domain list and the
// groups sidebar), driven through the window as the mouse drives them: a press makes the window
// system hold the mouse for the label, and while it does no leave or enter reaches the label.
class TestwinMainLabelButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testPressEndsWhenThePointerLeaves_data();
    void testPressEndsWhenThePointerLeaves();

private:
    // What a label's command would change: the domains, the groups, every grid's rows and the
    // questions asked.
    QList<qsizetype> effects() const;
    // A mouse event on the main window at the given point of the label.
    void mouse(QTest::MouseAction action, const QWidget* label, QPoint at);

    GridFixture* f = nullptr;
};

void TestwinMainLabelButtons::init()
{
    f = new GridFixture;
    if (!f->window->showGroupSidebar)
        f->window->_ViewShowGroupsSidebar_Action();
    f->window->resize(1000, 700);
    f->show(1); // alpha.com, with rows in every grid
}

void TestwinMainLabelButtons::cleanup()
{
    // A case that failed mid-press leaves no button down for the next one.
    if (QTest::currentTestFailed())
        QTest::mouseRelease(f->window->windowHandle(), Qt::LeftButton);
    delete f;
    f = nullptr;
}

QList<qsizetype> TestwinMainLabelButtons::effects() const
{
    QList<qsizetype> out{
        f->window->library().count(), f->window->library().domainGroups.size(), UserMessages::shown().size()};
    for (Grid g :
         {DetailGrids::Emails, DetailGrids::Logins, DetailGrids::Databases, DetailGrids::Subdomains, DetailGrids::Dns})
        out << f->box(g)->ListCount();
    return out;
}

void TestwinMainLabelButtons::mouse(QTest::MouseAction action, const QWidget* label, QPoint at)
{
    QWindow* window = f->window->windowHandle();
    const QPoint inWindow = label->mapTo(f->window, at);
    QTest::mouseEvent(action, window, Qt::LeftButton, Qt::NoModifier, inWindow);
}

void TestwinMainLabelButtons::testPressEndsWhenThePointerLeaves_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("grid"); // the grid page to bring forward, -1 for none
    QTest::addColumn<bool>("releaseOnLabel");
    QTest::addColumn<bool>("acts");

    struct Label
    {
        const char* name;
        int grid;
        bool plus;
    };
    const Label labels[] = {
        {"btnAddGroup", DetailGrids::Emails, true},
        {"btnDeleteGroup", DetailGrids::Emails, false},
        {"btnAddLogin", DetailGrids::Logins, true},
        {"btnDeleteLogin", DetailGrids::Logins, false},
        {"btnAddDB", DetailGrids::Databases, true},
        {"btnDeleteDB", DetailGrids::Databases, false},
        {"btnAddGroup11", DetailGrids::Subdomains, true},
        {"btnDeleteGroup11", DetailGrids::Subdomains, false},
        {"btnAddDNS", DetailGrids::Dns, true},
        {"btnDeleteDNS", DetailGrids::Dns, false},
        {"btnAddDomain", -1, true},
        {"btnDeleteDomain", -1, false},
        {"btnAddGroup13", -1, true},
        {"btnDeleteGroup13", -1, false},
    };
    for (const Label& l : labels) {
        QTest::addRow("%s released off it", l.name) << l.name << l.grid << false << false;
        // A release back on the label is still a click, though the label no longer looks pressed.
        if (l.plus)
            QTest::addRow("%s released back on it", l.name) << l.name << l.grid << true << true;
    }
}

void TestwinMainLabelButtons::testPressEndsWhenThePointerLeaves()
{
    QFETCH(QString, label);
    QFETCH(int, grid);
    QFETCH(bool, releaseOnLabel);
    QFETCH(bool, acts);

    if (grid >= 0)
        f->bringForward(Grid(grid));
    auto* button = f->window->findChild<ClickLabel*>(label);
    QVERIFY(button);
    QVERIFY2(button->isVisible(), "the label must be on screen to be pressed");
    const QPoint centre = button->rect().center();
    const QPoint off(centre.x(), -button->height()); // over whatever lies above the label
    const QList<qsizetype> before = effects();

    mouse(QTest::MouseMove, button, centre);
    mouse(QTest::MousePress, button, centre);
    QCOMPARE(textColour(button), Pressed);
    // Moving about on the label, its edges included, keeps the pressed look.
    mouse(QTest::MouseMove, button, QPoint(button->width(), button->height()));
    QCOMPARE(textColour(button), Pressed);

    mouse(QTest::MouseMove, button, off);
    QCOMPARE(textColour(button), AtRest);
    mouse(QTest::MouseMove, button, centre);
    QCOMPARE(textColour(button), AtRest);

    mouse(QTest::MouseRelease, button, releaseOnLabel ? centre : off);
    QCOMPARE(textColour(button), AtRest);
    if (acts)
        QVERIFY(effects() != before);
    else
        QCOMPARE(effects(), before);
}

QTEST_MAIN(TestwinMainLabelButtons)
#include "TestwinMainLabelButtons.moc"
