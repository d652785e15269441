#include "app/AppRunFixture.h"

#include "mainwindow/DetailPane.h"
#include "platform/SearchField.h"
#include "store/Globals.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <optional>

// Text dragged with the mouse between the fields of the real window, through a real X server:
// once dropped, the window takes the next click and the next keys as if no drag had been.
class TestwinMainDragText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testTheWindowTakesClicksAndKeysAfterADropFromNotes_data();
    void testTheWindowTakesClicksAndKeysAfterADropFromNotes();

private:
    // The row of the domain list that shows name, or -1.
    int rowOf(const QString& name) const;

    std::optional<RealXFixture> m_x;
    QPointer<winMain> m_window;
};

namespace {

// The small window under the pointer that a drag of Qt's own carries along, while one runs.
bool aDragRuns()
{
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->isVisible() && window->inherits("QShapedPixmapWindow"))
            return true;
    return false;
}

} // namespace

void TestwinMainDragText::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_x.emplace();
}

void TestwinMainDragText::cleanup()
{
    AppRun::end(m_window);
    m_x.reset();
}

int TestwinMainDragText::rowOf(const QString& name) const
{
    const ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        for (int column = 0; column < 3; ++column)
            if (list->Cell(row, column) == name)
                return row;
    return -1;
}

void TestwinMainDragText::testTheWindowTakesClicksAndKeysAfterADropFromNotes_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<QString>("target");  // the field the word is dropped into
    QTest::newRow("Registrar") << QString() << "Registrar";
    QTest::newRow("Registrar, icewm") << "icewm" << "Registrar";
    QTest::newRow("Registrar, openbox") << "openbox" << "Registrar";
    QTest::newRow("FTP Server") << QString() << "Server";
    QTest::newRow("the search field, openbox") << "openbox" << "search";
}

void TestwinMainDragText::testTheWindowTakesClicksAndKeysAfterADropFromNotes()
{
    // A word of the first line of alpha's Notes, chosen with a double click, dragged up out of
    // Notes at once and dropped into another field; then a click on beta's row and a click into
    // its Login, and a word typed.
    QFETCH(QString, manager);
    QFETCH(QString, target);
    if (!m_x->startWindowManager(manager))
        QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
    m_window = AppRun::start();
    winMain* w = m_window;
    QVERIFY(XKeys::activate(w));
    addDomain(w, QStringLiteral("alpha.example"), QStringLiteral("Reg"), QStringLiteral("1/1/2030"));
    w->library().myDomains.last().notes = QStringLiteral("hello world foo");
    // beta's notes hold the word too: the search for it keeps beta's row.
    addDomain(w, QStringLiteral("beta.example"), QStringLiteral("Reg"), QStringLiteral("1/1/2030"));
    w->library().myDomains.last().notes = QStringLiteral("world tour");
    w->domainList()->refilter();
    QTRY_VERIFY(rowOf(QStringLiteral("alpha.example")) >= 0);
    w->boxDomains()->setListIndex(rowOf(QStringLiteral("alpha.example")));
    QTextEdit* notes = w->fldNotes();
    QTRY_COMPARE(notes->toPlainText(), QStringLiteral("hello world foo"));
    QLineEdit* field = target == QLatin1String("Registrar") ? static_cast<QLineEdit*>(w->fldRegistrar())
                       : target == QLatin1String("Server")  ? static_cast<QLineEdit*>(w->fldServer())
                                                            : w->fldSearch();

    // A drag that stays after the drop holds the mouse and the keys; a release over Notes ends it.
    // Looked for from the start, in every event loop, so that no step waits on it for ever.
    int dragsStayed = 0;
    int seenAfterTheDrop = 0;
    bool dropped = false; // the drag sent, and the program through with it
    QTimer probe;
    connect(&probe, &QTimer::timeout, notes, [&] {
        seenAfterTheDrop = dropped && aDragRuns() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)
                               ? seenAfterTheDrop + 1
                               : 0;
        if (seenAfterTheDrop < 2 || dragsStayed >= 20)
            return;
        ++dragsStayed;
        seenAfterTheDrop = 0;
        XKeys::typeAhead([notes] { XKeys::click(notes->viewport(), notes->viewport()->rect().center()); });
    });
    probe.start(100);

    QTextCursor inWord(notes->document());
    inWord.setPosition(8); // wo|rld
    const QPoint word = notes->cursorRect(inWord).center();
    XKeys::click(notes->viewport(), word, Qt::LeftButton, 2);
    QTRY_COMPARE(notes->textCursor().selectedText(), QStringLiteral("world"));
    const QPoint drop = notes->viewport()->mapFromGlobal(field->mapToGlobal(field->rect().center()));
    XKeys::drag(notes->viewport(), word, drop);
    dropped = true;
    QTRY_VERIFY2(field->text().contains(QLatin1String("world")), qPrintable(field->text()));
    QTRY_COMPARE(notes->toPlainText(), QStringLiteral("hello  foo"));

    ListBox* list = w->boxDomains();
    QTRY_VERIFY(rowOf(QStringLiteral("beta.example")) >= 0);
    if (target == QLatin1String("search")) // the search applied: alpha's row goes
        QTRY_COMPARE(rowOf(QStringLiteral("alpha.example")), -1);
    const int beta = rowOf(QStringLiteral("beta.example"));
    XKeys::click(list->viewport(), list->visualRect(list->model()->index(beta, 0)).center());
    QTRY_VERIFY(w->detailPane()->record() && w->detailPane()->record()->name == QLatin1String("beta.example"));
    XKeys::click(w->fldUsername(), w->fldUsername()->rect().center());
    QTRY_VERIFY(w->fldUsername()->hasFocus());
    XKeys::type(QStringLiteral("kept"));
    QTRY_COMPARE(w->fldUsername()->text(), QStringLiteral("kept"));
    QCOMPARE(w->detailPane()->record()->ftpLogin, QStringLiteral("kept"));
    QVERIFY2(dragsStayed == 0, "a drag stayed after the drop, holding the mouse and the keys until a click into Notes");
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainDragText, App>(argc, argv);
}

#include "TestwinMainDragText.moc"
