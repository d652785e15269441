#pragma once

#include "TestwinMainRunFixture.h"
#include "platform/WindowClicks.h"
#include "scanner/winTest.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <optional>

// The questions the program asks by itself (the read of a library file it cannot read, the older
// data's conversion), met through a real X server with no window manager and under two: each is
// a notice with its buttons in the main window's strip, which no key typed anywhere else reaches;
// the user answers it with a click on a button, or brings the keyboard to it (F6, Tab). Shared by
// the programs TestwinMainQuestionStrip*.
namespace QuestionStrip {

using OnScreen::answerOf;
using OnScreen::boxesShown;
using OnScreen::questionsShown;

inline const QString Unreadable = QStringLiteral("The Domain Library Could Not Be Read");
inline const QString KeepWorking = QStringLiteral("Keep Working Read-Only");
inline const QString OldData = QStringLiteral("Delete your old data?");
inline const QString DeleteOld = QStringLiteral("&Delete My Old Data");
inline const QString KeepOld = QStringLiteral("&Keep My Old Data");
inline const QString NewLibraryConfirm = QStringLiteral("Start a new, empty library?");

inline QString managerName(const QString& manager)
{
    return manager.isEmpty() ? QStringLiteral("no window manager") : manager;
}

// A step: a click on the button with this caption of the question with this title, once the
// question is on screen as the user sees it (the window grown for it at the server, not only as
// Qt counts it). The click comes from a call of its own: what the answer starts (a box with its
// own loop) runs once the press is handled, and the steps go on from inside it.
inline Steps::Step clickOn(const QString& title, const QString& caption)
{
    return {QStringLiteral("“%1” on screen, to click “%2”").arg(title, caption), [title, caption] {
                const QWidget* question = questionsShown(title).value(0);
                QPointer<QAbstractButton> button = question ? answerOf(question, caption) : nullptr;
                if (!button || !XWindows::showsWhole(button))
                    return false;
                QTimer::singleShot(0, button, [button] { XKeys::click(button, button->rect().center()); });
                return true;
            }};
}

// Steps: a click on the read's question's "Start a New Library…", Escape on the box that asks to
// confirm it once that box has the keyboard, and the box closed with the question answered.
inline QList<Steps::Step> newLibraryCalledOff(RealXFixture& x)
{
    return {clickOn(Unreadable, QStringLiteral("Start a New Library\u2026")),
            {QStringLiteral("the confirmation with the keyboard"),
             [&x] {
                 const QList<QMessageBox*> up = boxesShown(NewLibraryConfirm);
                 if (up.isEmpty() || !x.keysStayWith(up.first()->focusWidget()))
                     return false;
                 XKeys::key(QStringLiteral("Escape"));
                 return true;
             }},
            {QStringLiteral("the box closed, the question answered"), [] {
                 return boxesShown().isEmpty() && questionsShown().isEmpty();
             }}};
}

} // namespace QuestionStrip

using namespace QuestionStrip;

class QuestionStripFixture : public QObject
{
protected:
    // Under the row's window manager, the window open with one domain selected, saved; null when
    // the window manager does not run or the window gets no keyboard.
    winMain* openOnADomain(const QString& manager)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        winMain* w = m_start.open();
        m_windows << w;
        Globals::autoGetWhoIs = false;
        if (!XKeys::activate(w))
            return nullptr;
        addDomain(w, QStringLiteral("one.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        return w->_fileSave_Action() ? w : nullptr;
    }
    // The same, listening to a watcher of the library.
    winMain* openWatched(const QString& manager)
    {
        winMain* w = openOnADomain(manager);
        if (!w)
            return nullptr;
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
        return w;
    }
    // The keyboard and the mouse rest long enough for what waits for a pause.
    void pause() { m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); }
    static void clickInto(QWidget* field) { XKeys::click(field, field->rect().center()); }
    // The older data's question, asked by itself (as the read asks it): nothing waits for it, and
    // the button the user presses goes into *answer. Its default button is Delete, or the one at
    // defaultIndex.
    static void askAboutOldData(winMain* w, QString* answer, int defaultIndex = 0)
    {
        UserMessages::askOnItsOwn(w,
                                  OldData,
                                  QStringLiteral("Your domains were converted."),
                                  {DeleteOld, KeepOld},
                                  defaultIndex,
                                  1,
                                  UserMessages::Kind::Information,
                                  [answer](const QString& given) { *answer = given; });
    }
    // A lookup's failure, once the user pauses.
    void lookupFails(winMain* w, int n)
    {
        pause();
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("The WhoIs lookup for this domain could not be completed."),
                           UserMessages::Kind::Warning,
                           QStringLiteral("t%1-fail.example").arg(n));
    }
    // Each key of keys, one by one: a key by its X name, "'text" typed, "pause", or a click into
    // "registrar" or "notes".
    void press(winMain* w, const QStringList& keys)
    {
        for (const QString& key : keys) {
            if (key == QLatin1String("pause"))
                pause();
            else if (key == QLatin1String("registrar"))
                clickInto(w->fldRegistrar());
            else if (key == QLatin1String("notes"))
                clickInto(w->fldNotes());
            else if (key.startsWith(QLatin1Char('\'')))
                XKeys::type(key.mid(1));
            else
                XKeys::key(key);
        }
        XKeys::settle();
    }
    static void managers()
    {
        QTest::addColumn<QString>("manager");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")})
            QTest::newRow(qPrintable(managerName(manager))) << manager;
    }

    void setUp()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void tearDown()
    {
        RealXFixture::recordMessages();
        m_watcher.reset();
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_clock.reset();
        m_x.reset();
    }

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LibraryWatcher> m_watcher;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};
