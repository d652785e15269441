#pragma once

#include "app/AppRunFixture.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

// What the tests of answers that come while the user works stand on: the real program on a real
// X server under the row's window manager, delta.example in its list, and the boxes it shows.
class LateAnswersFixture
{
public:
    static inline const QString Delta = QStringLiteral("delta.example");

    // Rows: no window manager, and icewm, whose defaults hand the keys to a new dialog (or the
    // managers named).
    static void windowManagers(const QString& name,
                               const std::function<void(QTestData&)>& fill = {},
                               const QStringList& managers = {QString(), QStringLiteral("icewm")})
    {
        for (const QString& manager : managers) {
            const QString row =
                name + QStringLiteral(", ") + (manager.isEmpty() ? QStringLiteral("no window manager") : manager);
            QTestData& data = QTest::newRow(qPrintable(row)) << manager;
            if (fill)
                fill(data);
        }
    }

    static QStringList noticeHeads(const QWidget* window)
    {
        QStringList heads;
        for (const QWidget* notice : OnScreen::noticesIn(window))
            heads << OnScreen::headOf(notice);
        return heads;
    }

    // Every box still up closes (the old fault left one open over the keys).
    static bool closeEveryBox()
    {
        for (QMessageBox* box : OnScreen::boxesShown())
            box->done(0);
        return true;
    }

    // The box up with this text that has the keyboard, or null.
    static QMessageBox* activeBox(const QString& text)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->text() == text && QApplication::activeWindow() == box ? box : nullptr;
    }

    static inline const QString DeleteQuestion =
        QStringLiteral("Are you sure you want to remove the domain delta.example?");
    static inline const QStringList WithOpenbox = {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")};

    // The popup menu open now, with its item of this caption shown, or null.
    static QMenu* openMenuWith(const QString& caption, QAction** item)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == caption && !menu->actionGeometry(action).isEmpty()) {
                *item = action;
                return menu;
            }
        return nullptr;
    }

    // Chooses the item by mouse, or by keys (Down until it is the current one, then Return). The
    // last click or key is only sent: what it opens runs a loop of its own, which the caller waits in.
    static bool choose(QMenu* menu, QAction* item, bool byKeys)
    {
        if (!byKeys) {
            const QPoint at = menu->actionGeometry(item).center();
            XKeys::typeAhead([menu, at] { XKeys::click(menu, at); });
            return true;
        }
        for (qsizetype i = 0; i <= menu->actions().size() && menu->activeAction() != item; ++i)
            XKeys::key(QStringLiteral("Down"));
        if (menu->activeAction() != item)
            return false;
        XKeys::typeAhead([] { XKeys::key(QStringLiteral("Return")); });
        return true;
    }

protected:
    static App* app() { return App::instance(); }

    // For the test's init().
    void setUp()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_commands = &m_x->commands();
    }

    // For the test's cleanup(): nothing of the row is left to the next.
    void tearDown()
    {
        closeEveryBox();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<QFileDialog*>(window); chooser && chooser->isVisible())
                chooser->reject();
        RealXFixture::recordMessages();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        AppRun::end(m_window);
        m_clock.reset();
        m_x.reset();
    }

    // The row's window manager, then the program as main starts it, delta.example chosen in the
    // list, which has the keyboard.
    winMain* open()
    {
        QFETCH(QString, manager);
        if (!m_x->startWindowManager(manager))
            return nullptr;
        m_window = AppRun::start();
        Globals::autoGetWhoIs = false;
        if (!QTest::qWaitForWindowExposed(m_window))
            return nullptr;
        m_window->activateWindow();
        XKeys::focusWindow(m_window);
        if (!QTest::qWaitForWindowActive(m_window))
            return nullptr;
        addDomain(m_window, Delta, QStringLiteral("Old Registrar"), QStringLiteral("1/1/2030"));
        m_window->boxDomains()->setListIndex(0);
        m_window->boxDomains()->setFocus();
        if (!QTest::qWaitFor(
                [this] { return m_window->boxDomains()->hasFocus() && m_window->fldNotes()->isEnabled(); }))
            return nullptr;
        return m_window;
    }

    const qvryDomain* record(const QString& name) const
    {
        for (const qvryDomain& d : m_window->library().myDomains)
            if (d.name == name)
                return &d;
        return nullptr;
    }

    // Right-clicks delta.example's row: the list's menu opens a moment later.
    void rightClickTheRow()
    {
        ListBox* list = m_window->boxDomains();
        const QPoint row = list->visualRect(list->listModel()->index(0, 0)).center();
        XKeys::typeAhead([list, row] { XKeys::click(list->viewport(), row, Qt::RightButton); });
    }

    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    std::unique_ptr<FakeClock> m_clock;
    QPointer<winMain> m_window;
};
