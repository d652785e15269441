/*
 * Builds the WHOIS window's widgets in code and runs one free query at a time. A Return in the
 * query field, caught by eventFilter, starts whois through the shell and arms the time-out timer.
 * Whichever of whoIsShell_Completed or tmrWhoIsTimeout_Action comes first ends the wait. A
 * completed answer is shown with overlong lines broken and emitted with the heading of the query
 * that ran, while a time-out shows only a message. showResult fills the window from a stored
 * result without running anything.
 */
#include "whois/winWhoIs.h"

#include "platform/Anchor.h"
#include "platform/ElidedLabel.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/ProgressWheel.h"
#include "platform/ShellCommand.h"
#include "platform/UserMessages.h"
#include "whois/WhoisArguments.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

winWhoIs::winWhoIs(QWidget* parent)
    : GSPopoverWindow(parent)
    , m_fldWhoIs(new QPlainTextEdit(this))
    , m_spnWhoIs(new ProgressWheel(this))
    , m_fldDomain(new ElidedLabel(this))
    , m_StaticText1(new QLabel(this))
    , m_fldQuery(new QLineEdit(this))
    , m_tmrWhoIsTimeout(new ModeTimer(this))
    , m_whoIsShell(new ShellCommand(this))
{
    setObjectName(QStringLiteral("winWhoIs"));
    setWindowTitle(QStringLiteral("WHOIS Lookup"));
    const QSize design(DesignWidth, DesignHeight);
    resize(design);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    m_fldWhoIs->setObjectName(QStringLiteral("fldWhoIs"));
    Anchor::place(m_fldWhoIs, QRect(10, 78, 481, 287), Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom, design);
    m_fldWhoIs->setReadOnly(true);
    m_fldWhoIs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fldWhoIs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Answers are laid out in columns; a fixed-width font keeps them lined up.
    QFont answerFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    answerFont.setPointSize(10);
    m_fldWhoIs->setFont(answerFont);
    QPalette answerColours = m_fldWhoIs->palette();
    // The colours are set outright, so the answer reads as black on white whatever the system
    // palette.
    answerColours.setColor(QPalette::Base, Qt::white);
    answerColours.setColor(QPalette::Text, Qt::black);
    m_fldWhoIs->setPalette(answerColours);

    m_spnWhoIs->setObjectName(QStringLiteral("spnWhoIs"));
    Anchor::place(m_spnWhoIs, QRect(14, 83, 16, 16), Anchor::Left | Anchor::Top, design);
    m_spnWhoIs->hide();

    m_fldDomain->setObjectName(QStringLiteral("fldDomain"));
    Anchor::place(m_fldDomain, QRect(10, 9, 443, 20), Anchor::Left | Anchor::Top, design);
    m_fldDomain->setTextFormat(Qt::PlainText); // a typed query is never markup
    m_fldDomain->setElided(true);
    QFont headingFont = m_fldDomain->font();
    headingFont.setBold(true);
    headingFont.setPointSize(14);
    m_fldDomain->setFont(headingFont);
    // setHeading measures with the label's current font, so the bold 14-point font is set before
    // this call.
    setHeading(HeadingPrefix + QStringLiteral("None"));

    m_StaticText1->setObjectName(QStringLiteral("StaticText1"));
    Anchor::place(m_StaticText1, QRect(10, 36, 52, 20), Anchor::Left | Anchor::Top, design);
    m_StaticText1->setText(QStringLiteral("Query:"));

    m_fldQuery->setObjectName(QStringLiteral("fldQuery"));
    Anchor::place(m_fldQuery, QRect(59, 36, 432, 22), Anchor::Left | Anchor::Top | Anchor::Right, design);
    // The window filters the field's events, so Return reaches fldQuery_KeyDown before the line
    // edit handles it.
    m_fldQuery->installEventFilter(this);

    m_tmrWhoIsTimeout->setObjectName(QStringLiteral("tmrWhoIsTimeout"));
    m_tmrWhoIsTimeout->setPeriod(QueryTimeoutMs);
    m_whoIsShell->setObjectName(QStringLiteral("whoIsShell"));
    connect(m_whoIsShell, &ShellCommand::completed, this, &winWhoIs::whoIsShell_Completed);
    connect(m_tmrWhoIsTimeout, &ModeTimer::fired, this, &winWhoIs::tmrWhoIsTimeout_Action);

    addMenuHandler(QStringLiteral("fileClose"), this, &winWhoIs::_fileClose_Action);
}

winWhoIs::~winWhoIs()
{
    // The query ends with the window: nothing may answer into a window that is gone.
    m_tmrWhoIsTimeout->disconnect(this);
    // Disconnected before closing, so nothing the shell or timer sends during teardown reaches a
    // handler of this window.
    m_whoIsShell->disconnect(this);
    m_whoIsShell->close();
}

void winWhoIs::showResult(const QString& heading, const QString& query, const QString& text)
{
    // An empty heading leaves the heading and the query field as they are; only the answer text
    // changes.
    if (!heading.isEmpty()) {
        setHeading(heading);
        m_fldQuery->setText(query);
    }
    m_fldWhoIs->setPlainText(withShortLines(text));
}

QString winWhoIs::withShortLines(const QString& answer)
{
    // Laying out one line of a megabyte keeps the window busy for a minute; an answer that never
    // breaks its lines is broken for showing.
    constexpr qsizetype LongestLine = 1000;
    QString shown;
    // Room for one added newline per 1000 characters, the most the loop can insert.
    shown.reserve(answer.size() + answer.size() / LongestLine);
    qsizetype lineLength = 0;
    for (QChar c : answer) {
        if (c == u'\n') {
            lineLength = 0;
        } else if (++lineLength > LongestLine) {
            shown.append(u'\n');
            lineLength = 1;
        }
        shown.append(c);
    }
    return shown;
}

void winWhoIs::setHeading(const QString& text)
{
    // Centred, a long query would lose its start, "WhoIs Results:" included, off both edges; from
    // the left it loses its end, which the label marks with "…".
    const bool fits = m_fldDomain->fontMetrics().horizontalAdvance(text) <= m_fldDomain->width();
    m_fldDomain->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    m_fldDomain->setText(text);
}

bool winWhoIs::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the query field are handled here. Returning true swallows the key; false
    // lets the field receive it as usual.
    if (watched == m_fldQuery && event->type() == QEvent::KeyPress)
        return fldQuery_KeyDown(static_cast<QKeyEvent*>(event)->key());
    return GSPopoverWindow::eventFilter(watched, event);
}

bool winWhoIs::fldQuery_KeyDown(int key)
{
    // Return only: the keypad's Enter starts no query.
    if (key != Qt::Key_Return || !m_fldQuery->text().contains(u'.'))
        return false;
    const QString query = m_fldQuery->text();
    m_fldQuery->selectAll();
    const std::optional<QStringList> arguments = WhoisArguments::forQuery(query);
    // A query WhoisArguments rejects beeps and swallows the key, and the heading and answer stay
    // as they were.
    if (!arguments) {
        UserMessages::beep();
        return true;
    }
    // Kept in a member so that whoIsShell_Completed emits this query's heading, even if the field
    // has been edited since.
    m_queryHeading = HeadingPrefix + query;
    setHeading(m_queryHeading);
    m_fldWhoIs->setPlainText(QStringLiteral("       Querying..."));
    m_spnWhoIs->show();
    m_spnWhoIs->raise();
    m_whoIsShell->setMode(ShellCommand::Asynchronous);
    m_whoIsShell->execute(WhoisArguments::Program, *arguments);
    m_tmrWhoIsTimeout->setMode(ModeTimer::Single);
    return true;
}

void winWhoIs::whoIsShell_Completed()
{
    m_tmrWhoIsTimeout->setMode(ModeTimer::Off);
    m_spnWhoIs->hide();
    // The answer is shown with its lines broken, and that shown text, not the raw result, is what
    // answered() carries.
    m_fldWhoIs->setPlainText(withShortLines(m_whoIsShell->result()));
    m_fldWhoIs->verticalScrollBar()->setValue(0);
    // The heading is kept only together with its answer, so the next window never shows one
    // query's heading above another's answer.
    emit answered(m_queryHeading, m_fldWhoIs->toPlainText());
}

void winWhoIs::tmrWhoIsTimeout_Action()
{
    // Only a message is shown and no answered() is emitted, so the stored last result stays as it
    // was.
    m_whoIsShell->close();
    UserMessages::beep();
    m_spnWhoIs->hide();
    m_fldWhoIs->setPlainText(QStringLiteral("Query Timed Out."));
}

void winWhoIs::Event_EnableMenuItems()
{
    // When the menu has no such item, nothing is enabled.
    if (QAction* close = Menu::instance()->item(QStringLiteral("FileClose")))
        close->setEnabled(true);
}

bool winWhoIs::_fileClose_Action()
{
    close();
    return true;
}

void winWhoIs::closeEvent(QCloseEvent* event)
{
    GSPopoverWindow::closeEvent(event);
    // Only an accepted close counts, and m_closed keeps a second accepted close from emitting
    // closing() again.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        emit closing();
    }
}
