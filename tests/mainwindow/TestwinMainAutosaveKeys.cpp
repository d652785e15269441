#include "TestwinMainRunFixture.h"

#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "platform/ClickLabel.h"
#include "platform/ModeTimer.h"
#include "store/LibraryData.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextEdit>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The autosave meets someone typing slowly, key by key through a real X server, in a grid cell or a
// field that stores its text as it is typed: the file never holds the word half typed, and once the
// user pauses the whole word is saved without waiting for the next tick.
class TestwinMainAutosaveKeys : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
        UserMessages::clearShown();
    }

    void cleanup()
    {
        delete m_window.data();
        m_clock.reset();
        m_home.reset();
    }

    void testSlowTypingIsSavedWhole_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("Logins cell") << QStringLiteral("logins");
        QTest::newRow("Notes") << QStringLiteral("notes");
        QTest::newRow("Registrar") << QStringLiteral("registrar");
    }

    void testSlowTypingIsSavedWhole()
    {
        QFETCH(QString, place);
        winMain* w = m_window = m_start.open();
        addDomain(w, QStringLiteral("shop.example"));
        w->domainList()->refilter();
        w->tmrWrite_Action();
        QVERIFY(!w->changed);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->boxDomains()->setListIndex(0);

        // What the file holds of the place typed in; the current text in the window.
        std::function<QString(const qvryDomain&)> stored;
        std::function<QString()> shown;
        if (place == QLatin1String("logins")) {
            dclistbox* logins = w->boxLogins();
            w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(logins->parentWidget()));
            XKeys::click(w->btnAddLogin(), QPoint(3, 3));
            QTRY_VERIFY(logins->ActiveCell() && logins->ActiveCell()->hasFocus());
            stored = [](const qvryDomain& d) { return d.logins; };
            shown = [logins] { return logins->ActiveCell() ? logins->ActiveCell()->text() : QString(); };
        } else if (place == QLatin1String("notes")) {
            QTextEdit* notes = w->fldNotes();
            XKeys::click(notes, notes->rect().center());
            QTRY_VERIFY(notes->hasFocus());
            stored = [](const qvryDomain& d) { return d.notes; };
            shown = [notes] { return notes->toPlainText(); };
        } else {
            QLineEdit* registrar = w->fldRegistrar();
            XKeys::click(registrar, registrar->rect().center());
            QTRY_VERIFY(registrar->hasFocus());
            stored = [](const qvryDomain& d) { return d.registrar; };
            shown = [registrar] { return registrar->text(); };
        }
        const auto onDisk = [&stored]() -> QString {
            const std::optional<LibraryData> saved = libraryOnDisk();
            return saved && saved->domains.size() == 2 ? stored(saved->domains.at(1)) : QStringLiteral("<unreadable>");
        };
        const QString before = onDisk();

        // A key each 0.8 s for well over the autosave's 25 s, the timer's tick coming at 25 s and
        // again at 50 s of the typing, and the pause looked for between keys.
        const QString word = QStringLiteral("slowlytypedcellvaluethroughtheautosavetimeagainandagainandagainuntilnow");
        QVERIFY(word.size() * 800 > 2 * 25000);
        qint64 typingMs = 0;
        int ticks = 0;
        for (const QChar c : word) {
            m_clock->advance(800ms);
            typingMs += 800;
            XKeys::type(QString(c));
            if (typingMs >= (ticks + 1) * 25000) {
                ++ticks;
                w->tmrWrite_Action();
            }
            QTest::qWait(120);
            QVERIFY2(onDisk() == before, qPrintable(QStringLiteral("saved mid-word: %1").arg(onDisk())));
        }
        QCOMPARE(ticks, 2);
        QVERIFY(shown().endsWith(word));
        QVERIFY(w->changed);

        // The user pauses: the whole word is saved, with no tick in between, and what is being
        // typed stays open for the next key.
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTRY_VERIFY(!w->changed);
        QCOMPARE(onDisk(), stored(w->library().myDomains.at(1)));
        QVERIFY(onDisk().contains(word));
        QVERIFY(UserMessages::shown().isEmpty());
        XKeys::type(QStringLiteral("z"));
        QVERIFY(shown().endsWith(word + QLatin1Char('z')));
    }

    void testHeldSaveWaitsWhileTheAutosaveIsOff()
    {
        // A save held back by typing does not come at the pause when the autosave was switched
        // off meanwhile (the shortcut editor keeps a half-edited list out of the file).
        winMain* w = m_window = m_start.open();
        addDomain(w, QStringLiteral("shop.example"));
        w->domainList()->refilter();
        w->tmrWrite_Action();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->boxDomains()->setListIndex(0);
        QTextEdit* notes = w->fldNotes();
        XKeys::click(notes, notes->rect().center());
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("abc"));
        w->tmrWrite_Action();
        QVERIFY(w->changed);
        w->tmrWrite()->setMode(ModeTimer::Off);
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        QTest::qWait(400);
        QVERIFY(w->changed);
        w->tmrWrite()->setMode(ModeTimer::Multiple);
        w->tmrWrite_Action();
        QVERIFY(!w->changed);
        QCOMPARE(libraryOnDisk()->domains.at(1).notes, QStringLiteral("abc"));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainAutosaveKeys, QApplication>(argc, argv);
}

#include "TestwinMainAutosaveKeys.moc"
