#include "RealDragFixture.h"

#include "controls/AKCore.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/GroupsSidebarController.h"
#include "platform/SearchField.h"
#include "store/Globals.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <optional>

// Text and domains dragged with the mouse in the real window, through a real X server: once
// dropped, the window takes the next click and the next keys as if no drag had been; a place that
// takes nothing from a drop refuses it, and the source keeps what it carried.
class TestwinMainDragText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testTheWindowTakesClicksAndKeysAfterADropFromNotes_data();
    void testTheWindowTakesClicksAndKeysAfterADropFromNotes();
    void testAWordDroppedWhereNothingTakesItStaysInNotes_data();
    void testAWordDroppedWhereNothingTakesItStaysInNotes();
    void testADomainDroppedOnAFieldChangesNothing_data();
    void testADomainDroppedOnAFieldChangesNothing();

private:
    // The window under manager (empty: none) with two domains, alpha (Notes "hello world foo",
    // shown) and beta (Notes "world tour"), and, when asked, the groups sidebar shown with one
    // group, "Clients". Skips the row when the window manager did not start.
    void openAlphaAndBeta(const QString& manager, bool sidebar);
    // The row of the domain list that shows name, or -1.
    int rowOf(const QString& name) const;
    // "world" of alpha's Notes chosen with a double click; its middle, in Notes' viewport.
    QPoint chooseTheWordWorld();
    // A click on beta's row, and beta shown.
    void clickBetasRow();
    qvryDomain savedRecord(const QString& name) { return RealDrag::savedRecord(m_window, name); }

    std::optional<RealXFixture> m_x;
    QPointer<winMain> m_window;
};

using RealDrag::aDragRuns;
using RealDrag::DragEvents;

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

void TestwinMainDragText::openAlphaAndBeta(const QString& manager, bool sidebar)
{
    if (!m_x->startWindowManager(manager))
        QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
    m_window = AppRun::start();
    winMain* w = m_window;
    QVERIFY(XKeys::activate(w));
    addDomain(w, QStringLiteral("alpha.example"), QStringLiteral("Reg"), QStringLiteral("1/1/2030"));
    w->library().myDomains.last().notes = QStringLiteral("hello world foo");
    w->library().myDomains.last().ftpPass = QStringLiteral("pw");
    // beta's notes hold the word too: a search for it keeps beta's row.
    addDomain(w, QStringLiteral("beta.example"), QStringLiteral("Reg"), QStringLiteral("1/1/2030"));
    w->library().myDomains.last().notes = QStringLiteral("world tour");
    if (sidebar) {
        w->library().appendGroup(QStringLiteral("Clients"), QStringLiteral("20"));
        w->groupsSidebar()->fillFromLibrary();
        w->showGroupSidebar = true;
        w->animateSidebar(0.1, 0);
        QTRY_VERIFY(AKCore::Tasks().isEmpty());
    }
    w->domainList()->refilter();
    QTRY_VERIFY(rowOf(QStringLiteral("alpha.example")) >= 0);
    w->boxDomains()->setListIndex(rowOf(QStringLiteral("alpha.example")));
    QTRY_COMPARE(w->fldNotes()->toPlainText(), QStringLiteral("hello world foo"));
}

QPoint TestwinMainDragText::chooseTheWordWorld()
{
    QTextEdit* notes = m_window->fldNotes();
    QTextCursor inWord(notes->document());
    inWord.setPosition(8); // wo|rld
    const QPoint word = notes->cursorRect(inWord).center();
    XKeys::click(notes->viewport(), word, Qt::LeftButton, 2);
    static_cast<void>(QTest::qWaitFor([notes] { return notes->textCursor().selectedText() == QLatin1String("world"); }));
    return word;
}

void TestwinMainDragText::clickBetasRow()
{
    ListBox* list = m_window->boxDomains();
    const int beta = rowOf(QStringLiteral("beta.example"));
    XKeys::click(list->viewport(), list->visualRect(list->model()->index(beta, 0)).center());
    QTRY_VERIFY(m_window->detailPane()->record()
                && m_window->detailPane()->record()->name == QLatin1String("beta.example"));
}

int TestwinMainDragText::rowOf(const QString& name) const
{
    return RealDrag::rowOf(m_window, name);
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
    openAlphaAndBeta(manager, false);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    QTextEdit* notes = w->fldNotes();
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

    const QPoint word = chooseTheWordWorld();
    QCOMPARE(notes->textCursor().selectedText(), QStringLiteral("world"));
    const QPoint drop = notes->viewport()->mapFromGlobal(field->mapToGlobal(field->rect().center()));
    // Step by step, as a hand moves: sent in one burst, the release may come before the drag runs.
    XKeys::drag(notes->viewport(), word, drop, true);
    dropped = true;
    QTRY_VERIFY2(field->text().contains(QLatin1String("world")), qPrintable(field->text()));
    QTRY_COMPARE(notes->toPlainText(), QStringLiteral("hello  foo"));

    QTRY_VERIFY(rowOf(QStringLiteral("beta.example")) >= 0);
    if (target == QLatin1String("search")) // the search applied: alpha's row goes
        QTRY_COMPARE(rowOf(QStringLiteral("alpha.example")), -1);
    clickBetasRow();
    XKeys::click(w->fldUsername(), w->fldUsername()->rect().center());
    QTRY_VERIFY(w->fldUsername()->hasFocus());
    XKeys::type(QStringLiteral("kept"));
    QTRY_COMPARE(w->fldUsername()->text(), QStringLiteral("kept"));
    QCOMPARE(w->detailPane()->record()->ftpLogin, QStringLiteral("kept"));
    QVERIFY2(dragsStayed == 0, "a drag stayed after the drop, holding the mouse and the keys until a click into Notes");
}

void TestwinMainDragText::testAWordDroppedWhereNothingTakesItStaysInNotes_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<int>("row");         // the sidebar's row it is dropped on; -1: the empty area below
    QTest::newRow("Domain Library row") << QString() << 0;
    QTest::newRow("a group's row, icewm") << "icewm" << 1;
    QTest::newRow("a group's row, openbox") << "openbox" << 1;
    QTest::newRow("the sidebar's empty area") << QString() << -1;
    QTest::newRow("the sidebar's empty area, openbox") << "openbox" << -1;
}

void TestwinMainDragText::testAWordDroppedWhereNothingTakesItStaysInNotes()
{
    // A word of alpha's Notes, chosen with a double click and dragged onto the groups sidebar,
    // which takes only domains: the drop is refused and the word stays where it was, shown,
    // in the record and in the file saved after a click on another row.
    QFETCH(QString, manager);
    QFETCH(int, row);
    openAlphaAndBeta(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    QTextEdit* notes = w->fldNotes();
    ListBox* sidebar = w->boxGroups();
    const QRect shown = sidebar->visualRect(sidebar->listModel()->index(std::max(row, 0), 0));
    const QPoint onSidebar = row >= 0 ? shown.center()
                                      : QPoint(sidebar->viewport()->width() / 2, sidebar->viewport()->height() - 10);
    QVERIFY2(row >= 0 || sidebar->rowAtViewportY(onSidebar.y()) < 0, "no empty area under the rows");

    DragEvents drags;
    const QPoint word = chooseTheWordWorld();
    QCOMPARE(notes->textCursor().selectedText(), QStringLiteral("world"));
    XKeys::drag(notes->viewport(), word, notes->viewport()->mapFromGlobal(sidebar->viewport()->mapToGlobal(onSidebar)), true);
    QTRY_VERIFY(!aDragRuns());
    QVERIFY2(!drags.entered.isEmpty(), "no drag started");
    QVERIFY2(drags.dropped.isEmpty(), qPrintable(QStringLiteral("dropped on ") + drags.dropped.join(QLatin1String(", "))));
    QCOMPARE(notes->toPlainText(), QStringLiteral("hello world foo"));
    QCOMPARE(w->groupsSidebar()->countForRow(1), 0);

    clickBetasRow();
    QCOMPARE(w->library().myDomains.at(1).notes, QStringLiteral("hello world foo"));
    QCOMPARE(savedRecord(QStringLiteral("alpha.example")).notes, QStringLiteral("hello world foo"));
}

void TestwinMainDragText::testADomainDroppedOnAFieldChangesNothing_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<QString>("target");  // the field alpha's row is dropped on
    QTest::newRow("FTP Password") << QString() << "Password";
    QTest::newRow("Registrar, icewm") << "icewm" << "Registrar";
    QTest::newRow("Notes, openbox") << "openbox" << "Notes";
    QTest::newRow("the search field, openbox") << "openbox" << "search";
}

void TestwinMainDragText::testADomainDroppedOnAFieldChangesNothing()
{
    // alpha's row, dragged out of the list (the sidebar is shown, so the drag carries the domain)
    // and dropped on one of alpha's own fields: a domain can go only to the list or a group, so
    // the field refuses it, and neither it, the record nor the saved file changes.
    QFETCH(QString, manager);
    QFETCH(QString, target);
    openAlphaAndBeta(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    QWidget* field = target == QLatin1String("Password")    ? static_cast<QWidget*>(w->fldPassword())
                     : target == QLatin1String("Registrar") ? static_cast<QWidget*>(w->fldRegistrar())
                     : target == QLatin1String("search")    ? static_cast<QWidget*>(w->fldSearch())
                                                            : w->fldNotes()->viewport();
    const auto shown = [w] {
        return QStringList{w->fldPassword()->text(), w->fldRegistrar()->text(), w->fldNotes()->toPlainText(),
                           w->fldSearch()->text()};
    };
    const QStringList before = shown();
    QCOMPARE(before, (QStringList{"pw", "Reg", "hello world foo", ""}));
    // What a drop could write into: the texts of the record.
    const auto texts = [](const qvryDomain& d) {
        return QStringList{d.name, d.ftpServer, d.ftpLogin, d.ftpPass, d.registrar, d.expiration, d.notes, d.group};
    };
    const QStringList record = texts(w->library().myDomains.at(1));

    DragEvents drags;
    ListBox* list = w->boxDomains();
    const QPoint row = list->visualRect(list->model()->index(rowOf(QStringLiteral("alpha.example")), 0)).center();
    // Step by step: a list starts its drag at its second move.
    XKeys::drag(list->viewport(), row, list->viewport()->mapFromGlobal(field->mapToGlobal(field->rect().center())), true);
    QTRY_VERIFY(!aDragRuns());
    QVERIFY2(!drags.entered.isEmpty(), "no drag started");
    QVERIFY2(drags.dropped.isEmpty(), qPrintable(QStringLiteral("dropped on ") + drags.dropped.join(QLatin1String(", "))));
    QCOMPARE(shown(), before);
    QCOMPARE(texts(w->library().myDomains.at(1)), record);
    QCOMPARE(texts(savedRecord(QStringLiteral("alpha.example"))), record);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainDragText, App>(argc, argv);
}

#include "TestwinMainDragText.moc"
