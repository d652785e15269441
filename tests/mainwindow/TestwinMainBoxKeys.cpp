#include "LateAnswersFixture.h"
#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/GroupsSidebarController.h"
#include "platform/FileDialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QTabWidget>

#include <algorithm>

// A box that answers the user's own key takes only what is aimed at it, through the real program
// on its own X server with no window manager, under icewm and under openbox: a word typed on as
// it opens, or once it is up, answers nothing (a letter answers a box only with Alt); a key
// typed before it is on the screen goes nowhere; Return, Space, Escape and Alt with a button's
// letter on the shown box answer it as ever.
using OnScreen::boxesShown;

class TestwinMainBoxKeys : public QObject, private LateAnswersFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        setUp();
        m_backups.clear();
    }
    void cleanup()
    {
        tearDown();
        FileDialogs::clearQueue();
    }

    void testABoxAnswersOnlyWhatIsAimedAtIt_data();
    void testABoxAnswersOnlyWhatIsAimedAtIt();

private:
    // Sets the box up over m_window: the Logins row selected, the group selected, the older
    // backup in its folder; opening is set to send the key or the double click that opens it.
    void prepare(const QString& box, std::function<void()>* opening);
    // What the box would change if answered: the record, the groups, the files.
    QByteArray state(const QString& box) const;

    QString m_backups;
};

namespace {
const QString Logins = QStringLiteral("Logins row Delete");
const QString Group = QStringLiteral("group Delete");
const QString Passwords = QStringLiteral("Show Passwords");
const QString Backup = QStringLiteral("Backup's Replace");
const QString Domain = QStringLiteral("domain Delete");

const QString LoginRow = QStringLiteral("Site|dave|pw1|http://site.example");

// Named X keys; anything else is a word, typed a key at a time.
void send(const QString& keys)
{
    static const QStringList named{"Return", "space", "Escape"};
    if (named.contains(keys) || keys.contains(QLatin1Char('+')))
        XKeys::key(keys);
    else
        XKeys::type(keys);
}

// Sends the keys through the X server the moment the box first shows, before Qt draws it.
class AsTheBoxShows : public QObject
{
public:
    explicit AsTheBoxShows(std::function<void()> send)
        : m_send(std::move(send))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QWidget* box = QApplication::activeModalWidget();
        if (m_send && event->type() == QEvent::Expose && box && watched == box->windowHandle() &&
            box->windowHandle()->isExposed())
            XKeys::typeAhead(std::exchange(m_send, {}));
        return false;
    }

private:
    std::function<void()> m_send;
};

// The box up now with the keyboard, or null.
QMessageBox* boxWithTheKeys()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && QApplication::activeWindow() == box ? box : nullptr;
}
} // namespace

void TestwinMainBoxKeys::prepare(const QString& box, std::function<void()>* opening)
{
    winMain* w = m_window;
    const std::function<void()> backSpace = [] {
        XKeys::key(QStringLiteral("BackSpace"));
    };
    if (box == Logins || box == Passwords) {
        qvryDomain& d = w->library().myDomains.last();
        d.logins = LoginRow;
        w->boxDomains_Change();
        dclistbox* logins = w->boxLogins();
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(logins->parentWidget()));
        QTRY_VERIFY(logins->isVisible() && logins->ListCount() == 1);
        logins->setListIndex(0);
        logins->setFocus();
        QTRY_VERIFY(logins->hasFocus());
        const QPoint pass = logins->visualRect(logins->listModel()->index(0, DetailGrids::PasswordColumn)).center();
        *opening = box == Logins ? backSpace : std::function<void()>([logins, pass] {
            XKeys::click(logins->viewport(), pass, Qt::LeftButton, 2);
        });
        return;
    }
    if (box == Group) {
        DomainLibrary& lib = w->library();
        lib.domainGroups = {QStringLiteral("Clients")};
        lib.domainGroupIDs = {QStringLiteral("20")};
        lib.domainGroupsCount = {0};
        lib.domainGroupsExpired = {false};
        w->groupsSidebar()->fillFromLibrary();
        ListBox* groups = w->boxGroups();
        QTRY_VERIFY(groups->isVisible() && groups->ListCount() == 2);
        groups->setListIndex(1);
        groups->setFocus();
        QTRY_VERIFY(groups->hasFocus());
        *opening = backSpace;
        return;
    }
    if (box == Backup) {
        m_backups = QDir(m_x->home().path()).filePath(QStringLiteral("Backups"));
        QVERIFY(QDir().mkpath(m_backups));
        QFile older(QDir(m_backups).filePath(Paths::LibraryFileName));
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older backup") > 0);
        older.close();
        FileDialogs::queueAnswer(m_backups);
        *opening = [] {
            XKeys::key(QStringLiteral("ctrl+b"));
        };
        return;
    }
    *opening = backSpace; // Delta, chosen in the list, has the keyboard
}

QByteArray TestwinMainBoxKeys::state(const QString& box) const
{
    // A backup saves the library first: only the older backup is asked about.
    if (box == Backup)
        return fileBytes(QDir(m_backups).filePath(Paths::LibraryFileName));
    QByteArray s = fileBytes(Paths::libraryFile()) + '\n';
    if (const qvryDomain* d = record(Delta))
        s += (d->name + QLatin1Char('\n') + d->logins).toUtf8();
    s += '\n' + m_window->library().domainGroups.join(QLatin1Char('|')).toUtf8();
    s += m_window->showPasswords ? "\nshown" : "\nhidden";
    return s;
}

void TestwinMainBoxKeys::testABoxAnswersOnlyWhatIsAimedAtIt_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    // "at once" with what opens the box, "as it shows" before it is drawn, else once it is up.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("answer"); // none: still up after the keys (then Escape: Cancel)
    const auto row = [](const QString& box, const QString& keys, const QString& when, const QString& answer) {
        return [=](QTestData& data) {
            data << box << keys << when << answer;
        };
    };
    const QString atOnce = QStringLiteral("at once");
    const QString asItShows = QStringLiteral("as it shows");
    const QString onIt = QStringLiteral("on the box");
    const auto rows = [&](const QString& box, const QString& word) {
        for (const QString& when : {atOnce, asItShows, onIt})
            windowManagers(box + QStringLiteral(", a word typed on ") + when, row(box, word, when, {}), WithOpenbox);
    };
    rows(Logins, QStringLiteral("dave"));
    rows(Group, QStringLiteral("dave"));
    rows(Passwords, QStringLiteral("secret66"));
    rows(Backup, QStringLiteral("report"));
    for (const QString& when : {atOnce, asItShows}) {
        windowManagers(Domain + QStringLiteral(", Return ") + when, row(Domain, "Return", when, {}), WithOpenbox);
        windowManagers(Domain + QStringLiteral(", Space ") + when, row(Domain, "space", when, {}), WithOpenbox);
    }
    windowManagers(Domain + QStringLiteral(", Return on the box"), row(Domain, "Return", onIt, "Delete"), WithOpenbox);
    windowManagers(Domain + QStringLiteral(", Space on the box"), row(Domain, "space", onIt, "Delete"), WithOpenbox);
    windowManagers(Domain + QStringLiteral(", Escape on the box"), row(Domain, "Escape", onIt, "Cancel"), WithOpenbox);
    windowManagers(Logins + QStringLiteral(", Alt+D on the box"), row(Logins, "alt+d", onIt, "Delete"), WithOpenbox);
    windowManagers(Passwords + QStringLiteral(", Alt+S on the box"), row(Passwords, "alt+s", onIt, "Show Passwords"));
    windowManagers(Backup + QStringLiteral(", Return on the box"), row(Backup, "Return", onIt, "Cancel"));
    windowManagers(Backup + QStringLiteral(", Alt+R on the box"), row(Backup, "alt+r", onIt, "Replace"));
}

void TestwinMainBoxKeys::testABoxAnswersOnlyWhatIsAimedAtIt()
{
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, when);
    QFETCH(QString, answer);
    winMain* w = open();
    QVERIFY(w);
    std::function<void()> opening;
    prepare(box, &opening);
    QVERIFY(opening && !QTest::currentTestFailed());
    const QByteArray before = state(box);
    UserMessages::clearShown();

    bool upAfterTheKeys = false;
    Steps steps({
        {QStringLiteral("the box on the screen with the keyboard, or answered"),
         [] {
             return boxWithTheKeys() || !UserMessages::shown().isEmpty();
         }},
        [&] {
            if (when == QLatin1String("on the box"))
                send(keys);
            XKeys::settle();
            // A button pressed by a key is held down a moment before it answers.
            const QMessageBox* up = boxWithTheKeys();
            const QList<QAbstractButton*> buttons = up ? up->buttons() : QList<QAbstractButton*>();
            upAfterTheKeys =
                up && UserMessages::shown().isEmpty() &&
                std::none_of(buttons.cbegin(), buttons.cend(), [](const QAbstractButton* b) { return b->isDown(); });
            if (upAfterTheKeys)
                XKeys::key(QStringLiteral("Escape"));
            return true;
        },
        {QStringLiteral("the box closed"),
         [] {
             return boxesShown().isEmpty();
         }},
    });
    std::optional<AsTheBoxShows> asItShows;
    if (when == QLatin1String("as it shows"))
        asItShows.emplace([keys] { send(keys); });
    XKeys::typeAhead([&] {
        opening();
        if (when == QLatin1String("at once"))
            send(keys);
    });
    QVERIFY_STEPS_DONE(steps);

    const QList<UserMessages::Shown> shown = UserMessages::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(upAfterTheKeys, answer.isEmpty());
    QCOMPARE(shown.first().answer, answer.isEmpty() ? QStringLiteral("Cancel") : answer);
    if (answer.isEmpty() || answer == QLatin1String("Cancel"))
        QCOMPARE(state(box), before);
    else
        QVERIFY(state(box) != before);
    // Nothing of what the box did not take went anywhere else meanwhile either.
    QVERIFY(!w->boxLogins()->isEditing() || answer == QLatin1String("Show Passwords"));
    QVERIFY(!w->boxDomains()->isEditing());
    QVERIFY(!w->boxGroups()->isEditing());
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainBoxKeys, App>(argc, argv);
}

#include "TestwinMainBoxKeys.moc"
