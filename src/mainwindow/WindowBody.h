#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class NoticeArea;

// The window's body: the content area, and under it the strip of notices. The strip gets the
// height it asks for while the content area keeps its smallest size, and only what is left when
// the body is smaller: the strip then scrolls. What the window can hold is never more than the
// content area's smallest size, so notices never make the window larger than the screen. The
// newest notice is always seen whole, a question with its buttons: where that leaves it less than
// it needs within the part of the body the screen shows (the window at the screen's bottom, at its
// smallest, or taller than the screen's room), the strip stands over the form's bottom edge as far
// as it needs, and the form moves up under the body's top as far as it takes to keep the control
// being typed in (its caret, where the control is taller than the room) in sight above the strip.
// Across the body the strip stands within the part the screen shows, too.
class WindowBody : public QWidget
{
public:
    explicit WindowBody(QWidget* parent);

    void hold(QWidget* content, NoticeArea* strip);
    void setStripHeight(int height) { m_stripHeight = height; }
    int stripHeight() const { return m_stripHeight; }
    // Lays the two out in the body's present size and place on the screen.
    void place();
    // The strip shows less than it asks for.
    bool stripIsShort() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Only while the strip stands over the form does a control's place change anything.
    void placeWhileCovering();
    // How far the form moves up for the control being typed in to show above the strip, whose top
    // is at stripTop: its bottom above the strip where it fits, else its caret, and never so far
    // that its top goes. Only a control that takes typed text (one that tells whether it is read
    // only, and is not): the form stays where it is for the rest.
    int raisedFor(int stripTop, int contentHeight) const;
    // The part of the body that lies in the screen's room for windows (the whole body while it is
    // not on a screen), in its own coordinates; the body itself where it lies wholly past an edge.
    QRect shownPart() const;
    // Where the strip stands across the body: within the part the screen shows, so that its
    // buttons are seen whatever edge the window reaches past; as wide as the widest of its
    // notices' buttons need where the screen shows less of the body than that.
    QRect shownSpan() const;

    QWidget* m_content = nullptr;
    NoticeArea* m_strip = nullptr;
    int m_stripHeight = 0;
    bool m_covering = false; // the strip stands over the form's bottom
};
