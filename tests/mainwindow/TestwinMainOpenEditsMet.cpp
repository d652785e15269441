#include "OpenEditsFixture.h"

// A name, a group name or a grid cell the user has open for typing, met by what comes on its own
// (a lookup's answer that re-sorts the list) and by the keyboard's visit to the notices (F6), with
// keys sent through a real X server into the program's real window, with no window manager and
// under icewm, and with the list sorted by Domain and by Expiration as well as by hand (Custom,
// where nothing re-sorts). The edit stays open through all of it, and every letter typed ends up
// in the name or cell it was typed into.
class TestwinMainOpenEditsMet : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testEditStaysOpenThroughALookupsAnswer_data();
    void testEditStaysOpenThroughALookupsAnswer();
    void testVisitToTheNoticesLeavesTheEditOpen_data();
    void testVisitToTheNoticesLeavesTheEditOpen();
};

void TestwinMainOpenEditsMet::testEditStaysOpenThroughALookupsAnswer_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("edit"); // "rename", "group" (a new group's name), "e-mail" (a grid cell)
    for (const QString& manager : {QString(), QStringLiteral("icewm")})
        for (const QString& order : {QStringLiteral("Domain"), QStringLiteral("Expiration")})
            QTest::addRow("%s, sorted by %s, rename",
                          manager.isEmpty() ? "no window manager" : qPrintable(manager),
                          qPrintable(order))
                << manager << order << "rename";
    QTest::newRow("no window manager, sorted by Expiration, group") << QString() << "Expiration"
                                                                    << "group";
    QTest::newRow("icewm, sorted by Expiration, e-mail") << "icewm"
                                                         << "Expiration"
                                                         << "e-mail";
}

void TestwinMainOpenEditsMet::testEditStaysOpenThroughALookupsAnswer()
{
    // A new domain is named and its lookup runs; meanwhile an existing domain is renamed in place
    // (Return, a new name), a new group is named, or an e-mail address is typed into its cell.
    // The answer comes half way through: the edit stays open, the list waits to be sorted, and the
    // rest of the keys go on into it. Once the edit ends the list is sorted, the selection on the
    // record it was on.
    QFETCH(QString, manager);
    QFETCH(QString, order);
    QFETCH(QString, edit);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    m_commands->setWhoisMode(QStringLiteral("held"));
    m_commands->setWhoisAnswer(
        QStringLiteral("delta.example"),
        FakeCommands::whoisAnswer(QStringLiteral("Delta Registrar"), QStringLiteral("2031-05-05")));
    winMain* w = open(order, {QStringLiteral("alpha.example"), QStringLiteral("zulu.example")});
    QVERIFY(w);
    nameNewDomain(QStringLiteral("delta.example"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    QTRY_VERIFY(!w->boxDomains()->isEditing());

    ListBox* list = w->boxDomains();
    const QString alphaId = record(QStringLiteral("alpha.example"))->id;
    list->setListIndex(int(listed().indexOf(QStringLiteral("alpha.example"))));
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    QString first;
    QString rest;
    if (edit == QLatin1String("rename")) {
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        XKeys::key(QStringLiteral("Return"));
        first = QStringLiteral("y2-rena");
        rest = QStringLiteral("med-site.example");
    } else if (edit == QLatin1String("group")) {
        list = w->boxGroups();
        QTRY_VERIFY(list->isVisible());
        w->makeNewGroup(); // the new group is chosen, so the domain list shows its (no) domains
        first = QStringLiteral("Hosting Cl");
        rest = QStringLiteral("ients");
    } else {
        list = w->boxEmails();
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(list->parentWidget()));
        XKeys::click(w->btnAddGroup(), QPoint(3, 3)); // the e-mail grid's "+"
        first = QStringLiteral("ab@x");
        rest = QStringLiteral("y.de");
    }
    QTRY_VERIFY(list->ActiveCell());
    QLineEdit* editor = list->ActiveCell();
    if (!editor->hasFocus())
        XKeys::click(editor, editor->rect().center());
    QTRY_VERIFY(editor->hasFocus());
    XKeys::key(QStringLiteral("End"));
    if (edit != QLatin1String("e-mail"))
        XKeys::key(QStringLiteral("shift+Home")); // the name typed replaces the old one
    XKeys::type(first, KeyGapMs);
    const QStringList before = listed();

    m_commands->releaseHeldWhois();
    QTRY_COMPARE(record(QStringLiteral("delta.example"))->registrar, QStringLiteral("Delta Registrar"));
    QVERIFY2(list->isEditing() && list->ActiveCell() == editor, "the answer ended the edit");
    QCOMPARE(editor->text(), first);
    QCOMPARE(listed(), before);
    XKeys::type(rest, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY(!list->isEditing() || list->ActiveCell() != editor);

    if (edit == QLatin1String("rename")) {
        const QString renamed = first + rest;
        QTRY_VERIFY(record(renamed));
        QCOMPARE(record(renamed)->id, alphaId);
        QVERIFY(!record(QStringLiteral("alpha.example")));
        // Sorted once the name ended (under Domain, the new name's own lookup sorts it too).
        waitForTheLookups();
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    } else if (edit == QLatin1String("group")) {
        QTRY_VERIFY(w->library().domainGroups.contains(first + rest));
        QCOMPARE(domainNames(w).size(), 3);
        return;
    } else {
        QTRY_VERIFY2(record(QStringLiteral("alpha.example"))->emails.startsWith(first + rest),
                     qPrintable(record(QStringLiteral("alpha.example"))->emails));
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    }
    QCOMPARE(w->boxDomains()->SelCount(), 1);
    QCOMPARE(DomainRow::id(*w->boxDomains(), w->boxDomains()->ListIndex()), alphaId);
    QCOMPARE(domainNames(w).size(), 3);
}

void TestwinMainOpenEditsMet::testVisitToTheNoticesLeavesTheEditOpen_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("edit"); // "name" (a new domain's) or "e-mail" (a grid cell)
    QTest::addColumn<QString>("back"); // the key that brings the keyboard back from the notice
    for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
        const char* m = manager.isEmpty() ? "no window manager" : "icewm";
        for (const QString& edit : {QStringLiteral("name"), QStringLiteral("e-mail")}) {
            QTest::addRow("%s, %s, F6 Escape", m, qPrintable(edit)) << manager << edit << "Escape";
            QTest::addRow("%s, %s, F6 F6", m, qPrintable(edit)) << manager << edit << "F6";
            QTest::addRow("%s, %s, F6 Space", m, qPrintable(edit)) << manager << edit << "space";
        }
    }
}

void TestwinMainOpenEditsMet::testVisitToTheNoticesLeavesTheEditOpen()
{
    // With a notice listed, half a name (or an address) typed, then F6 to the notice and back:
    // the edit is still open with what was typed and the cursor where it was, the keyboard is in
    // it, and the rest of the keys finish it. Nothing was stored or looked up half typed.
    QFETCH(QString, manager);
    QFETCH(QString, edit);
    QFETCH(QString, back);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    winMain* w = open(QStringLiteral("Domain"), {QStringLiteral("alpha.example")});
    QVERIFY(w);
    NoticeArea* notices = listANotice(w);
    QVERIFY(notices);

    ListBox* list = w->boxDomains();
    QString first = QStringLiteral("mid-");
    QString rest = QStringLiteral("name.example");
    if (edit == QLatin1String("name")) {
        XKeys::key(QStringLiteral("ctrl+n"));
    } else {
        list = w->boxEmails();
        w->boxDomains()->setListIndex(0);
        QTRY_VERIFY(w->fldNotes()->isEnabled());
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(list->parentWidget()));
        XKeys::click(w->btnAddGroup(), QPoint(3, 3)); // the e-mail grid's "+"
        first = QStringLiteral("ab@x");
        rest = QStringLiteral("y.de");
    }
    QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
    const QPointer<QLineEdit> editor = list->ActiveCell();
    XKeys::type(first, KeyGapMs);
    QCOMPARE(editor->text(), first);

    XKeys::key(QStringLiteral("F6"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(notices->keyButtons().value(0)));
    QVERIFY2(list->isEditing() && list->ActiveCell() == editor, "F6 ended the edit");
    XKeys::key(back);
    QVERIFY2(editor, "the edit ended");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.data()));
    QVERIFY(list->isEditing());
    QCOMPARE(editor->text(), first);
    QCOMPARE(editor->cursorPosition(), int(first.size()));
    QCOMPARE(notices->notices().size(), back == QLatin1String("F6") ? 1 : 0);
    QVERIFY(m_commands->whoisRuns().isEmpty());

    XKeys::type(rest, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    if (edit == QLatin1String("name")) {
        QTRY_VERIFY(!list->isEditing());
        QCOMPARE(domainNames(w), (QStringList{QStringLiteral("alpha.example"), first + rest}));
        QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][mid-name.example]")});
    } else {
        QTRY_VERIFY2(record(QStringLiteral("alpha.example"))->emails.startsWith(first + rest),
                     qPrintable(record(QStringLiteral("alpha.example"))->emails));
        QVERIFY(!w->boxDomains()->isEditing());
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("alpha.example")});
    }
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEditsMet, App>(argc, argv);
}

#include "TestwinMainOpenEditsMet.moc"
