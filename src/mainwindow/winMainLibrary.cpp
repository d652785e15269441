#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/AppConfig.h"
#include "platform/ApplicationQuit.h"
#include "platform/BlowfishCipher.h"
#include "platform/ListBox.h"
#include "platform/NoticeArea.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/WindowFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTextEdit>

#include <optional>

// The main window's handlers for the library file and the window file: reading, saving, the
// autosave tick, the Save command, the list splitter and the close request.

namespace {

// The text of a one-line field or a text area, and where its cursor and selection are: the
// selection runs from anchor to the cursor's position.
struct TextPlace
{
    QString text;
    int anchor = 0;
    int position = 0;

    static std::optional<TextPlace> of(const QWidget* widget)
    {
        if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            const int position = line->cursorPosition();
            int anchor = position;
            if (line->hasSelectedText())
                anchor = position == line->selectionStart() ? line->selectionEnd() : line->selectionStart();
            return TextPlace{line->text(), anchor, position};
        }
        if (const auto* area = qobject_cast<const QTextEdit*>(widget))
            return TextPlace{area->toPlainText(), area->textCursor().anchor(), area->textCursor().position()};
        return std::nullopt;
    }

    // The cursor and selection back where they were when the widget shows the same text, else
    // the cursor at the end of what it shows now.
    void restoreIn(QWidget* widget) const
    {
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            if (line->text() != text)
                line->setCursorPosition(int(line->text().size()));
            else if (anchor != position)
                line->setSelection(anchor, position - anchor);
            else
                line->setCursorPosition(position);
        } else if (auto* area = qobject_cast<QTextEdit*>(widget)) {
            QTextCursor cursor = area->textCursor();
            if (area->toPlainText() != text) {
                cursor.movePosition(QTextCursor::End);
            } else {
                cursor.setPosition(anchor);
                cursor.setPosition(position, QTextCursor::KeepAnchor);
            }
            area->setTextCursor(cursor);
        }
    }
};

} // namespace

void winMain::readPrefs()
{
    run().readLibrary();
}

void winMain::keepingTheKeyboard(const std::function<void()>& refill)
{
    // Filling the lists and the pane again moves the keyboard (the sidebar takes it with its
    // selection) or leaves it nowhere (the field typed in is disabled while the pane empties). It
    // goes back to the control that had it when that control is still there to take it. Filled
    // again, a field would put its cursor at the start or the end: what is typed next goes where
    // the cursor was, or after the text when the text is another now. The place is the one just
    // before the refill: a question the read asked before it does not hold the window, and what
    // the user did with the keyboard while it was up stands. The login a read brings holds it.
    // With the keyboard in the notices, the field it goes back to keeps its cursor the same way.
    const QPointer<QWidget> typingIn = focusWidget();
    const bool inNotices = typingIn && m_notices->isAncestorOf(typingIn);
    const QPointer<QWidget> textIn = inNotices ? m_notices->placeLeft() : typingIn.data();
    const std::optional<TextPlace> place = TextPlace::of(textIn);
    refill();
    if (typingIn && typingIn != focusWidget() && !isLocked() && typingIn->isEnabled() && typingIn->isVisible())
        typingIn->setFocus(Qt::OtherFocusReason);
    if (place && textIn && textIn == (inNotices ? m_notices->placeLeft() : focusWidget()))
        place->restoreIn(textIn);
}

void winMain::writePrefs()
{
    winMainRun& r = run();
    QString error;
    if (!r.saveLibraryNow(&error))
        r.reportSaveFailure(error, false);
}

void winMain::convertData()
{
    // Never over an existing library; the library reader converts on its own when it finds none.
    const QString target = Paths::libraryFile();
    if (QFileInfo::exists(target) || !LegacyConverter::hasLegacyData())
        return;
    QString error;
    if (!LegacyConverter::convertData(target, BlowfishCipher(AppConfig::libraryKey()), &error)) {
        UserMessages::show(this, LegacyConverter::QuestionMessage, error, UserMessages::Kind::Error);
        return;
    }
    if (run().store().hooks.offerToDeleteOldData)
        run().store().hooks.offerToDeleteOldData();
}

void winMain::readLocalPrefs()
{
    WindowFile::readLocalPrefs(m_library);
}

void winMain::writeLocalPrefs()
{
    QString error;
    if (!run().saveWindowFile(&error))
        run().reportSaveFailure(error, false, true);
}

void winMain::tmrWrite_Action()
{
    winMainRun& r = run();
    QString error;
    bool windowFileOnly = false;
    if (!r.autosave(&error, &windowFileOnly))
        r.reportSaveFailure(error, false, windowFileOnly);
}

bool winMain::_fileSave_Action()
{
    winMainRun& r = run();
    QString error;
    bool windowFileOnly = false;
    if (!r.saveCommand(&error, &windowFileOnly))
        r.reportSaveFailure(error, true, windowFileOnly);
    return true;
}

void winMain::Splitter1_MouseEnter()
{
    m_Splitter1->setCursor(Qt::SplitHCursor);
}

void winMain::Splitter1_MouseUp(int, int)
{
    const int list = m_boxDomains->width();
    const int sidebar = m_boxGroups->width();
    Globals::splitterOffset = list;
    m_mySplitter->Maximum = WindowFile::sidebarSplitterMaximum(sidebar, list);
    setMinimumContentWidth(WindowFile::minimumWindowWidth(showGroupSidebar, sidebar, list));
    changedLocal = true;
}

bool winMain::Event_CancelClose(bool appQuitting)
{
    // Closing the window as part of a quit (File > Quit, the login window's Quit) is a quit.
    const ApplicationQuit* app = ApplicationQuit::instance();
    const bool quitting = appQuitting || (app && app->isQuitting());
    return run().closeRequest(quitting);
}
