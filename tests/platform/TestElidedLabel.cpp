/*
 * Places an ElidedLabel 160 pixels wide at x 10 inside a header, with a 16-pixel widget at x 150
 * over its right end. The label is told to keep clear of that widget, so the room for text is 160
 * while the widget is hidden and 150 − 10 = 140 while it shows. Each row checks the room, the
 * shown text and, when the text is cut, that no pixel past the room is drawn.
 */
#include "platform/ElidedLabel.h"

#include <QImage>
#include <QTest>

// A label's text never runs out of its room: cut short, it ends in "…" and keeps its start;
// a visible wheel over its right end takes that part of the room away.
class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void testTextStaysInItsRoom_data();
    void testTextStaysInItsRoom();
};

void TestElidedLabel::testTextStaysInItsRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::addColumn<bool>("wheelShown");
    QTest::addColumn<bool>("cut");

    // The long text already ends in "…", so a cut text must still keep its start and end in
    // exactly one added ellipsis.
    const QString longText = QStringLiteral("Updating a-rather-long-domain-name.example.com") + QChar(0x2026);
    QTest::newRow("short, whole") << "Domain Library" << true << false << false;
    QTest::newRow("short, beside the wheel") << "Domain Library" << true << true << false;
    QTest::newRow("long, cut with an ellipsis") << longText << true << false << true;
    QTest::newRow("long, cut before the wheel") << longText << true << true << true;
    // With eliding off, the shown text is the whole text even though it does not fit.
    QTest::newRow("long, not asked to cut") << longText << false << false << false;
}

void TestElidedLabel::testTextStaysInItsRoom()
{
    QFETCH(QString, text);
    QFETCH(bool, elided);
    QFETCH(bool, wheelShown);
    QFETCH(bool, cut);

    QWidget header;
    header.resize(300, 30);
    auto* label = new ElidedLabel(&header);
    label->setGeometry(10, 5, 160, 20);
    label->setTextFormat(Qt::PlainText);
    auto* wheel = new QWidget(&header);
    wheel->setGeometry(150, 5, 16, 20);
    label->setElided(elided);
    label->keepClearOf(wheel);
    label->setText(text);
    header.show();
    // Visibility is switched after show() so the label has to follow a change of the widget it
    // keeps clear of.
    wheel->setVisible(wheelShown);

    QCOMPARE(label->text(), text); // the whole text stays the label's
    QCOMPARE(label->textRoom(), wheelShown ? 140 : 160);
    const QString shown = label->shownText();
    if (!cut) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.size() > 3);
    // Without its final "…", the shown text must be a prefix of the full text: cutting only
    // removes from the end.
    QVERIFY(text.startsWith(shown.chopped(1)));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->textRoom());

    // Nothing is drawn past the room.
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    label->setAutoFillBackground(true);
    const QImage drawn = label->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    // Logical pixels are scaled by the device pixel ratio to find the first image column past the
    // room; every column from there must still be the white background.
    for (int x = int(label->textRoom() * ratio); x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            QVERIFY2(drawn.pixelColor(x, y) == QColor(Qt::white), qPrintable(QStringLiteral("ink at %1").arg(x)));
}

// Widgets are created and grabbed, so a full application object is required.
QTEST_MAIN(TestElidedLabel)
#include "TestElidedLabel.moc"
