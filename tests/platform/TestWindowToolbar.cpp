/*
 * Checks `WindowToolbar` inside a `QMainWindow`. Items are added in order as buttons, flexible
 * spaces and hosted controls with a least and greatest size, then `attachTo` puts the toolbar on
 * the window. The tests read back identifiers and labels, click buttons through the `itemClicked`
 * signal, resize the window around hosted controls, and attach a second toolbar to see that it
 * replaces the first.
 */
#include "platform/WindowToolbar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestWindowToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testItemsInOrderWithLabels()
    {
        QMainWindow window;
        auto* bar = new WindowToolbar(QStringLiteral("test.toolbar"), &window);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("fldFind"));
        bar->addButtonItem(QStringLiteral("One"), QStringLiteral("First"), QIcon());
        bar->addFlexibleSpace();
        // A hosted control is identified by its object name, `fldFind`, and may be from 100 to 300
        // wide but exactly 30 high.
        bar->addCustomItem(field, QStringLiteral("Find"), QSize(100, 30), QSize(300, 30));
        bar->addButtonItem(QStringLiteral("Two"), QStringLiteral("Second"), QIcon());
        bar->attachTo(&window);

        QCOMPARE(bar->identifier(), QStringLiteral("test.toolbar"));
        // Flexible spaces appear among the identifiers under one shared constant, in the order
        // they were added.
        QCOMPARE(bar->itemIdentifiers(),
                 QStringList({"One", WindowToolbar::FlexibleSpaceIdentifier, "fldFind", "Two"}));
        QCOMPARE(bar->itemLabel(QStringLiteral("fldFind")), QStringLiteral("Find"));
        QCOMPARE(bar->buttonItem(QStringLiteral("Two"))->text(), QStringLiteral("Second"));
        // `buttonItem` gives null for a hosted control, so it only finds items added as buttons.
        QVERIFY(!bar->buttonItem(QStringLiteral("fldFind")));
        // The label sits under the hosted control.
        auto* label = bar->findChild<QLabel*>(QStringLiteral("fldFindLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Find"));
        // Fixed in place: no moving, no menu to hide it.
        QVERIFY(!bar->isMovable());
        QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);
        QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
    }

    void testButtonClickReportsItsIdentifier()
    {
        QMainWindow window;
        auto* bar = new WindowToolbar(QStringLiteral("t"), &window);
        QAction* one = bar->addButtonItem(QStringLiteral("One"), QStringLiteral("First"), QIcon());
        QAction* two = bar->addButtonItem(QStringLiteral("Two"), QStringLiteral("Second"), QIcon());
        bar->attachTo(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(bar, &WindowToolbar::itemClicked);

        // `widgetForAction` gives the button `QToolBar` made for the action, so the click goes
        // through real mouse handling.
        QTest::mouseClick(bar->widgetForAction(two), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The signal's first argument carries the clicked item's identifier.
        QCOMPARE(clicked.first().first().toString(), QStringLiteral("Two"));

        // A dimmed item reports nothing.
        one->setEnabled(false);
        QTest::mouseClick(bar->widgetForAction(one), Qt::LeftButton);
        // The count is still 1 after the disabled button is clicked.
        QCOMPARE(clicked.count(), 1);
    }

    void testHostedControlStaysWithinItsSizes()
    {
        QMainWindow window;
        auto* bar = new WindowToolbar(QStringLiteral("t"), &window);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("fldFind"));
        auto* fixed = new QWidget;
        fixed->setObjectName(QStringLiteral("fixed"));
        bar->addButtonItem(QStringLiteral("One"), QStringLiteral("First"), QIcon());
        // Equal least and greatest sizes make this control fixed; its empty label is still
        // accepted.
        bar->addCustomItem(fixed, QString(), QSize(95, 22), QSize(95, 22));
        bar->addFlexibleSpace();
        bar->addCustomItem(field, QStringLiteral("Find"), QSize(100, 30), QSize(300, 30));
        bar->addFlexibleSpace();
        bar->attachTo(&window);
        window.setCentralWidget(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int width : {500, 900, 1600}) {
            window.resize(width, 400);
            // `QTRY_` waits until the resize has been processed before the sizes are checked.
            QTRY_COMPARE(window.width(), width);
            QTRY_VERIFY(field->width() >= 100 && field->width() <= 300);
            QCOMPARE(field->height(), 30);
            QCOMPARE(fixed->size(), QSize(95, 22));
        }
        // With room to spare the field takes its widest size.
        window.resize(1600, 400);
        // At 1600 wide the field reaches its 300 limit and the two flexible spaces share the
        // remaining room.
        QTRY_COMPARE(field->width(), 300);
    }

    void testAttachReplacesTheOldToolbar()
    {
        QMainWindow window;
        auto* first = new WindowToolbar(QStringLiteral("t"), &window);
        first->attachTo(&window);
        auto* second = new WindowToolbar(QStringLiteral("t"), &window);
        second->attachTo(&window);
        // Deferred deletions are flushed here so that a toolbar removed with `deleteLater` is gone
        // before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto bars = window.findChildren<WindowToolbar*>();
        // Only one toolbar remains among the window's children, and it is the second one.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first(), second);
    }
};

QTEST_MAIN(TestWindowToolbar)
#include "TestWindowToolbar.moc"
