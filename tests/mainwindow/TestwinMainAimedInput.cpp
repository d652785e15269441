#include "LateAnswersFixture.h"
#include "calendar/CalendarButton.h"
#include "calendar/winCalendar.h"
#include "controls/AutoButton.h"
#include "csv/winExportDomainList.h"
#include "csv/winImportDomainList.h"
#include "mainwindow/DomainListController.h"
#include "platform/DateText.h"
#include "platform/InputOnceSeen.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "platform/editFieldSelector.h"
#include "prefs/winPrefs.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "support/HandAtTheKeys.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <memory>

// A window that opens in answer to the user takes only the keys and clicks the user could have
// aimed at it, through the real program on its own X server with no window manager, under icewm
// and under openbox: the keys of a burst typed on as it opens (the rest of what opened it, and
// the keys after, 0-400 ms apart) and a click as it shows change nothing, in the export's own
// chooser and its question about the file it would replace, the bulk DNS change, the import
// sheet, Preferences, a box that deletes and the date picker. The user who waits for each window
// to be seen, then answers it with Return, Space, Tab, Escape, Alt and its letter or a click, gets
// what they asked for, as ever.
class TestwinMainAimedInput : public QObject, private LateAnswersFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testTheExportsChooserAndItsQuestion_data();
    void testTheExportsChooserAndItsQuestion();
    void testBulkChangeDns_data();
    void testBulkChangeDns();
    void testTheImportSheet_data();
    void testTheImportSheet();
    void testPreferences_data();
    void testPreferences();
    void testABoxThatDeletes_data();
    void testABoxThatDeletes();
    void testTheDatePicker_data();
    void testTheDatePicker();
};

Q_DECLARE_METATYPE(HandAtTheKeys::Key)

namespace {

using Key = HandAtTheKeys::Key;
const QString Echo = QStringLiteral("echo.example");
// What BackSpace in the list asks about delta.example.
const QString DeleteBox = QStringLiteral("Are you sure you want to delete delta.example?");

// The window is up, has the keyboard, and has been seen long enough to be answered.
bool seen(const QWidget* window)
{
    return window && window->isVisible() && window->isActiveWindow() && !InputOnceSeen::anyWaiting();
}

// A step: once window is seen, key goes to it, as the user who looked first sends it. Sent
// without waiting for Qt to handle it: what it sets off may run a loop of its own, which the
// steps after run in.
Steps::Step answerOnceSeen(const QString& what, std::function<QWidget*()> window, const QString& key)
{
    return {QStringLiteral("%1 seen").arg(what), [window = std::move(window), key] {
                if (!seen(window()))
                    return false;
                XKeys::typeAhead([&key] { XKeys::key(key); });
                return true;
            }};
}

template <class Window> Window* shownWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
            return window;
    return nullptr;
}

// Closes the innermost window of ours still up, a tick at a time, as Cancel would: true once none is.
bool closeOneWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return false;
    }
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        return false;
    }
    if (auto* dialog = shownWindow<QDialog>()) {
        dialog->reject();
        return false;
    }
    return true;
}

// The steps of keys a hand types (hand, started at once or by a step before these): the program
// takes them, look() sees what they did while every window they went to is still up, then each of
// those windows closes as Cancel closes it.
QList<Steps::Step> typedThenClosed(const std::optional<HandAtTheKeys>& hand, const std::function<void()>& look)
{
    auto turns = std::make_shared<int>(0);
    return {
        {QStringLiteral("the keys typed"),
         [&hand] {
             return hand && hand->done();
         }},
        // The server has handed every key on: a few turns of the loop take them in.
        {QStringLiteral("the keys taken"),
         [turns] {
             return ++*turns >= 15;
         }},
        [look] {
            look();
            return true;
        },
        {QStringLiteral("every window the keys opened closed"), closeOneWindow},
    };
}

QString messageAnswered(const QString& title)
{
    for (const UserMessages::Shown& shown : UserMessages::shown())
        if (shown.title == title)
            return shown.answer;
    return {};
}

// The rows of a table of timings: each under no window manager, icewm and openbox.
template <class... Values> void rows(const QString& name, Values... values)
{
    LateAnswersFixture::windowManagers(
        name, [=](QTestData& data) { ((data << values), ...); }, LateAnswersFixture::WithOpenbox);
}

} // namespace

// Export to CSV over a file that is there: the export sheet, the chooser, then the chooser's own
// question whether to replace the file.
void TestwinMainAimedInput::testTheExportsChooserAndItsQuestion_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("waiting"); // for each window to be seen, then Return, Return, Alt+Y
    rows(QStringLiteral("ctrl+e Return Return y at 80 ms a key"), false);
    rows(QStringLiteral("each window seen, then Return, Return, Alt+Y"), true);
}

void TestwinMainAimedInput::testTheExportsChooserAndItsQuestion()
{
    QFETCH(bool, waiting);
    const QString target = QDir(m_x->home().path()).filePath(QStringLiteral("My Domain Library.csv"));
    const QByteArray older("an older export\n");
    QCOMPARE(m_x->home().writeFile(QFileInfo(target).fileName(), older), target);
    winMain* w = open();
    QVERIFY(w);
    const auto replaceQuestion = []() -> QWidget* {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->text().contains(QLatin1String("already exists")) ? box : nullptr;
    };

    if (waiting) {
        Steps steps({
            answerOnceSeen(
                QStringLiteral("the export sheet"), [] { return winExportDomainList::existing(); }, "Return"),
            answerOnceSeen(
                QStringLiteral("the chooser"), [] { return shownWindow<QFileDialog>(); }, "Return"),
            answerOnceSeen(QStringLiteral("the question"), replaceQuestion, "alt+y"),
            {QStringLiteral("the file replaced"),
             [&] {
                 return fileBytes(target) != older;
             }},
        });
        XKeys::key(QStringLiteral("ctrl+e"));
        QVERIFY_STEPS_DONE(steps);
        QVERIFY(fileBytes(target).contains(Delta.toUtf8()));
        return;
    }

    std::optional<HandAtTheKeys> hand;
    bool questionUp = false;
    hand.emplace(QList<Key>{{0, "ctrl+e"}, {80, "Return"}, {160, "Return"}, {240, "y"}});
    Steps steps(typedThenClosed(hand, [&] { questionUp = replaceQuestion() != nullptr; }));
    QVERIFY_STEPS_DONE(steps);
    QVERIFY(hand->connected());
    QCOMPARE(fileBytes(target), older);
    QVERIFY(!questionUp); // neither the sheet nor the chooser took a Return
}

// Change DNS for the selected domains, chosen in the list's menu: Return in the menu opens the
// sheet, whose Change is its default button.
void TestwinMainAimedInput::testBulkChangeDns_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<int>("afterMs"); // Return after the menu's Return; -1: once the sheet is seen
    for (const int ms : {0, 100, 250, 380})
        rows(QStringLiteral("Return %1 ms after the command").arg(ms), ms);
    rows(QStringLiteral("Return once the sheet is seen"), -1);
}

void TestwinMainAimedInput::testBulkChangeDns()
{
    QFETCH(int, afterMs);
    winMain* w = open();
    QVERIFY(w);
    addDomain(w, Echo, QStringLiteral("Old Registrar"), QStringLiteral("1/1/2031"));
    DomainLibrary& lib = w->library();
    const QStringList dnsBefore{QStringLiteral("ns1.delta.example"), QStringLiteral("ns1.echo.example")};
    lib.myDomains[1].DNS = dnsBefore.at(0);
    lib.myDomains[2].DNS = dnsBefore.at(1);
    w->domainList()->refilter();
    ListBox* list = w->boxDomains();
    QTRY_COMPARE(list->ListCount(), 2);
    list->setSelected(0, true);
    list->setSelected(1, true);
    QCOMPARE(list->SelCount(), 2);
    const auto dns = [&lib] {
        return QStringList{lib.myDomains.at(1).DNS, lib.myDomains.at(2).DNS};
    };

    std::optional<HandAtTheKeys> hand;
    bool sheetUp = false;
    QList<Steps::Step> script{
        {QStringLiteral("the menu with Change DNS"),
         [&] {
             QAction* item = nullptr;
             QMenu* menu = openMenuWith(QStringLiteral("Change DNS for 2 Selected Domains\u2026"), &item);
             if (!menu)
                 return false;
             for (qsizetype i = 0; i <= menu->actions().size() && menu->activeAction() != item; ++i)
                 XKeys::key(QStringLiteral("Down"));
             if (afterMs < 0)
                 XKeys::typeAhead([] { XKeys::key(QStringLiteral("Return")); });
             else
                 hand.emplace(QList<Key>{{0, "Return"}, {afterMs, "Return"}});
             return true;
         }},
    };
    if (afterMs < 0) {
        script += answerOnceSeen(
            QStringLiteral("the sheet"), [w] { return w->findChild<winBulkChangeDNS*>(); }, "Return");
        script.append(Steps::Step{QStringLiteral("the DNS changed"), [&] {
                                      return dns() != dnsBefore;
                                  }});
    } else {
        script = script + typedThenClosed(hand, [&] { sheetUp = shownWindow<winBulkChangeDNS>() != nullptr; });
    }
    Steps steps(script);
    rightClickTheRow();
    QVERIFY_STEPS_DONE(steps);
    if (afterMs < 0) {
        const QString joined = dns().first();
        QCOMPARE(dns(), QStringList({joined, joined}));
        QVERIFY(joined.contains(dnsBefore.at(0)) && joined.contains(dnsBefore.at(1)));
        return;
    }
    QCOMPARE(dns(), dnsBefore);
    QVERIFY(sheetUp); // the command's own Return opened it
}

// Import from CSV: the chooser, then the sheet that maps the file's columns, Import its default
// button and the one the keyboard starts on.
void TestwinMainAimedInput::testTheImportSheet_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("afterMs"); // after the chooser's Return; -1: once the sheet is seen
    for (const QString key : {"Return", "space"})
        for (const int ms : {0, 150, 350})
            rows(QStringLiteral("%1 %2 ms after the chooser's Return").arg(key).arg(ms), key, ms);
    rows(QStringLiteral("Return once the sheet is seen"), QStringLiteral("Return"), -1);
}

void TestwinMainAimedInput::testTheImportSheet()
{
    QFETCH(QString, key);
    QFETCH(int, afterMs);
    const QString csv = m_x->home().writeFile(
        QStringLiteral("import.csv"), "Domain Name,Registrar\nfoxtrot.example,Registrar A\ngolf.example,Registrar B\n");
    QVERIFY(!csv.isEmpty());
    winMain* w = open();
    QVERIFY(w);

    std::optional<HandAtTheKeys> hand;
    bool sheetUp = false;
    QList<Steps::Step> script{
        {QStringLiteral("the chooser seen"),
         [&] {
             QFileDialog* chooser = shownWindow<QFileDialog>();
             if (!seen(chooser))
                 return false;
             // The file's name in the chooser's field, as typed there (in its folder, the home).
             auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             if (!name || chooser->directory() != QFileInfo(csv).dir())
                 return false;
             name->setText(QFileInfo(csv).fileName());
             if (afterMs < 0)
                 XKeys::typeAhead([] { XKeys::key(QStringLiteral("Return")); });
             else
                 hand.emplace(QList<Key>{{0, "Return"}, {afterMs, key}});
             return true;
         }},
    };
    const QString finished = QStringLiteral("CSV Import Has Finished");
    if (afterMs < 0) {
        script += answerOnceSeen(
            QStringLiteral("the sheet"), [] { return shownWindow<winImportDomainList>(); }, key);
        script += answerOnceSeen(
            QStringLiteral("the import's message"),
            [finished] {
                const QList<QMessageBox*> boxes = OnScreen::boxesShown(finished);
                return boxes.isEmpty() ? nullptr : boxes.first();
            },
            "Return");
        script.append(Steps::Step{QStringLiteral("the message closed"), [] {
                                      return OnScreen::boxesShown().isEmpty();
                                  }});
    } else {
        script = script + typedThenClosed(hand, [&] { sheetUp = shownWindow<winImportDomainList>() != nullptr; });
    }
    Steps steps(script);
    XKeys::typeAhead([] { XKeys::key(QStringLiteral("ctrl+i")); });
    QVERIFY_STEPS_DONE(steps);
    if (afterMs < 0) {
        // Each line a new record (what becomes of their names is no matter here).
        QStringList registrars;
        for (const qvryDomain& d : w->library().myDomains.mid(1))
            registrars << d.registrar;
        QCOMPARE(registrars, (QStringList{"Old Registrar", "Registrar A", "Registrar B"}));
        return;
    }
    QCOMPARE(domainNames(w), QStringList{Delta});
    QVERIFY(!titlesShown().contains(finished));
    QVERIFY(sheetUp); // the chooser's Return opened it
}

// Preferences, opened with Ctrl+comma, the keyboard on "Check for Updates", then Tab to "Link to
// Dropbox"; Space checks the one the keyboard is on, Escape closes the window as its close box does,
// taking the settings over.
void TestwinMainAimedInput::testPreferences_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QStringList>("keys"); // after Ctrl+comma
    QTest::addColumn<int>("afterMs");      // of the first, then 20 ms apart; -1: once the window is seen
    const QStringList space{"space", "Escape"};
    const QStringList tabSpace{"Tab", "space", "Escape"};
    for (const int ms : {50, 150, 300}) {
        rows(QStringLiteral("Space, Escape %1 ms after Ctrl+comma").arg(ms), space, ms);
        rows(QStringLiteral("Tab, Space, Escape %1 ms after Ctrl+comma").arg(ms), tabSpace, ms);
    }
    rows(QStringLiteral("Space, Escape once the window is seen"), space, -1);
    rows(QStringLiteral("Tab, Space, Escape once the window is seen"), tabSpace, -1);
}

void TestwinMainAimedInput::testPreferences()
{
    QFETCH(QStringList, keys);
    QFETCH(int, afterMs);
    QVERIFY(QDir().mkpath(QDir(m_x->home().path()).filePath(QStringLiteral("Dropbox"))));
    winMain* w = open();
    QVERIFY(w);
    const bool updatesBefore = Globals::checkForUpdate;
    const bool toDropbox = keys.contains(QStringLiteral("Tab"));

    if (afterMs < 0) {
        QList<Steps::Step> script;
        for (const QString& key : std::as_const(keys))
            script += answerOnceSeen(
                QStringLiteral("Preferences"), [] { return winPrefs::current(); }, key);
        script.append(Steps::Step{QStringLiteral("Preferences closed"), [] {
                                      return !winPrefs::current();
                                  }});
        Steps steps(script);
        XKeys::key(QStringLiteral("ctrl+comma"));
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(Globals::checkForUpdate, toDropbox ? updatesBefore : !updatesBefore);
        QCOMPARE(w->useDropbox, toDropbox);
        QCOMPARE(Paths::dropboxMarkerExists(), toDropbox);
        return;
    }

    QList<Key> burst{{0, "ctrl+comma"}};
    for (const QString& key : std::as_const(keys))
        burst.append({afterMs + int(burst.size() - 1) * 20, key});
    std::optional<HandAtTheKeys> hand;
    hand.emplace(burst);
    bool boxesAsOpened = false;
    Steps steps(typedThenClosed(hand, [&] {
        const winPrefs* prefs = winPrefs::current();
        boxesAsOpened =
            prefs && prefs->btnAutoUpdate()->isChecked() == updatesBefore && !prefs->btnDropbox()->isChecked();
    }));
    QVERIFY_STEPS_DONE(steps);
    QCOMPARE(Globals::checkForUpdate, updatesBefore);
    QVERIFY(!w->useDropbox);
    QVERIFY(!Paths::dropboxMarkerExists());
    QVERIFY(boxesAsOpened); // up still: its Escape went nowhere either
}

// The box that asks before delta.example, chosen in the list, is deleted: BackSpace opens it;
// Return and Space press Delete.
void TestwinMainAimedInput::testABoxThatDeletes_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QList<Key>>("keys"); // from BackSpace on; empty: Return once the box is seen
    for (const QString key : {"Return", "space"})
        for (const int ms : {12, 150, 350})
            rows(QStringLiteral("%1 %2 ms after BackSpace").arg(key).arg(ms), QList<Key>{{0, "BackSpace"}, {ms, key}});
    for (const int gap : {90, 200}) {
        QList<Key> typed = HandAtTheKeys::typed(QStringLiteral("wr"), 0, gap);
        typed.append({2 * gap, "BackSpace"});
        typed += HandAtTheKeys::typed(QStringLiteral("ong world"), 3 * gap, gap);
        rows(QStringLiteral("\"wr\", BackSpace, \"ong world\" at %1 ms a key").arg(gap), typed);
    }
    rows(QStringLiteral("Return once the box is seen"), QList<Key>());
}

void TestwinMainAimedInput::testABoxThatDeletes()
{
    QFETCH(QList<Key>, keys);
    winMain* w = open();
    QVERIFY(w);

    if (keys.isEmpty()) {
        Steps steps({
            answerOnceSeen(
                QStringLiteral("the box"), [] { return activeBox(DeleteBox); }, "Return"),
            {QStringLiteral("the domain deleted"),
             [&] {
                 return !record(Delta);
             }},
        });
        XKeys::typeAhead([] { XKeys::key(QStringLiteral("BackSpace")); });
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(messageAnswered(DeleteBox), QStringLiteral("Delete"));
        return;
    }

    std::optional<HandAtTheKeys> hand;
    hand.emplace(keys);
    bool boxUp = false;
    Steps steps(typedThenClosed(hand, [&] { boxUp = activeBox(DeleteBox) != nullptr; }));
    QVERIFY_STEPS_DONE(steps);
    QCOMPARE(domainNames(w), QStringList{Delta});
    QVERIFY(messageAnswered(DeleteBox) != QLatin1String("Delete"));
    QVERIFY(boxUp);
}

// The date picker over the expiry date, opened by a click on its button; a click on a day picks it.
void TestwinMainAimedInput::testTheDatePicker_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("when"); // of the click on a day
    rows(QStringLiteral("a click on a day as the picker shows"), QStringLiteral("as it shows"));
    rows(QStringLiteral("a click on a day once the picker is drawn"), QStringLiteral("drawn"));
    rows(QStringLiteral("a click on a day once the picker is seen"), QStringLiteral("seen"));
}

void TestwinMainAimedInput::testTheDatePicker()
{
    QFETCH(QString, when);
    winMain* w = open();
    QVERIFY(w);
    const QString before = w->fldExpires()->text();
    QCOMPARE(DateText::parse(before).value_or(QDate()), QDate(2030, 1, 1));
    // The 15th of the month the picker opens on (January 2030 starts on a Tuesday: cell 2 is the 1st).
    const auto fifteenth = [](winCalendar* picker) {
        for (int i = 0; i < 42; ++i)
            if (picker->calButton(i)->caption == QLatin1String("15"))
                return picker->calButton(i);
        return static_cast<CalendarButton*>(nullptr);
    };
    const auto clickThe15th = [&](winCalendar* picker) {
        CalendarButton* day = fifteenth(picker);
        XKeys::typeAhead([day] { XKeys::click(day, day->rect().center()); });
    };

    QPointer<winCalendar> picker;
    bool clicked = false;
    // The click sent the moment the picker's window is shown, before Qt draws it.
    struct AsItShows : QObject
    {
        std::function<void()> act;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<QWindow*>(watched);
            if (act && event->type() == QEvent::Expose && window && window->isExposed() &&
                window->objectName().startsWith(QLatin1String("winCalendar")))
                std::exchange(act, {})();
            return false;
        }
    } asItShows;
    if (when == QLatin1String("as it shows")) {
        asItShows.act = [&] {
            picker = shownWindow<winCalendar>();
            if (picker) {
                clickThe15th(picker);
                clicked = true;
            }
        };
        qApp->installEventFilter(&asItShows);
    }

    QList<Steps::Step> script{
        {QStringLiteral("the picker up"),
         [&] {
             if (clicked)
                 return true; // as it showed
             picker = shownWindow<winCalendar>();
             if (!picker || !picker->windowHandle() || !picker->windowHandle()->isExposed())
                 return false;
             if (when == QLatin1String("drawn")) {
                 clickThe15th(picker);
                 clicked = true;
             }
             return true;
         }},
    };
    if (when == QLatin1String("seen")) {
        script.append(Steps::Step{QStringLiteral("the picker seen"), [&] {
                                      if (!picker || !picker->isVisible() || InputOnceSeen::anyWaiting())
                                          return false;
                                      clickThe15th(picker);
                                      return true;
                                  }});
        script.append(Steps::Step{QStringLiteral("the picker closed"), [&] {
                                      return !picker;
                                  }});
    } else {
        auto turns = std::make_shared<int>(0);
        script.append(Steps::Step{QStringLiteral("the click taken"), [turns] {
                                      return ++*turns >= 15;
                                  }});
        script.append(Steps::Step{QStringLiteral("the picker closed"), closeOneWindow});
    }
    Steps steps(script);
    XKeys::typeAhead([w] { XKeys::click(w->btnCalendar(), w->btnCalendar()->rect().center()); });
    QVERIFY_STEPS_DONE(steps);
    qApp->removeEventFilter(&asItShows);
    if (when == QLatin1String("seen")) {
        QCOMPARE(w->fldExpires()->text(), DateText::toDisplay(QDate(2030, 1, 15)));
        return;
    }
    QVERIFY(clicked);
    QCOMPARE(w->fldExpires()->text(), before);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainAimedInput, App>(argc, argv);
}

#include "TestwinMainAimedInput.moc"
