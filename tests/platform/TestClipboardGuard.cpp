/*
 * Checks ClipboardGuard, which puts a password on the clipboard and later puts back what was there
 * before. copySecret saves the clipboard contents and marks the secret with secretHintFormat;
 * restore, the countdown set by setRestoreDelay, or quitting puts the saved contents back and
 * emits restored, but only while the clipboard still holds the marked secret. pending() is true
 * from copySecret until that restore. The tests use the real system clipboard, so init clears it
 * before each one.
 */
#include "platform/ClipboardGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// A copied password leaves the clipboard again: what was there before comes back after the
// countdown or at quit, but never over something the user copied in the meantime.
class TestClipboardGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testRestoresEarlierContents_data();
    void testRestoresEarlierContents();
    void testUserCopyMeanwhileIsKept();
    void testSecondSecretKeepsFirstSavedContents();
    void testSecretIsMarkedForClipboardManagers();
    void testQuitRestores();
};

namespace {

QImage testPicture()
{
    // A small red picture in RGB32; the clipboard's image is converted back to that format before
    // comparing, since it may come back in another.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    return picture;
}

} // namespace

void TestClipboardGuard::init()
{
    // Clears the clipboard so one test's leftovers are not taken for the next test's earlier
    // contents.
    QGuiApplication::clipboard()->clear();
}

void TestClipboardGuard::testRestoresEarlierContents_data()
{
    QTest::addColumn<QString>("earlierText");
    QTest::addColumn<bool>("earlierPicture");
    QTest::newRow("text") << QStringLiteral("the user's text") << false;
    QTest::newRow("picture") << QString() << true;
    QTest::newRow("nothing") << QString() << false;
}

void TestClipboardGuard::testRestoresEarlierContents()
{
    QFETCH(QString, earlierText);
    QFETCH(bool, earlierPicture);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (earlierPicture)
        clipboard->setImage(testPicture());
    else if (!earlierText.isEmpty())
        clipboard->setText(earlierText);

    ClipboardGuard guard;
    // 50 ms instead of the default keeps the wait short; restored.wait allows up to 2 s.
    guard.setRestoreDelay(50);
    QSignalSpy restored(&guard, &ClipboardGuard::restored);
    guard.copySecret(QStringLiteral("pa55word"));
    QCOMPARE(clipboard->text(), QStringLiteral("pa55word"));
    QVERIFY(guard.pending());

    QVERIFY(restored.wait(2000));
    QVERIFY(!guard.pending());
    // For the picture and nothing rows the earlier text is empty, so no text may be left after the
    // restore.
    QCOMPARE(clipboard->text(), earlierText);
    QCOMPARE(clipboard->image().isNull(), !earlierPicture);
    if (earlierPicture)
        QCOMPARE(clipboard->image().convertToFormat(QImage::Format_RGB32), testPicture());
    const QMimeData* now = clipboard->mimeData();
    // The secret mark must be gone whether the clipboard is empty, with null mime data, or holds
    // the restored contents.
    QVERIFY(!now || !now->hasFormat(ClipboardGuard::secretHintFormat()));
}

void TestClipboardGuard::testUserCopyMeanwhileIsKept()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    ClipboardGuard guard;
    guard.setRestoreDelay(50);
    QSignalSpy restored(&guard, &ClipboardGuard::restored);
    guard.copySecret(QStringLiteral("pa55word"));
    // The user's copy replaces the marked secret, so the countdown leaves it alone.
    clipboard->setText(QStringLiteral("copied by the user"));
    QVERIFY(restored.wait(2000));
    QCOMPARE(clipboard->text(), QStringLiteral("copied by the user"));

    // The same text copied by the user (without our mark) is theirs too.
    guard.copySecret(QStringLiteral("pa55word"));
    clipboard->setText(QStringLiteral("pa55word"));
    // Calling restore directly also leaves unmarked contents in place.
    guard.restore();
    QCOMPARE(clipboard->text(), QStringLiteral("pa55word"));
}

void TestClipboardGuard::testSecondSecretKeepsFirstSavedContents()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    ClipboardGuard guard;
    guard.copySecret(QStringLiteral("first"));
    // The second copySecret does not save the first secret as earlier contents; restore brings
    // back what was there before the first.
    guard.copySecret(QStringLiteral("second"));
    QCOMPARE(clipboard->text(), QStringLiteral("second"));
    guard.restore();
    QCOMPARE(clipboard->text(), QStringLiteral("earlier"));
    QVERIFY(!guard.pending());
}

void TestClipboardGuard::testSecretIsMarkedForClipboardManagers()
{
    ClipboardGuard guard;
    guard.copySecret(QStringLiteral("pa55word"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->data(ClipboardGuard::secretHintFormat()), QByteArrayLiteral("secret"));
    // 15000 ms is the countdown when setRestoreDelay is never called.
    QCOMPARE(guard.restoreDelay(), 15000);
    // Restores now so the secret does not stay on the clipboard for later tests.
    guard.restore();
}

void TestClipboardGuard::testQuitRestores()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    ClipboardGuard& guard = ClipboardGuard::instance();
    guard.copySecret(QStringLiteral("pa55word"));
    QVERIFY(guard.pending());
    // Run the application's own loop and quit it, as the program does at the end.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // exec returns once the queued quit runs; by then the shared guard must have put the earlier
    // text back.
    QCoreApplication::exec();
    QVERIFY(!guard.pending());
    QCOMPARE(clipboard->text(), QStringLiteral("earlier"));
}

QTEST_MAIN(TestClipboardGuard)
#include "TestClipboardGuard.moc"
