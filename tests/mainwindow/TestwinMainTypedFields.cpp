#include "OpenEditsFixture.h"

// A registrar or expiration date the user typed in the program's real window (keys sent through a
// real X server, with no window manager and under icewm and openbox) after the lookup was asked
// for stays as typed when its answer comes, whether the field was left, the keyboard was visiting
// the notices, or the window was updating.
class TestwinMainTypedFields : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testTypedFieldLeftByTabKeepsWhatWasTyped_data();
    void testTypedFieldLeftByTabKeepsWhatWasTyped();
    void testTypedFieldKeepsWhatWasTypedThroughTheNotices_data();
    void testTypedFieldKeepsWhatWasTypedThroughTheNotices();
    void testTypedFieldKeepsWhatWasTypedThroughTheUpdate_data();
    void testTypedFieldKeepsWhatWasTypedThroughTheUpdate();
};

void TestwinMainTypedFields::testTypedFieldLeftByTabKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("typed");     // nothing: the click into the field, then Tab
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) {
        row << QStringLiteral("Registrar") << QStringLiteral("Typed By Hand Registrar");
    });
    windowManagers(QStringLiteral("Expires"),
                   [](QTestData& row) { row << QStringLiteral("Expires") << QStringLiteral("1 Jan 2040"); });
    // Visited and left as it was: the answer fills it.
    QTest::newRow("nothing typed, no window manager") << QString() << QStringLiteral("Registrar") << QString();
}

void TestwinMainTypedFields::testTypedFieldLeftByTabKeepsWhatWasTyped()
{
    // A new domain is named and looked up; at once the user clicks into its registrar (or its
    // expiration date), types, and leaves the field with Tab. The list sorts by what was typed.
    // Then the answer comes: it fills the other part, and the one typed stays as typed.
    QFETCH(QString, typedInto);
    QFETCH(QString, typed);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("own-answer.com");
    winMain* w = openToBeAnswered(registrar ? QStringLiteral("Registrar") : QStringLiteral("Expiration"),
                                  {QStringLiteral("mike.example"), QStringLiteral("bravo.example")},
                                  name);
    QVERIFY(w);
    nameNewDomain(name);
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][own-answer.com]")});
    QTRY_VERIFY(!w->boxDomains()->isEditing());
    QCOMPARE(w->detailPane()->record(), record(name));

    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, typed);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());
    QVERIFY(w->whoisLookupRunning());

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    verifyParts(w, name, registrar ? typed : QString(), registrar ? QString() : typed);
    // Sorted by what was typed when the field was left; the answer left that as it was.
    if (!typed.isEmpty())
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
}

void TestwinMainTypedFields::testTypedFieldKeepsWhatWasTypedThroughTheNotices_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("first");     // typed before F6 (all of the field's text replaced)
    QTest::addColumn<QString>("rest");      // typed after the visit
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) {
        row << QStringLiteral("Registrar") << QStringLiteral("MyReg") << QStringLiteral("X");
    });
    windowManagers(QStringLiteral("Expires"), [](QTestData& row) {
        row << QStringLiteral("Expires") << QStringLiteral("07/0") << QStringLiteral("8/2033");
    });
}

void TestwinMainTypedFields::testTypedFieldKeepsWhatWasTypedThroughTheNotices()
{
    // A notice is listed. The user chooses delta.example with a click, asks for its lookup
    // (Ctrl+G), clicks into its registrar (or expiration date), replaces it with half of what they
    // mean, and goes to the notice with F6. The answer comes while the keyboard is there; Escape
    // brings it back, and the rest of the text finishes the field. The field holds what was typed
    // and nothing of the answer, which fills the other part.
    QFETCH(QString, typedInto);
    QFETCH(QString, first);
    QFETCH(QString, rest);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("delta.example");
    winMain* w = openToBeAnswered(QStringLiteral("Domain"), {QStringLiteral("alpha.example"), name}, name);
    QVERIFY(w);
    NoticeArea* notices = listANotice(w);
    QVERIFY(notices);

    ListBox* list = w->boxDomains();
    const int row = int(listed().indexOf(name));
    XKeys::click(list->viewport(), list->visualRect(list->model()->index(row, DomainRow::Name)).center());
    QTRY_COMPARE(w->detailPane()->record(), record(name));
    QTRY_VERIFY(list->hasFocus());
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][delta.example]")});

    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, first);
    XKeys::key(QStringLiteral("F6"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(notices->keyButtons().value(0)));

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    // The part not typed in shows the answer; the one typed in what was typed.
    if (registrar)
        QTRY_COMPARE(DateText::parse(w->fldExpires()->text()), std::optional<QDate>(AnsweredDate));
    else
        QTRY_COMPARE(w->fldRegistrar()->text(), Answered);
    QCOMPARE(field->text(), first);

    XKeys::key(QStringLiteral("Escape"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    XKeys::type(rest);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());
    QVERIFY(w->fldDateProblem()->isHidden());
    verifyParts(w, name, registrar ? first + rest : QString(), registrar ? QString() : first + rest);
}

void TestwinMainTypedFields::testTypedFieldKeepsWhatWasTypedThroughTheUpdate_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("typed");
    windowManagers(QStringLiteral("Registrar"),
                   [](QTestData& row) { row << QStringLiteral("Registrar") << QStringLiteral("MyReg"); });
    windowManagers(QStringLiteral("Expires"),
                   [](QTestData& row) { row << QStringLiteral("Expires") << QStringLiteral("07/08/2033"); });
}

void TestwinMainTypedFields::testTypedFieldKeepsWhatWasTypedThroughTheUpdate()
{
    // Update Domains from WhoIs looks up the domain marked for it; meanwhile the user replaces
    // its registrar (or expiration date) and leaves the field with Tab. The answer fills the
    // other part only.
    QFETCH(QString, typedInto);
    QFETCH(QString, typed);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("delta.example");
    winMain* w = openToBeAnswered(QStringLiteral("Domain"), {name}, name);
    QVERIFY(w);
    w->library().myDomains[w->library().indexOfId(record(name)->id)].autoUpdate = true;
    w->boxDomains()->setListIndex(0);
    QTRY_COMPARE(w->detailPane()->record(), record(name));

    QVERIFY(w->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][delta.example]")});
    QVERIFY(w->runningAutoUpate);
    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, typed);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->runningAutoUpate, 20000);
    verifyParts(w, name, registrar ? typed : QString(), registrar ? QString() : typed);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainTypedFields, App>(argc, argv);
}

#include "TestwinMainTypedFields.moc"
