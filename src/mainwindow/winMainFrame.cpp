// The window's frame and the room it gives the notice strip: the height it was given, the heights
// the X server reports and whose they are, the frame recorded for the window file, and the window
// manager's maximise, minimise and restore.
#include "mainwindow/winMain.h"

#include "mainwindow/WindowBody.h"
#include "platform/NoticeArea.h"
#include "platform/WindowPlacement.h"
#include "store/Globals.h"
#include "store/WindowFile.h"

#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

QRect winMain::contentFrame() const
{
    // The form's place in the window, wherever it moved for a control typed in under the notices.
    return QRect(centralWidget()->mapToGlobal(QPoint(0, 0)), m_content->size());
}

void winMain::setContentFrame(const QRect& rect)
{
    // Settle the window's own layout first, so the room the menu bar and toolbar take is known
    // (and the content area's smallest size is the window's).
    centralWidget()->updateGeometry();
    if (layout())
        layout()->activate();
    // The content area is the body's top part; what the window grew by for the notices stays
    // under it, and the room below is looked at anew where the window now is.
    takeUsersHeight();
    const QPoint offset = centralWidget()->mapTo(this, QPoint(0, 0));
    const QSize extra = size() - centralWidget()->size() + QSize(0, grownForNotices());
    const QRect window(rect.topLeft() - offset, rect.size() + extra);
    const bool own = !sizedByWindowManager();
    if (own)
        noteHeightGiven(window.height());
    setGeometry(window);
    if (own) {
        if (height() != window.height()) {
            noteHeightGiven(height());
            Event_Moved();
        }
    }
    if (layout())
        layout()->activate();
    fitNotices(false);
}

bool winMain::sizedByWindowManager() const
{
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

int winMain::grownForNotices() const
{
    // A maximised or full-screen size is the window manager's, and a height the window was not
    // given here the user's: nothing of either is the notices'.
    return sizedByWindowManager() || !heightIsGiven() ? 0 : m_grownForNotices;
}

int winMain::roomBelowWindow() const
{
    // A maximised or full-screen window has no edge of its own to move.
    if (sizedByWindowManager() || !isVisible())
        return 0;
    const QScreen* on = screen();
    if (!on)
        return 0;
    return qMax(0, on->availableGeometry().bottom() - frameGeometry().bottom());
}

void winMain::makeRoomForNotices(int, int after)
{
    // A height the user gave meanwhile holds the strip as it was before this change.
    takeUsersHeight();
    static_cast<WindowBody*>(centralWidget())->setStripHeight(after);
    fitNotices(false);
}

bool winMain::heightIsGiven() const
{
    return !m_heightNotAsked;
}

void winMain::noteHeightGiven(int height)
{
    m_heightGiven = height;
    m_heightNotAsked = false;
}

void winMain::noteHeightAsked(int height)
{
    m_heightsAsked.append(height);
    if (m_heightsAsked.size() > 16)
        m_heightsAsked.removeFirst();
}

void winMain::heightReported(int height)
{
    // The X server reports each height the window had, in the order it had them: one the program
    // asked for answers that request (and any before it, which it overtook), however late it
    // comes. Another number while a request waits is the window manager's answer to it (it keeps
    // the window within the screen, or rounds it to the server's pixels at a scale). Any other is
    // the user's (a drag of the edge, another program's resize), whatever its number. Qt tells a
    // change that came while the window was not shown again as it shows (at the start, after a
    // restore): the same height twice running is one report.
    if (height == std::exchange(m_heightLastReported, height))
        return;
    // A height taken since was the latest's: what comes now is a run of its own.
    m_takenFromRun.reset();
    const qsizetype asked = m_heightsAsked.indexOf(height);
    const bool answers = asked >= 0 || !m_heightsAsked.isEmpty();
    m_heightsAsked.remove(0, asked >= 0 ? asked + 1 : m_heightsAsked.size());
    // A size while maximised, or the one the window manager gives back after it, is looked at
    // apart: its own, not the user's.
    if (sizedByWindowManager() || m_fitWhenRestored)
        return;
    if (answers) {
        if (asked < 0) {
            // What the window manager gave instead: the window's own height stays as it was, and
            // what it grew by for the notices is what it got of that; an answer below the own
            // height is the window's own from now on (the program shrank it to the screen).
            const int own = heightIsGiven() ? m_heightGiven - m_grownForNotices : height;
            if (!heightIsGiven())
                m_stripInUsersHeight = static_cast<WindowBody*>(centralWidget())->stripHeight();
            m_grownForNotices = qMax(0, height - own);
            m_heightGiven = height;
        }
        m_heightNotAsked = false;
        m_unaskedRun = false;
        return;
    }
    if (!m_unaskedRun) {
        // A window manager may tell the size of a maximised window before its state: the state
        // follows, however late (a window manager on a busy machine may take seconds, and the two
        // need not come with the same events), and the size is then its own. Until the height is
        // taken as the user's, or the state changes, the run of sizes may still be that.
        m_notAskedBefore = m_heightNotAsked;
        m_unaskedRun = true;
        m_runFrom = this->height();
    } else if (height == m_runFrom) {
        // The run ends at the height the window had before it: none of it was anyone's. So it
        // goes when Qt, as the window is first shown, tells the height asked last as if the server
        // had reported it, before the server's own reports of the heights asked until then.
        m_heightNotAsked = m_notAskedBefore;
        m_unaskedRun = false;
        return;
    }
    m_heightNotAsked = true;
}

void winMain::giveHeight(int height)
{
    // Known as given before the resize reports it: what is stored then leaves the growth out.
    noteHeightGiven(height);
    resize(width(), height);
    if (this->height() != height) {
        noteHeightGiven(this->height());
        Event_Moved();
    }
}

void winMain::takeUsersHeight()
{
    // A height the window has that it was not given here is the user's (a drag of its edge, a
    // resize by another program or by the window manager): it holds the strip as the strip is
    // now, and nothing of it is the notices' to give back. Asked only while the window's size is
    // its own: a window manager may tell that the window is maximised after its size changed.
    if (sizedByWindowManager() || heightIsGiven())
        return;
    // Taken from a run of sizes nobody has told the owner of yet: a window manager may still tell
    // that they were a maximise's (icewm tells its size first; the notices' strip, laid out anew at
    // the new width, asks for its height between the two).
    if (m_unaskedRun)
        m_takenFromRun = HeightTaken{m_heightGiven, m_grownForNotices, m_stripInUsersHeight, m_notAskedBefore};
    noteHeightGiven(height());
    m_unaskedRun = false;
    m_grownForNotices = 0;
    m_stripInUsersHeight = static_cast<WindowBody*>(centralWidget())->stripHeight();
}

void winMain::fitNotices(bool givingBackOnly)
{
    // The window grows at its bottom edge for the strip while its frame stays on the screen; what
    // the screen lacks comes from the content area, down to its smallest size, and the strip
    // scrolls beyond that. The window's height is always its own height (the user's, or the one
    // it opened with) plus what it grew for the notices beyond it, so closing them gives back
    // exactly that. What the user's height already held for the strip, closing notices gives to
    // the form: the window keeps the user's height.
    // Back from maximised or full screen the window waits for its own size first (see
    // fitNoticesOnceRestored): a height asked before would go with the window manager's width.
    auto* body = static_cast<WindowBody*>(centralWidget());
    if (!sizedByWindowManager() && !m_fitWhenRestored && isVisible()) {
        takeUsersHeight();
        m_stripInUsersHeight = qMin(m_stripInUsersHeight, body->stripHeight());
        // Worked out from the height given last, whatever size of the moment before the server
        // still reports.
        const int own = m_heightGiven - m_grownForNotices;
        const QScreen* on = screen();
        const int bottomWithout = frameGeometry().bottom() - height() + own;
        const int room = on ? on->availableGeometry().bottom() - bottomWithout : 0;
        int grown = qBound(0, qMin(body->stripHeight() - m_stripInUsersHeight, room), QWIDGETSIZE_MAX);
        // At a fraction the server's pixels of a window grown to the screen's bottom may end a
        // pixel past it.
        if (on && grown > 0) {
            const QRect frame(frameGeometry().topLeft(), QSize(frameGeometry().width(), bottomWithout + grown - frameGeometry().top() + 1));
            grown = qMax(0, grown - (frame.height() - WindowPlacement::heightInPixels(frame, on->availableGeometry(), on->geometry().topLeft(), devicePixelRatioF())));
        }
        if (givingBackOnly)
            grown = qMin(grown, m_grownForNotices);
        if (grown != m_grownForNotices) {
            m_grownForNotices = grown;
            giveHeight(own + grown);
        }
    }
    body->place();
}

void winMain::setMinimumContentWidth(int width)
{
    m_content->setMinimumWidth(width);
}

void winMain::Event_Moved()
{
    // A maximised, full-screen or minimised frame is the window manager's: what is stored is the
    // frame the window comes back to.
    if (!userChanged || sizedByWindowManager())
        return;
    // The content area's frame as it is without what the window grew for the notices: a strip
    // that came on its own changes nothing the next start opens with. The height the user gave
    // is stored whole, what the strip holds of it included, never below the form's smallest.
    // Only a frame that differs from the one recorded is a change: a move or resize that leaves it
    // as it was (the window grown for a notice, and back) has nothing for the window file.
    const StoredFrame frame = recordedFrame();
    const StoredFrame recorded{Globals::mainX, Globals::mainY, Globals::mainWidth, Globals::mainHeight};
    if (frame == recorded)
        return;
    // What one report of the X server changes (a move and a resize) is one change: the frame
    // before it is kept, for a maximise told after its sizes to give back.
    if (!m_recordingChange) {
        m_recordingChange = true;
        m_recordedBefore = recorded;
        QTimer::singleShot(0, this, [this] { m_recordingChange = false; });
    }
    Globals::mainX = frame.x;
    Globals::mainY = frame.y;
    Globals::mainWidth = frame.width;
    Globals::mainHeight = frame.height;
    // A frame that comes back to what the window file holds (a place the window manager gave it
    // on the way, a maximise's sizes before it told its state) leaves nothing to write.
    changedLocal = !WindowFile::holdsCurrent(m_library);
}

winMain::StoredFrame winMain::recordedFrame() const
{
    const QRect frame = contentFrame();
    const int height = qMax(m_content->minimumHeight(), centralWidget()->height() - grownForNotices());
    return {frame.x(), frame.y(), frame.width(), height};
}

void winMain::Event_Resized()
{
    Event_Moved(); // both record the whole frame
}

void winMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Qt reads the window's place off the X server as it hears of a move. Read while the window
    // manager slides the frame back in from minimised on its own (openbox), it is a moment of that
    // slide, and the next size asked (the notices') would move the window there: until its frame
    // holds it again, the window is asked back to where it was minimised from, and the place read
    // is no place of the window's. Its own place, not its frame's: the frame's edges Qt measures in
    // the slide are the slide's too.
    if (m_placeMinimisedFrom && !sizedByWindowManager()) {
        if (WindowPlacement::frameHoldsWindow(this)) {
            m_placeMinimisedFrom.reset();
        } else if (geometry().topLeft() != *m_placeMinimisedFrom) {
            setGeometry(QRect(*m_placeMinimisedFrom, size()));
            return;
        }
    }
    Event_Moved();
    // The screen shows another part of the window: a question keeps in sight, and takes what room
    // the new place has below the window.
    auto* body = static_cast<WindowBody*>(centralWidget());
    if (!body)
        return;
    body->place();
    if (m_notices->questionHeight() > 0 && body->stripIsShort() && !m_fitWhenRestored)
        QTimer::singleShot(0, this, [this] { fitNotices(false); });
}

void winMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Every height the window takes that the X server did not report is one the program asked of
    // it, whatever asked (the notices' growth, the start's place, its frame kept on the screen):
    // Qt takes a new size at once and asks the server for it, whose report is the answer.
    const int reported = std::exchange(m_heightArriving, -1);
    if (event->size().height() != event->oldSize().height() && event->size().height() != reported)
        noteHeightAsked(event->size().height());
    // The content area reports its own size changes; a window grown or shrunk for the notices
    // alone is recorded here, with what it grew by at that moment.
    Event_Resized();
    if (sizedByWindowManager())
        m_sizeByWindowManager = size();
    else if (m_fitWhenRestored)
        fitNoticesOnceRestored();
}

void winMain::fitNoticesOnceRestored()
{
    // Back from maximised, full screen or minimised the window manager gives the window its
    // former size, grown for the notices of that time. Once it has, what notices closed meanwhile
    // took is given back; notices that came meanwhile keep taking from the content area, so the
    // window opens where and as large as it was. The state may be told before the size (the
    // window still has the maximised size: the former one comes next) or after it (it has its
    // former size already). Any other size than the window's own is the window manager's choice,
    // and the user's from then on.
    if (!m_fitWhenRestored || sizedByWindowManager())
        return;
    const bool ownBack = heightIsGiven() && height() == m_heightGiven;
    if (!ownBack && size() == m_sizeByWindowManager)
        return;
    m_fitWhenRestored = false;
    if (!ownBack)
        m_heightNotAsked = true;
    fitNotices(true);
    // A question is seen whole: it takes the room it needs below the window.
    if (m_notices->questionHeight() > 0 && static_cast<WindowBody*>(centralWidget())->stripIsShort())
        fitNotices(false);
    // The size came while the window still counted as maximised: what is stored follows now.
    Event_Moved();
}

void winMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates was = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const bool wasSizedByWindowManager = was & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
        // The sizes that came before the state, nobody's yet, were the maximised ones, not the user's:
        // a height taken from them as the user's is given back to what it replaced.
        if (!wasSizedByWindowManager && sizedByWindowManager()) {
            // Nor was the frame recorded from them the user's: the frame recorded last is the one
            // the window manager now tells as maximised, and the one before it comes back.
            if (m_recordedBefore && recordedFrame() == StoredFrame{Globals::mainX, Globals::mainY, Globals::mainWidth, Globals::mainHeight}) {
                Globals::mainX = m_recordedBefore->x;
                Globals::mainY = m_recordedBefore->y;
                Globals::mainWidth = m_recordedBefore->width;
                Globals::mainHeight = m_recordedBefore->height;
                changedLocal = !WindowFile::holdsCurrent(m_library);
            }
            if (m_unaskedRun) {
                m_heightNotAsked = m_notAskedBefore;
            } else if (m_takenFromRun) {
                m_heightGiven = m_takenFromRun->given;
                m_grownForNotices = m_takenFromRun->grown;
                m_stripInUsersHeight = m_takenFromRun->stripInUsers;
                m_heightNotAsked = m_takenFromRun->notAskedBefore;
            }
        }
        m_unaskedRun = false;
        m_takenFromRun.reset();
        if ((windowState() & Qt::WindowMinimized) && !(was & Qt::WindowMinimized))
            m_placeMinimisedFrom = geometry().topLeft();
        // Maximised or full screen told after the size: the window has the window manager's size
        // already.
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            m_sizeByWindowManager = size();
        if (wasSizedByWindowManager && !sizedByWindowManager()) {
            // The window manager may have given the former frame back before it told the state:
            // that frame is recorded now.
            Event_Moved();
            m_fitWhenRestored = true;
            QTimer::singleShot(0, this, &winMain::fitNoticesOnceRestored);
        }
    }
    // The system switched between light and dark appearance.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        && m_domainList)
        applyListColours();
}
