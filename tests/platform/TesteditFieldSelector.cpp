#include "platform/editFieldSelector.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Selects a field's whole text as it takes the focus, as the window's got-focus handlers do.
class SelectOnFocus : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            static_cast<QLineEdit*>(watched)->selectAll();
        return false;
    }
};

// A point halfway up the field, in the middle of the stretch where a press puts the cursor at
// the text position.
QPoint pointAt(QLineEdit* field, int position)
{
    const int y = field->height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < field->width(); ++x) {
        if (field->cursorPositionAt(QPoint(x, y)) == position) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return QPoint((first + last) / 2, y);
}

// A window with two fields; the second holds "untitled.com" and the first has the focus.
struct TwoFields
{
    QWidget window;
    editFieldSelector* other = new editFieldSelector;
    editFieldSelector* field = new editFieldSelector;
    SelectOnFocus selector;

    explicit TwoFields(bool selectOnFocus)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        field->setText(QStringLiteral("untitled.com"));
        if (selectOnFocus)
            field->installEventFilter(&selector);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
    }
};

} // namespace

// The focusing click keeps a selection made on focus; every other click and drag is the line
// edit's own.
class TesteditFieldSelector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testFocusingClickKeepsSelection_data()
    {
        QTest::addColumn<bool>("selectOnFocus");
        QTest::addColumn<int>("shake");  // pixels the mouse moves between press and release
        QTest::addColumn<int>("dragTo"); // else the text position the mouse is dragged to
        QTest::addColumn<QString>("selected");

        QTest::newRow("click") << true << 0 << -1 << "untitled.com";
        QTest::newRow("click with a shaky hand") << true << 1 << -1 << "untitled.com";
        QTest::newRow("drag: selects from where it began") << true << 0 << 8 << "titled";
        QTest::newRow("click, nothing selected on focus") << false << 0 << -1 << "";
    }

    void testFocusingClickKeepsSelection()
    {
        QFETCH(bool, selectOnFocus);
        QFETCH(int, shake);
        QFETCH(int, dragTo);
        QFETCH(QString, selected);

        TwoFields f(selectOnFocus);
        editFieldSelector* field = f.field;

        // Pressed between "un" and "titled".
        const QPoint press = pointAt(field, 2);
        const QPoint release = dragTo >= 0 ? pointAt(field, dragTo) : press + QPoint(shake, 0);
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, press);
        QVERIFY(field->hasFocus());
        if (release != press)
            QTest::mouseMove(field, release);
        QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, release);
        QCOMPARE(field->selectedText(), selected);
        const int start = selected.isEmpty() ? field->cursorPosition() : field->selectionStart();
        QCOMPARE(start, selected == QStringLiteral("untitled.com") ? 0 : 2);

        // Typing replaces what is selected, or goes in where the press was.
        QTest::keyClicks(field, QStringLiteral("new"));
        QCOMPARE(field->text(), QStringLiteral("untitled.com").replace(start, selected.size(), QStringLiteral("new")));
    }

    // Only the click that brings the focus keeps the selection: a later click places the cursor.
    void testLaterClickPlacesCursor()
    {
        TwoFields f(true);
        editFieldSelector* field = f.field;

        const QPoint at(6, field->height() / 2);
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(field->selectedText(), QStringLiteral("untitled.com"));
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!field->hasSelectedText());
    }
};

QTEST_MAIN(TesteditFieldSelector)
#include "TesteditFieldSelector.moc"
