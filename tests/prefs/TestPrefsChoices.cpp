#include "mainwindow/TestwinMainRunFixture.h"

#include "app/App.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/winMain.h"
#include "platform/ALCalendar.h"
#include "platform/ALCalendarKit.h"
#include "platform/UserMessages.h"
#include "platform/WindowToolbar.h"
#include "prefs/winPrefs.h"
#include "store/Globals.h"
#include "support/TempHome.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// A calendar of a store the test lays out: "uid|title|rw" or "uid|title|ro".
class ListedCalendar : public ALCalendar
{
public:
    explicit ListedCalendar(const QString& row)
        : m_uid(row.section(QLatin1Char('|'), 0, 0))
        , m_title(row.section(QLatin1Char('|'), 1, 1))
        , m_editable(row.section(QLatin1Char('|'), 2, 2) == QLatin1String("rw"))
    {}

protected:
    QString GetTitle() override { return m_title; }
    QString GetUID() override { return m_uid; }
    bool GetIsEditable() override { return m_editable; }

private:
    QString m_uid, m_title;
    bool m_editable;
};

class ListedStore : public ALCalendarStore
{
public:
    std::optional<QStringList> rows; // nullopt: the store gives no calendar list

    ALCalendarList Calendars() override
    {
        if (!rows)
            return std::nullopt;
        QList<ALCalendarPtr> calendars;
        for (const QString& row : *rows)
            calendars << std::make_shared<ListedCalendar>(row);
        return calendars;
    }
};

QStringList rowTexts(const QComboBox* box, int from)
{
    QStringList texts;
    for (int i = from; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

using OptionalRows = std::optional<QStringList>;
Q_DECLARE_METATYPE(OptionalRows)

// The calendar, sound and alarm-type lists of the preferences window, opened and closed as a user
// does through the real main window: what each offers, which row a stored setting chooses, and
// that the next accepted close keeps the settings the user did not choose anew.
class TestPrefsChoices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testChoices_data();
    void testChoices();

private:
    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    QPointer<winMain> m_window;
};

void TestPrefsChoices::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestPrefsChoices::cleanup()
{
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    delete m_window.data();
    winPrefs::useSoundFolderForTests(QString());
    ALCalendarKit::resetForTests();
    m_home.reset();
}

void TestPrefsChoices::testChoices_data()
{
    QTest::addColumn<bool>("hasStore");
    QTest::addColumn<std::optional<QStringList>>("calendars");
    QTest::addColumn<QString>("theCalendar");
    QTest::addColumn<QStringList>("calendarRows"); // the rows after "Select a Calendar" and the separator
    QTest::addColumn<int>("calendarChosen");
    QTest::addColumn<QStringList>("soundFiles");
    QTest::addColumn<QString>("alarmSound");
    QTest::addColumn<QStringList>("soundRows");
    QTest::addColumn<int>("soundChosen");
    QTest::addColumn<QString>("alarmType"); // chosen in the hidden alarm pop-up
    QTest::addColumn<bool>("emailEnabled");
    QTest::addColumn<bool>("soundEnabled");

    const QStringList mixed{"ro|Read Only|ro",
                            "hol|us holidays|rw",
                            "first|Shared|rw",
                            "second|Shared|rw"};
    const QStringList sounds{"bell.oga", "alarm-clock-elapsed.oga", "complete.v2.oga", "Plain"};
    const QStringList soundRows{"Plain", "alarm-clock-elapsed", "bell", "complete"};

    // A read-only calendar and an excluded title are never offered; of two with one title, the last wins.
    QTest::newRow("title, last of two wins") << true << std::optional(mixed) << "SHARED"
                                             << QStringList{"Shared", "Shared"} << 3 << sounds << "BELL"
                                             << soundRows << 2 << "Message with sound" << false << true;
    QTest::newRow("uid whose title differs") << true << std::optional(QStringList{"abc-123|Work|rw", "x|Home|rw"})
                                             << "ABC-123" << QStringList{"Work", "Home"} << 2 << sounds
                                             << "complete" << soundRows << 3 << "Email" << true << false;
    // A setting that names no calendar offered here chooses row 0.
    QTest::newRow("read-only") << true << std::optional(mixed) << "Read Only" << QStringList{"Shared", "Shared"}
                               << 0 << sounds << "" << soundRows << -1 << "None" << false << false;
    QTest::newRow("excluded, any case")
        << true
        << std::optional(QStringList{"a|Siri Found in Apps|rw", "b|FOUND IN NATURAL LANGUAGE|rw", "c|birthdays|rw",
                                     "d|US Holidays|rw", "e|Work|rw"})
        << "Birthdays" << QStringList{"Work"} << 0 << sounds << "bell.oga" << soundRows << -1 << "Email" << true
        << false;
    QTest::newRow("gone") << true << std::optional(mixed) << "vanished-uid" << QStringList{"Shared", "Shared"} << 0
                          << QStringList{} << "bell" << QStringList{} << -1 << "Pager" << true << false;
    QTest::newRow("none chosen") << true << std::optional(mixed) << "" << QStringList{"Shared", "Shared"} << 0
                                 << sounds << "" << soundRows << -1 << "None" << false << false;
    QTest::newRow("no calendar list") << true << std::optional<QStringList>() << "Work" << QStringList{} << 0
                                      << sounds << "plain" << soundRows << 0 << "Message with Sound" << false
                                      << true;
    QTest::newRow("no store") << false << std::optional<QStringList>() << "Work" << QStringList{} << 0 << sounds
                              << "" << soundRows << -1 << "None" << false << false;
}

void TestPrefsChoices::testChoices()
{
    QFETCH(bool, hasStore);
    QFETCH(std::optional<QStringList>, calendars);
    QFETCH(QString, theCalendar);
    QFETCH(QStringList, calendarRows);
    QFETCH(int, calendarChosen);
    QFETCH(QStringList, soundFiles);
    QFETCH(QString, alarmSound);
    QFETCH(QStringList, soundRows);
    QFETCH(int, soundChosen);
    QFETCH(QString, alarmType);
    QFETCH(bool, emailEnabled);
    QFETCH(bool, soundEnabled);

    // The sound folder: the files of the row, and a sub-folder that is never listed.
    const QString soundDir = m_home->filePath(QStringLiteral("sounds"));
    QVERIFY(QDir().mkpath(QDir(soundDir).filePath(QStringLiteral("stereo.d"))));
    for (const QString& name : soundFiles)
        m_home->writeFile(QStringLiteral("sounds/") + name, "not really a sound");
    winPrefs::useSoundFolderForTests(soundDir);

    m_window = m_start.open();
    auto store = std::make_shared<ListedStore>();
    store->rows = calendars;
    ALCalendarKit::useStoreForTests(hasStore ? store : nullptr);
    Globals::iCalSync = true;
    Globals::theCalendar = theCalendar;
    Globals::alarmSound = alarmSound;
    Globals::alarmType = QStringLiteral("None");

    m_window->mainToolbar()->toolbar()->buttonItem(QStringLiteral("Preferences"))->trigger();
    winPrefs* prefs = winPrefs::current();
    QVERIFY(prefs);

    QComboBox* calendarBox = prefs->popCalendar();
    QCOMPARE(calendarBox->itemText(0), QStringLiteral("Select a Calendar"));
    QCOMPARE(rowTexts(calendarBox, 2), calendarRows);
    QCOMPARE(calendarBox->currentIndex(), calendarChosen);

    QComboBox* soundBox = prefs->popAudioFile();
    QCOMPARE(rowTexts(soundBox, 0), soundRows);
    QCOMPARE(soundBox->currentIndex(), soundChosen);

    // Choosing the alarm type as a user would, from a known state ("Email": only the address).
    QComboBox* alarmBox = prefs->popAlarmType();
    if (alarmBox->findText(alarmType, Qt::MatchFixedString) < 0)
        alarmBox->addItem(alarmType); // a text the table does not know leaves both as they were
    alarmBox->setCurrentIndex(alarmBox->findText(QStringLiteral("Email")));
    QVERIFY(prefs->fldEmail()->isEnabled() && !soundBox->isEnabled());
    alarmBox->setCurrentIndex(alarmBox->findText(alarmType, Qt::MatchFixedString));
    QCOMPARE(prefs->fldEmail()->isEnabled(), emailEnabled);
    QCOMPARE(soundBox->isEnabled(), soundEnabled);

    // The next accepted close keeps both as they were stored, whatever row shows them: the user
    // chose neither.
    prefs->fldTimeOutWait()->setText(QStringLiteral("5"));
    QVERIFY(prefs->close());
    QCOMPARE(Globals::theCalendar, theCalendar);
    QCOMPARE(Globals::alarmSound, alarmSound);
}

int main(int argc, char* argv[])
{
    App app(argc, argv); // the Preferences command is the application's
    TestPrefsChoices test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestPrefsChoices.moc"
