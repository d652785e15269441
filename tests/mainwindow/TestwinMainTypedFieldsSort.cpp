#include "OpenEditsFixture.h"

// The list sorted by Expiration in the program's real window (keys sent through a real X server,
// with no window manager and under icewm and openbox): a lookup that brings no date sorts it as
// one that does once no name is open, and a new domain named from a field sorts into its place
// when the field is left.
class TestwinMainTypedFieldsSort : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testLookupWithoutAnswerSortsByExpiration_data();
    void testLookupWithoutAnswerSortsByExpiration();
    void testNewDomainFromAFieldThatSortsWhenLeft_data();
    void testNewDomainFromAFieldThatSortsWhenLeft();
};

void TestwinMainTypedFieldsSort::testLookupWithoutAnswerSortsByExpiration_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("mode");  // the stand-in whois's for the new domain
    QTest::addColumn<bool>("nameOpen"); // a rename is being typed when the lookup ends
    for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
        const char* m = manager.isEmpty() ? "no window manager" : "icewm";
        QTest::addRow("fails, %s", m) << manager << "fail" << false;
        QTest::addRow("nothing found while a name is open, %s", m) << manager << "held" << true;
    }
    QTest::newRow("times out, no window manager") << QString() << "hang" << false;
}

void TestwinMainTypedFieldsSort::testLookupWithoutAnswerSortsByExpiration()
{
    // Sorted by expiration, a new domain is named and its lookup brings no date: it fails, finds
    // nothing or times out. An empty date goes first, so the list puts the new domain at the top,
    // as a restart would. While a name is being typed in the list, the sort waits for it to end.
    QFETCH(QString, mode);
    QFETCH(bool, nameOpen);
    const QString name = QStringLiteral("aaa-fails.com");
    m_commands->setWhoisModeFor(name, mode);
    winMain* w = openToBeAnswered(
        QStringLiteral("Expiration"), {QStringLiteral("mike.example"), QStringLiteral("bravo.example")}, QString());
    QVERIFY(w);

    nameNewDomain(name);
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][%1]").arg(name)});
    QTRY_VERIFY(!w->boxDomains()->isEditing());

    ListBox* list = w->boxDomains();
    QPointer<QLineEdit> editor;
    if (nameOpen) {
        // mike.example (the earliest date, at the top) is renamed in place.
        list->setListIndex(0);
        QTRY_COMPARE(w->detailPane()->record(), record(QStringLiteral("mike.example")));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
        editor = list->ActiveCell();
        XKeys::key(QStringLiteral("End"));
        XKeys::key(QStringLiteral("shift+Home"));
        XKeys::type(QStringLiteral("mike-re"));
        m_commands->releaseHeldWhois();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    const QString title =
        mode == QLatin1String("hang") ? QStringLiteral("WhoIs Timeout") : QStringLiteral("WhoIs Lookup Failed");
    QTRY_VERIFY2(titlesShown().contains(title), qPrintable(titlesShown().join(QLatin1Char(','))));
    QVERIFY(record(name)->expiration.isEmpty());

    if (nameOpen) {
        QVERIFY2(editor && list->isEditing() && list->ActiveCell() == editor, "the lookup's end closed the name");
        QCOMPARE(editor->text(), QStringLiteral("mike-re"));
        QCOMPARE(listed().constLast(), name);
        // The renamed domain looks up nothing: only the waiting sort moves the rows.
        Globals::autoGetWhoIs = false;
        XKeys::type(QStringLiteral("named.example"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(!list->isEditing());
        QVERIFY(record(QStringLiteral("mike-renamed.example")));
    }
    QTRY_COMPARE(listed().constFirst(), name);
    QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    QCOMPARE(m_commands->whoisRuns().size(), 1);
}

void TestwinMainTypedFieldsSort::testNewDomainFromAFieldThatSortsWhenLeft_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires", the order sorting by it
    windowManagers(QStringLiteral("Expires"), [](QTestData& row) { row << QStringLiteral("Expires"); });
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) { row << QStringLiteral("Registrar"); });
}

void TestwinMainTypedFieldsSort::testNewDomainFromAFieldThatSortsWhenLeft()
{
    // The keyboard is in the registrar (expiration date) of a domain, the list sorted by it; Ctrl+N
    // opens a new domain's name, and the field, left, sorts the list. The sort waits for the name:
    // it is typed and ended with Return, and the new domain is looked up by it.
    QFETCH(QString, typedInto);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("newly-named.example");
    winMain* w = openToBeAnswered(registrar ? QStringLiteral("Registrar") : QStringLiteral("Expiration"),
                                  {QStringLiteral("mike.example"), QStringLiteral("bravo.example")},
                                  name);
    QVERIFY(w);
    w->boxDomains()->setListIndex(1);
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    QLineEdit* field = detailField(w, typedInto);
    XKeys::click(field, field->rect().center());
    QTRY_VERIFY(field->hasFocus());

    XKeys::key(QStringLiteral("ctrl+n"));
    ListBox* list = w->boxDomains();
    QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
    XKeys::type(name, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY2(!list->isEditing(), qPrintable(listed().join(QLatin1Char(','))));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][%1]").arg(name)});
    QVERIFY(record(name));
    QCOMPARE(domainNames(w).size(), 3);
    // The sort that waited has put the new domain, with nothing in the field yet, in its place.
    QTRY_COMPARE(listed().constFirst(), name);
    QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    waitForTheLookups();
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainTypedFieldsSort, App>(argc, argv);
}

#include "TestwinMainTypedFieldsSort.moc"
