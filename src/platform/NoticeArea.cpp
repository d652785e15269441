#include "platform/NoticeArea.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace {

QList<NoticeArea*> s_areas;

// Tall enough for three notices; more scroll within it, so the strip never takes the window.
constexpr int TallestStrip = 360;
constexpr int Margin = 6;
constexpr int Spacing = 4;

// Tints that set a notice apart from the form without shouting, as the desktop's own strips do.
const QColor InformationTint(0xDCE9F7);
const QColor WarningTint(0xF9E3C3);

// "Title — about", the notice's head line.
QString headLine(const NoticeArea::Notice& notice)
{
    return notice.about.isEmpty() ? notice.title : notice.title + QStringLiteral(" \u2014 ") + notice.about;
}

bool inside(const QWidget* area, const QWidget* widget)
{
    return widget && (widget == area || area->isAncestorOf(widget));
}

// A notice's title or text: wrapped at spaces, and within a word where the word is longer than
// the line (a path, a name with no spaces), so that a notice is never wider than the strip and
// its buttons never stand past its edge.
class WrappedText : public QLabel
{
public:
    explicit WrappedText(const QString& text, QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(text);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout lines;
        const QMargins margins = contentsMargins();
        return layOut(lines, width - margins.left() - margins.right()) + margins.top() + margins.bottom();
    }
    QSize minimumSizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return QSize(fontMetrics().averageCharWidth() * 8, fontMetrics().height()).grownBy(margins);
    }
    QSize sizeHint() const override
    {
        // As wide as the text on one line, up to a comfortable line's length.
        int widest = 0;
        for (const QString& paragraph : text().split(QLatin1Char('\n')))
            widest = qMax(widest, fontMetrics().horizontalAdvance(paragraph));
        const QMargins margins = contentsMargins();
        const int width = qMin(widest, fontMetrics().averageCharWidth() * 80) + margins.left() + margins.right() + 1;
        return QSize(width, heightForWidth(width));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout lines;
        layOut(lines, contentsRect().width());
        lines.draw(&painter, contentsRect().topLeft());
    }

private:
    // Lays the text out in lines width wide; returns their height.
    int layOut(QTextLayout& lines, int width) const
    {
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        lines.setText(shown);
        lines.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        lines.setTextOption(option);
        qreal height = 0;
        lines.beginLayout();
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        lines.endLayout();
        return qCeil(height);
    }
};

// A question's answers at its right edge: side by side where the question is wide enough for
// them, else on as many lines as they need, each line at the right, so that the question can be
// as narrow as its widest button and every button still stands whole inside it.
class AnswerRow : public QLayout
{
public:
    AnswerRow() = default;
    ~AnswerRow() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layOut(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override
    {
        QSize least;
        for (const QLayoutItem* item : m_items)
            least = least.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return least.grownBy(margins);
    }
    QSize sizeHint() const override
    {
        // All on one line.
        int width = 0;
        int height = 0;
        for (const QLayoutItem* item : m_items) {
            width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
            height = qMax(height, item->sizeHint().height());
        }
        return QSize(width, height).grownBy(contentsMargins());
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        layOut(rect, true);
    }

private:
    // Lines of answers, filled from the first, each line's buttons at the rect's right; returns
    // the height they take.
    int layOut(const QRect& rect, bool place) const
    {
        const QRect room = rect.marginsRemoved(contentsMargins());
        const int gap = qMax(0, spacing());
        int top = room.top();
        for (qsizetype first = 0; first < m_items.size();) {
            // As many as fit on this line, at least one.
            qsizetype end = first;
            int width = 0;
            int height = 0;
            while (end < m_items.size()) {
                const QSize size = m_items.at(end)->sizeHint();
                const int wider = width + (end > first ? gap : 0) + size.width();
                if (end > first && wider > room.width())
                    break;
                width = wider;
                height = qMax(height, size.height());
                ++end;
            }
            if (place) {
                int left = room.right() + 1 - width;
                for (qsizetype i = first; i < end; ++i) {
                    const QSize size = m_items.at(i)->sizeHint();
                    m_items.at(i)->setGeometry(
                        QRect(QPoint(left, top), QSize(qMin(size.width(), room.width()), height)));
                    left += size.width() + gap;
                }
            }
            top += height + (end < m_items.size() ? gap : 0);
            first = end;
        }
        const QMargins margins = contentsMargins();
        return top - room.top() + margins.top() + margins.bottom();
    }

    QList<QLayoutItem*> m_items;
};

} // namespace

NoticeArea::NoticeArea(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeArea"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window gives the strip what room it has, however little; the strip scrolls within it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget;
    m_list->setFocusPolicy(Qt::NoFocus);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(Margin, Margin, Margin, Margin);
    m_listLayout->setSpacing(Spacing);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    layout->addWidget(m_scroll);
    hide();

    // F6 moves the keyboard to the newest notice, and back again.
    auto* reach = new QShortcut(QKeySequence(Qt::Key_F6), this);
    reach->setContext(Qt::WindowShortcut);
    connect(reach, &QShortcut::activated, this, &NoticeArea::reachNotices);
    // Where the keyboard was before Tab or F6 brought it here is where closing a notice sends it.
    // The program taking it out of the strip and giving it back meanwhile (a refill of the
    // window, the window made active again) leaves that place as it is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        m_keyboardInside = inside(this, now);
        if (!std::exchange(m_broughtByUser, false) || !m_keyboardInside || inside(this, old))
            return;
        if (rememberPlace) {
            m_returnTo = rememberPlace(old);
            return;
        }
        m_returnTo = [control = QPointer<QWidget>(old)] { return QList<QWidget*>{control.data()}; };
    });
    s_areas.append(this);
}

NoticeArea::~NoticeArea()
{
    s_areas.removeAll(this);
    // The window goes (the program ends) with notices nobody closed: the log keeps them.
    for (const Notice& notice : takeNotices())
        qWarning("%s", qPrintable(logLine(notice)));
}

NoticeArea* NoticeArea::of(QWidget* widget)
{
    for (QWidget* w = widget ? widget->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        for (NoticeArea* area : std::as_const(s_areas))
            if (area->window() == w)
                return area;
    return s_areas.isEmpty() ? nullptr : s_areas.first();
}

QList<NoticeArea*> NoticeArea::all()
{
    return s_areas;
}

QString NoticeArea::logLine(const Notice& notice)
{
    const QString head =
        notice.about.isEmpty() ? notice.title : QStringLiteral("%1 (%2)").arg(notice.title, notice.about);
    return head + QStringLiteral(": ") + notice.explanation;
}

QWidget* NoticeArea::makeNotice(const Notice& notice, QAbstractButton** closeButton, const QStringList& buttons) const
{
    // A screen reader tells the notices apart by what each is and what it is about.
    const QString named = headLine(notice);
    auto* frame = new QFrame;
    frame->setObjectName(buttons.isEmpty() ? QStringLiteral("notice") : QStringLiteral("question"));
    frame->setAccessibleName(named);
    frame->setAccessibleDescription(notice.explanation);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    QPalette tint = frame->palette();
    tint.setColor(QPalette::Window, notice.warning ? WarningTint : InformationTint);
    tint.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(tint);

    auto* whole = new QVBoxLayout(frame);
    whole->setContentsMargins(8, 6, 4, 6);
    whole->setSpacing(2);
    // The icon and the texts, as far apart as the style sets a row's controls.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(frame->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, frame));
    whole->addLayout(row);
    auto* icon = new QLabel(frame);
    const QStyle::StandardPixmap picture =
        notice.warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(picture).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Names from outside (domains, servers, files) are never read as markup.
    auto* head = new WrappedText(named, frame);
    head->setObjectName(QStringLiteral("noticeTitle"));
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    texts->addWidget(head);
    auto* body = new WrappedText(notice.explanation, frame);
    body->setObjectName(QStringLiteral("noticeText"));
    texts->addWidget(body);
    row->addLayout(texts, 1);

    if (!buttons.isEmpty()) {
        // A question's answers, under its text at the right, as a box's; where the question is
        // narrow (the screen shows little of the window) they go under the icon, too, one under
        // another. Their captions carry no mnemonic: Alt and a letter typed in the window is the
        // window's, never an answer.
        auto* answers = new AnswerRow;
        answers->setSpacing(2);
        for (QString caption : buttons) {
            auto* button = new QPushButton(caption.remove(QLatin1Char('&')), frame);
            button->setObjectName(QStringLiteral("questionButton"));
            button->setAutoDefault(false);
            // Tab reaches it; a click answers and leaves the keyboard where it is.
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(caption + QStringLiteral(": ") + named);
            answers->addWidget(button);
        }
        whole->addLayout(answers);
        return frame;
    }

    auto* close = new QToolButton(frame);
    close->setObjectName(QStringLiteral("noticeClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close: ") + named);
    close->setAutoRaise(true);
    // Tab reaches it; a click closes the notice and leaves the keyboard where it is.
    close->setFocusPolicy(Qt::TabFocus);
    row->addWidget(close, 0, Qt::AlignTop);
    if (closeButton)
        *closeButton = close;
    return frame;
}

QWidget* NoticeArea::add(const Notice& notice)
{
    QAbstractButton* close = nullptr;
    QWidget* frame = makeNotice(notice, &close);
    connect(close, &QAbstractButton::clicked, this, [this, frame] { closeShown(frame); });
    insert({notice, frame, close, {}, -1, {}});
    return frame;
}

QWidget* NoticeArea::ask(const Notice& notice,
                         const QStringList& buttons,
                         int defaultIndex,
                         int cancelIndex,
                         std::function<void(int)> answered)
{
    QWidget* frame = makeNotice(notice, nullptr, buttons);
    Shown shown{notice, frame, nullptr, {}, cancelIndex, std::move(answered)};
    const QList<QPushButton*> made = frame->findChildren<QPushButton*>(QStringLiteral("questionButton"));
    for (int i = 0; i < made.size(); ++i) {
        connect(made.at(i), &QAbstractButton::clicked, this, [this, frame, i] { answer(frame, i); });
        shown.buttons << made.at(i);
    }
    shown.keyButton = made.value(defaultIndex >= 0 && defaultIndex < made.size() ? defaultIndex : 0);
    insert(std::move(shown));
    return frame;
}

void NoticeArea::takeBack(QWidget* shown)
{
    closeShown(shown);
}

void NoticeArea::reword(QWidget* shown, const QString& explanation)
{
    const auto at = std::find_if(m_shown.begin(), m_shown.end(), [shown](const Shown& s) { return s.frame == shown; });
    if (at == m_shown.end() || !at->frame)
        return;
    at->notice.explanation = explanation;
    at->frame->setAccessibleDescription(explanation);
    if (auto* body = at->frame->findChild<QLabel*>(QStringLiteral("noticeText")))
        body->setText(explanation);
    // Longer or shorter, the newest question is still seen whole.
    fitHeight();
}

void NoticeArea::insert(Shown shown)
{
    QWidget* frame = shown.frame;
    QList<QAbstractButton*> controls;
    if (shown.buttons.isEmpty())
        controls << shown.keyButton.data();
    for (const QPointer<QAbstractButton>& button : std::as_const(shown.buttons))
        controls << button.data();
    for (QAbstractButton* control : std::as_const(controls))
        control->installEventFilter(this);
    // A question goes on top, a plain notice on top of the plain ones: notices that come after a
    // question never push it out of sight.
    const int at = shown.buttons.isEmpty() ? questionsShown() : 0;
    m_listLayout->insertWidget(at, frame);
    // Shown now, not when the event loop comes round, so that the strip is measured with it.
    frame->show();
    m_shown.insert(at, std::move(shown));
    // Tab goes down the strip as it reads and Shift+Tab up: the strip's controls come last in the
    // window's order, in the order they are listed.
    QList<QWidget*> chain;
    for (const Shown& s : std::as_const(m_shown)) {
        if (s.buttons.isEmpty() && s.keyButton)
            chain << s.keyButton.data();
        for (const QPointer<QAbstractButton>& button : s.buttons)
            if (button)
                chain << button.data();
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    if (m_covered)
        m_scroll->hide();
    fitHeight();
    m_scroll->verticalScrollBar()->setValue(0);
}

void NoticeArea::answer(QWidget* frame, int index)
{
    const auto at = std::find_if(m_shown.begin(), m_shown.end(), [frame](const Shown& s) { return s.frame == frame; });
    if (at == m_shown.end() || !at->answered)
        return;
    const std::function<void(int)> answered = std::exchange(at->answered, {});
    closeShown(frame);
    answered(index);
}

QList<NoticeArea::Notice> NoticeArea::notices() const
{
    QList<Notice> list;
    for (const Shown& shown : m_shown)
        list << shown.notice;
    return list;
}

QList<QAbstractButton*> NoticeArea::keyButtons() const
{
    QList<QAbstractButton*> buttons;
    for (const Shown& shown : m_shown)
        buttons << shown.keyButton.data();
    return buttons;
}

void NoticeArea::closeNotice(int index)
{
    if (index >= 0 && index < m_shown.size())
        closeShown(m_shown.at(index).frame);
}

QList<NoticeArea::Notice> NoticeArea::takeNotices()
{
    QList<Notice> taken;
    QList<std::function<void(int)>> unanswered;
    for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
        if (m_shown.at(i).buttons.isEmpty())
            taken << m_shown.at(i).notice;
        else if (m_shown.at(i).answered)
            unanswered << m_shown.at(i).answered;
    }
    m_shown.clear();
    // A question nobody answered: its asker is told so, and it is no notice for the log.
    for (const std::function<void(int)>& answered : std::as_const(unanswered))
        answered(-1);
    return taken;
}

void NoticeArea::closeShown(QWidget* frame)
{
    const auto at = std::find_if(m_shown.begin(), m_shown.end(), [frame](const Shown& s) { return s.frame == frame; });
    if (at == m_shown.end())
        return;
    // The keyboard moves before the notice is hidden: hiding it with the keyboard inside would
    // pass the keyboard on to the next field for a moment, ending a cell being typed in. While
    // notices are left it stays in the strip, on the key button of the one that takes the closed
    // one's place (the next one down, else the one above), so that the same key closes that one
    // next; from the last one it goes back where it came from.
    if (inside(frame, QApplication::focusWidget())) {
        const qsizetype index = at - m_shown.begin();
        QAbstractButton* next = nullptr;
        if (index + 1 < m_shown.size())
            next = m_shown.at(index + 1).keyButton;
        else if (index > 0)
            next = m_shown.at(index - 1).keyButton;
        if (next)
            next->setFocus(Qt::OtherFocusReason);
        else
            giveKeyboardBack();
    }
    const std::function<void(int)> unanswered = std::exchange(at->answered, {});
    m_shown.erase(at);
    m_listLayout->removeWidget(frame);
    frame->hide();
    frame->deleteLater();
    fitHeight();
    if (unanswered)
        unanswered(-1);
}

void NoticeArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Narrower or wider, the texts wrap anew: the question may need another height.
    if (event->size().width() != event->oldSize().width())
        fitHeight();
    scrollOnlyWhenShort();
}

void NoticeArea::scrollOnlyWhenShort()
{
    // Given all it asks for, the strip shows no scroll bar: one left from a moment with less room
    // would narrow the notices, wrap their texts a line further and keep itself needed.
    m_scroll->setVerticalScrollBarPolicy(height() >= m_height ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

int NoticeArea::givenWidth() const
{
    if (widthGiven)
        return widthGiven();
    const QWidget* host = parentWidget() ? parentWidget() : this;
    return host->width();
}

int NoticeArea::contentsHeight() const
{
    return m_listLayout->totalHeightForWidth(qMax(1, givenWidth()));
}

int NoticeArea::heightFor(int contents) const
{
    return qMin(contents, TallestStrip);
}

int NoticeArea::questionsShown() const
{
    return int(std::count_if(m_shown.cbegin(), m_shown.cend(), [](const Shown& s) { return !s.buttons.isEmpty(); }));
}

int NoticeArea::measureNewest() const
{
    // The newest question is on top, else the newest plain notice. Measured as wide as it is with
    // a scroll bar beside it: the strip gets less than all it asks for when the window has no more
    // room.
    if (m_shown.isEmpty() || !m_shown.first().frame)
        return 0;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll->verticalScrollBar());
    const int width = qMax(1, givenWidth() - 2 * Margin - bar);
    return Margin + m_shown.first().frame->heightForWidth(width) + Margin;
}

int NoticeArea::leastWidth() const
{
    int widest = 0;
    for (const Shown& shown : m_shown)
        if (shown.frame)
            widest = qMax(widest, shown.frame->minimumSizeHint().width());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll->verticalScrollBar());
    return widest + 2 * Margin + bar;
}

void NoticeArea::fitHeight()
{
    const int least = measureNewest();
    const int question = !m_shown.isEmpty() && !m_shown.first().buttons.isEmpty() ? least : 0;
    const int wanted = m_shown.isEmpty() ? 0 : qMax(heightFor(contentsHeight()), question);
    if (wanted == m_height && question == m_questionHeight && least == m_leastHeight)
        return;
    m_questionHeight = question;
    m_leastHeight = least;
    const int before = std::exchange(m_height, wanted);
    // The window places the strip: it asks for this height and gets what room there is.
    setVisible(wanted > 0);
    emit heightChanged(before, wanted);
    scrollOnlyWhenShort();
}

int NoticeArea::growthFor(const Notice& notice, const QStringList& buttons) const
{
    const std::unique_ptr<QWidget> probe(makeNotice(notice, nullptr, buttons));
    const int more = probe->heightForWidth(qMax(1, givenWidth() - 2 * Margin));
    const int contents = m_shown.isEmpty() ? more + 2 * Margin : contentsHeight() + Spacing + qMax(more, 0);
    return heightFor(contents) - m_height;
}

bool NoticeArea::takesWithoutMoving(const Notice& notice, const QStringList& buttons) const
{
    // A question is seen with its buttons as it comes: it takes its room at once, from the form
    // where the window cannot grow. Only plain notices wait for the user to pause.
    if (!buttons.isEmpty())
        return true;
    const int growth = growthFor(notice, buttons);
    return growth <= 0 || !roomBelow || roomBelow() >= growth;
}

void NoticeArea::setCovered(bool covered)
{
    m_covered = covered;
    if (covered && inside(this, QApplication::focusWidget()))
        giveKeyboardBack();
    m_scroll->setVisible(!covered);
}

void NoticeArea::reachNotices()
{
    if (inside(this, QApplication::focusWidget())) {
        giveKeyboardBack();
        return;
    }
    if (m_covered || m_shown.isEmpty() || !m_shown.first().keyButton)
        return;
    m_shown.first().keyButton->setFocus(Qt::ShortcutFocusReason);
}

bool NoticeArea::takesKeyboard(const QWidget* widget) const
{
    return widget && widget->window() == window() && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && !inside(this, widget);
}

QWidget* NoticeArea::placeLeft() const
{
    for (QWidget* control : m_returnTo ? m_returnTo() : QList<QWidget*>())
        if (takesKeyboard(control))
            return control;
    return nullptr;
}

void NoticeArea::giveKeyboardBack()
{
    // A key typed next never lands on nothing: with the place gone, the window's first control.
    // Covered (the window locks), the place or nothing: the login takes the keys.
    QWidget* back = placeLeft();
    for (QWidget* control = window()->nextInFocusChain(); !back && !m_covered && control != window();
         control = control->nextInFocusChain())
        if (takesKeyboard(control))
            back = control;
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    else if (inside(this, QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        // Tab from the window's last control, or Shift+Tab from its first, brings the keyboard in
        // where F6 does while a question waits: on the newest one's default button, which need not
        // be the strip's first or last control in the window's order. Within the strip Tab and
        // Shift+Tab go from control to control as they are listed.
        QAbstractButton* entry = questionsShown() > 0 ? m_shown.first().keyButton.data() : nullptr;
        if (tabbed && !m_keyboardInside && entry && watched != entry && entry->isVisible() && entry->isEnabled()) {
            entry->setFocus(reason);
            // The move above took the keyboard's coming in as its own; it still came from the
            // window's control, which is the place to go back to.
            m_broughtByUser = true;
            return true;
        }
        m_broughtByUser = tabbed || reason == Qt::ShortcutFocusReason;
        // The control with the keyboard is seen, wherever the strip was scrolled to.
        if (auto* control = qobject_cast<QWidget*>(watched))
            m_scroll->ensureWidgetVisible(control, Margin, Margin);
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    for (const Shown& shown : std::as_const(m_shown)) {
        if (shown.buttons.isEmpty()) {
            if (shown.keyButton == watched && key == Qt::Key_Escape) {
                closeShown(shown.frame);
                return true;
            }
            continue;
        }
        const auto button = std::find_if(shown.buttons.cbegin(),
                                         shown.buttons.cend(),
                                         [watched](const QPointer<QAbstractButton>& b) { return b.data() == watched; });
        if (button == shown.buttons.cend())
            continue;
        const auto index = button - shown.buttons.cbegin();
        // Escape is the question's cancel answer (none: it does nothing); Return or Enter presses
        // the button with the keyboard, as Space does.
        if (key == Qt::Key_Escape) {
            if (shown.cancelIndex >= 0 && shown.cancelIndex < shown.buttons.size())
                answer(shown.frame, shown.cancelIndex);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            answer(shown.frame, int(index));
            return true;
        }
        return false;
    }
    return QFrame::eventFilter(watched, event);
}
