/*
 * Shows the main window's scanner log in a dialog that works on that same QStringList. instance()
 * hands out the single open window. The constructor puts the joined log into the text field once.
 * Clear Log confirms first, then empties the shared list, resets the text and emits logCleared.
 */
#include "scanner/winLog.h"

#include "platform/Anchor.h"
#include "platform/UserMessages.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

QPointer<winLog>& openWindow()
{
    // The QPointer turns null when the window deletes itself on close, so the next instance() call
    // builds a fresh window.
    static QPointer<winLog> window;
    return window;
}

} // namespace

winLog* winLog::instance(QStringList& log, QWidget* mainWindow)
{
    // An open window is returned as it is, and the log passed in is then not used.
    if (!openWindow())
        openWindow() = new winLog(log, mainWindow);
    return openWindow();
}

QString winLog::textOf(const QStringList& log)
{
    // Entries are separated by a blank line. An empty list joins to an empty text, which shows
    // EmptyText instead.
    const QString text = log.join(QStringLiteral("\n\n"));
    return text.isEmpty() ? EmptyText : text;
}

winLog::winLog(QStringList& log, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Sheet)
    , m_log(log)
{
    setObjectName(QStringLiteral("winLog"));
    // Deleting on close is what empties openWindow(), so each new window reads the log afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Scanner Log"));
    setWindowModality(Qt::WindowModal);
    const QSize design(600, 280);
    resize(design);
    setMinimumSize(64, 64);

    fldLog = new QPlainTextEdit(this);
    fldLog->setObjectName(QStringLiteral("fldLog"));
    fldLog->setReadOnly(true);
    fldLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = fldLog->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    fldLog->setPalette(colours);
    // Positions are given in the 600 by 280 design size. The log follows all four edges, while
    // each button keeps to its own corner.
    Anchor::place(fldLog, QRect(0, 0, 600, 238), Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom, design);

    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // Close is the default button and Clear Log is not auto-default, so Return closes the window
    // rather than clearing the log.
    PushButton1->setDefault(true);
    Anchor::place(PushButton1, QRect(460, 248, 120, 20), Anchor::Right | Anchor::Bottom, design);

    PushButton2 = new QPushButton(QStringLiteral("Clear Log"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setAutoDefault(false);
    Anchor::place(PushButton2, QRect(20, 248, 105, 20), Anchor::Left | Anchor::Bottom, design);

    // The log's lines are shown as plain text: names and ping output are outside text.
    fldLog->setPlainText(textOf(m_log));

    connect(PushButton1, &QPushButton::clicked, this, &QDialog::close);
    connect(PushButton2, &QPushButton::clicked, this, &winLog::PushButton2_Action);
}

void winLog::PushButton2_Action()
{
    // When only EmptyText is shown there is nothing to clear, so there is neither a beep nor a
    // question.
    if (fldLog->toPlainText().compare(EmptyText, Qt::CaseInsensitive) == 0)
        return;
    UserMessages::beep();
    const QString answer = UserMessages::ask(this,
                                             QStringLiteral("Are you sure you want to clear the scanner log?"),
                                             QStringLiteral("This will remove all log entries and cannot be undone."),
                                             {QStringLiteral("Clear Log"), QStringLiteral("Cancel")},
                                             0,
                                             1);
    // Any other answer, such as Cancel, leaves the log untouched.
    if (answer.compare(QLatin1String("Clear Log"), Qt::CaseInsensitive) != 0)
        return;
    // Empties the main window's own list through the reference, then shows EmptyText, then tells
    // listeners so the button can drop its outage colour.
    m_log.clear();
    fldLog->setPlainText(EmptyText);
    emit logCleared();
}
