#include "mainwindow/DetailPane.h"

#include "calendar/winCalendar.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/winMain.h"
#include "platform/Anchor.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/editFieldSelector.h"
#include "platform/ListBox.h"
#include "platform/TextColour.h"
#include "platform/WindowPlacement.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTextEdit>

namespace {

const QString& crMarker()
{
    static const QString marker = QStringLiteral("<CR>");
    return marker;
}

QColor alarmColour()
{
    return Globals::isDarkAppearance() ? QColor(0xDF0000) : QColor(0x931315);
}

int rowCell(DetailPane::Field field)
{
    switch (field) {
    case DetailPane::Field::FtpServer:
        return DomainRow::FtpServer;
    case DetailPane::Field::FtpLogin:
        return DomainRow::FtpUser;
    case DetailPane::Field::FtpPassword:
        return DomainRow::FtpPassword;
    case DetailPane::Field::Registrar:
        return DomainRow::Registrar;
    case DetailPane::Field::Expiry:
        return DomainRow::Expiry;
    case DetailPane::Field::Notes:
        return DomainRow::Notes;
    }
    return -1;
}

} // namespace

DetailPane::DetailPane(winMain* window)
    : QObject(window)
    , m_window(window)
{
    for (Field field : {Field::FtpServer, Field::FtpLogin, Field::FtpPassword, Field::Registrar, Field::Expiry}) {
        auto* edit = static_cast<editFieldSelector*>(widgetOf(field));
        edit->installEventFilter(this);
        // textEdited, unlike textChanged, comes from the user alone: never from a load or an answer;
        // so does a cursor placed or a selection made with the mouse or the field's menu.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { m_typedIn = edit; });
        connect(edit, &editFieldSelector::placedByUser, this, [this, edit] { m_typedIn = edit; });
    }
}

bool DetailPane::eventFilter(QObject* watched, QEvent* event)
{
    // Any key the user presses in a field makes it theirs, as typing does: a selection (Ctrl+A,
    // Shift+Home) or a cursor move says what the next keys will do there. A modifier alone says
    // nothing yet, and a shortcut (Ctrl+G) never reaches the field.
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            break;
        default:
            m_typedIn = static_cast<QWidget*>(watched);
        }
    }
    // A click or Tab into a field starts afresh; the focus coming back with the window or after a
    // menu keeps what was typed before.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && m_typedIn == watched)
            m_typedIn = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

QString DetailPane::encodeNotes(const QString& plain)
{
    QString stored = plain;
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return stored.replace(QLatin1Char('\n'), crMarker());
}

QString DetailPane::decodeNotes(const QString& stored)
{
    QString plain = stored;
    return plain.replace(crMarker(), QStringLiteral("\n"), Qt::CaseInsensitive);
}

std::optional<QString> DetailPane::steppedDate(const QString& text, int days)
{
    const std::optional<QDate> date = DateText::parse(text);
    if (!date)
        return std::nullopt;
    return DateText::toDisplay(date->addDays(days));
}

std::optional<int> DetailPane::notesSplit(int notesHeight, const QString& stored, int emailsHeight)
{
    bool ok = false;
    const double height = stored.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double d = notesHeight - height;
    if (emailsHeight + d <= 40)
        return std::nullopt;
    return int(d); // cut toward zero
}

// Loading ----------------------------------------------------------------------------------------

void DetailPane::showSelection()
{
    // An open grid cell or a reorder still waiting belongs to the record shown so far: it is
    // stored there (and counts as a change) before the new selection is looked at.
    m_window->detailGrids()->finishPendingWork();

    // Filling the fields raises their change handlers; the guard keeps them from writing back,
    // and a load never adds or clears an unsaved change.
    m_window->userChanged = false;
    const bool wasChanged = m_window->changed;

    ListBox* list = m_window->boxDomains();
    const int row = list->ListIndex();
    qvryDomain* shown = nullptr;
    if (row >= 0 && list->SelCount() == 1) {
        const int index = DomainRow::recordIndex(*list, row);
        if (index > 0 && index < m_window->library().myDomains.size())
            shown = &m_window->library().myDomains[index];
    }

    if (shown)
        load(*shown);
    else
        clear();

    m_window->changed = wasChanged;
    m_window->userChanged = true;
}

void DetailPane::setPaneEnabled(bool on)
{
    winMain* w = m_window;
    if (on)
        w->btnCalendar()->enableMe();
    else
        w->btnCalendar()->disableMe();
    w->buildToolbar(on, on);
    const QList<QWidget*> controls{w->emailActionBar(),
                                   w->fldServer(),
                                   w->fldUsername(),
                                   w->fldPassword(),
                                   w->fldRegistrar(),
                                   w->fldExpires(),
                                   w->boxEmails(),
                                   w->fldNotes(),
                                   w->boxDNS(),
                                   w->DNSActionBar(),
                                   w->boxLogins(),
                                   w->loginsActionBar(),
                                   w->subdomainsActionBar(),
                                   w->boxSubDomains(),
                                   w->boxOwner(),
                                   w->boxDB(),
                                   w->DBActionBar(),
                                   w->btnAutoUpdateDomainInfo()};
    for (QWidget* control : controls)
        control->setEnabled(on);
}

void DetailPane::load(const qvryDomain& r)
{
    winMain* w = m_window;
    m_shown.set(r, w->library().myDomains);
    setPaneEnabled(true);
    w->detailGrids()->load(r);

    // A domain not named yet shows the placeholder its row carries as server; its record's server
    // stays empty until the name typed into the list is copied there.
    const int shownRow = rowOfShown();
    w->fldServer()->setText(shownRow >= 0 ? w->boxDomains()->Cell(shownRow, DomainRow::FtpServer) : r.ftpServer);
    w->fldUsername()->setText(r.ftpLogin);
    w->fldPassword()->setText(r.ftpPass);
    w->fldRegistrar()->setText(r.registrar);
    w->fldExpires()->setText(r.expiration);

    if (const std::optional<int> d = notesSplit(notesHeight(), r.horSliderOffset, w->boxEmails()->height()))
        w->Splitter2()->HorizontalSplit(*d);
    w->fldNotes()->setPlainText(decodeNotes(r.notes));
    w->btnAutoUpdateDomainInfo()->setChecked(r.autoUpdate);

    // The label follows the row's expired mark as the list last set it; the expiry display
    // then checks the text against today (a date may have passed since the list was filled).
    const bool expired = shownRow >= 0 && DomainRow::isExpired(*w->boxDomains(), shownRow);
    w->lblExpires()->setText(expired ? QStringLiteral("EXPIRED:") : QStringLiteral("Expires:"));
    setTextColour(w->lblExpires(), expired ? std::optional(alarmColour()) : std::nullopt, QPalette::WindowText);
    updateExpiryDisplay();
}

void DetailPane::clear()
{
    winMain* w = m_window;
    m_shown.clear();
    w->fldDateProblem()->hide();
    setPaneEnabled(false);
    w->detailGrids()->clear();
    for (QLineEdit* field : {static_cast<QLineEdit*>(w->fldServer()),
                             static_cast<QLineEdit*>(w->fldUsername()),
                             static_cast<QLineEdit*>(w->fldPassword()),
                             static_cast<QLineEdit*>(w->fldRegistrar()),
                             static_cast<QLineEdit*>(w->fldExpires())})
        field->clear();
    w->fldNotes()->clear();
    w->lblExpires()->setText(QStringLiteral("Expires:"));
    setTextColour(w->lblExpires(), std::nullopt, QPalette::WindowText);
    setTextColour(w->fldExpires(), std::nullopt, QPalette::Text);
}

qvryDomain* DetailPane::record() const
{
    return m_shown.find(m_window->library().myDomains);
}

int DetailPane::rowOfShown() const
{
    return m_shown.row(*m_window->boxDomains());
}

void DetailPane::reloadShownFields(bool registrar, bool expiry)
{
    const qvryDomain* r = record();
    if (!r)
        return;
    // A field that shows the record's text already is left alone: setting it again would move
    // the cursor of a user typing there.
    const auto reload = [](QLineEdit* field, const QString& text) {
        if (field->text() != text)
            field->setText(text);
    };
    if (registrar)
        reload(m_window->fldRegistrar(), r->registrar);
    if (expiry)
        reload(m_window->fldExpires(), r->expiration);
    updateExpiryDisplay();
}

// Writing back ----------------------------------------------------------------------------------

QString& DetailPane::property(qvryDomain& r, Field field)
{
    switch (field) {
    case Field::FtpServer:
        return r.ftpServer;
    case Field::FtpLogin:
        return r.ftpLogin;
    case Field::FtpPassword:
        return r.ftpPass;
    case Field::Registrar:
        return r.registrar;
    case Field::Expiry:
        return r.expiration;
    case Field::Notes:
        return r.notes;
    }
    Q_UNREACHABLE();
}

void DetailPane::fieldEdited(Field field)
{
    winMain* w = m_window;
    if (w->userChanged) {
        const QString text = field == Field::Notes ? encodeNotes(w->fldNotes()->toPlainText())
                                                   : static_cast<QLineEdit*>(widgetOf(field))->text();
        writeBack(field, text);
    }
    if (field == Field::Expiry)
        updateExpiryDisplay();
}

QWidget* DetailPane::widgetOf(Field field) const
{
    const winMain* w = m_window;
    switch (field) {
    case Field::FtpServer:
        return w->fldServer();
    case Field::FtpLogin:
        return w->fldUsername();
    case Field::FtpPassword:
        return w->fldPassword();
    case Field::Registrar:
        return w->fldRegistrar();
    case Field::Expiry:
        return w->fldExpires();
    case Field::Notes:
        return w->fldNotes();
    }
    Q_UNREACHABLE();
}

bool DetailPane::isBeingTyped(Field field) const
{
    const QWidget* widget = widgetOf(field);
    return m_window->focusWidget() == widget && m_typedIn == widget;
}

std::function<QWidget*()> DetailPane::placeOf(const QWidget* widget) const
{
    const winMain* w = m_window;
    const QString id = m_shown.id();
    if (id.isEmpty() || !widget)
        return {};
    const QList<QWidget*> fields{w->fldServer(),
                                 w->fldUsername(),
                                 w->fldPassword(),
                                 w->fldRegistrar(),
                                 w->fldExpires(),
                                 w->fldNotes(),
                                 w->boxEmails(),
                                 w->boxDNS(),
                                 w->boxLogins(),
                                 w->boxSubDomains(),
                                 w->boxOwner(),
                                 w->boxDB()};
    for (QWidget* field : fields)
        if (field == widget || field->isAncestorOf(widget))
            return [this, id, field]() -> QWidget* {
                return m_shown.id() == id && record() ? field : nullptr;
            };
    return {};
}

void DetailPane::writeBack(Field field, const QString& text)
{
    if (qvryDomain* r = record()) {
        property(*r, field) = text;
        const int row = rowOfShown();
        if (row >= 0)
            m_window->boxDomains()->setCell(row, rowCell(field), text);
    }
    m_window->changed = true;
}

int DetailPane::notesHeight() const
{
    // The tab panel resizes only the page it shows: while another page is in front, the Notes
    // page and its notes area keep the size they had when last shown. Bring them to the shown
    // page's size first, as the tab panel does when it shows the Notes page again.
    QWidget* notesPage = m_window->fldNotes()->parentWidget();
    const QWidget* shownPage = m_window->tabPanel1()->currentWidget();
    if (shownPage && shownPage != notesPage && notesPage->geometry() != shownPage->geometry()) {
        notesPage->setGeometry(shownPage->geometry());
        Anchor::sync(notesPage);
    }
    return m_window->fldNotes()->height();
}

void DetailPane::splitterReleased()
{
    const QString height = QString::number(notesHeight());
    if (qvryDomain* r = record()) {
        r->horSliderOffset = height;
        const int row = rowOfShown();
        if (row >= 0)
            m_window->boxDomains()->setCell(row, DomainRow::SliderOffset, height);
    }
    m_window->changed = true;
}

// Expiry ------------------------------------------------------------------------------------------

void DetailPane::updateExpiryDisplay()
{
    winMain* w = m_window;
    const QString text = w->fldExpires()->text();
    if (text.isEmpty()) {
        w->fldDateProblem()->hide();
        return;
    }
    const int row = rowOfShown();
    if (const std::optional<QDate> date = DateText::parse(text)) {
        w->fldDateProblem()->hide();
        const bool expired = DateText::isReached(*date, Clock::instance().now());
        if (row >= 0)
            w->boxDomains()->setCellTag(
                row, DomainRow::ExpiredMark, expired ? QVariant(QStringLiteral("expired")) : QVariant(QString()));
        const std::optional<QColor> colour = expired ? std::optional(alarmColour()) : std::nullopt;
        w->lblExpires()->setText(expired ? QStringLiteral("EXPIRED:") : QStringLiteral("Expires:"));
        setTextColour(w->lblExpires(), colour, QPalette::WindowText);
        setTextColour(w->fldExpires(), colour, QPalette::Text);
        return;
    }
    setTextColour(w->lblExpires(), alarmColour(), QPalette::WindowText);
    setTextColour(w->fldExpires(), alarmColour(), QPalette::Text);
    const bool notFound = text.compare(QLatin1String("Not Found"), Qt::CaseInsensitive) == 0;
    w->fldDateProblem()->setText(notFound ? QStringLiteral("You might check the WhoIs Results")
                                          : QStringLiteral("Invalid format. Fix before syncing to Calendar"));
    w->fldDateProblem()->show();
}

bool DetailPane::stepExpiryDay(int days)
{
    editFieldSelector* field = m_window->fldExpires();
    const std::optional<QString> next = steppedDate(field->text(), days);
    if (!next)
        return false;
    field->setText(*next); // the field's handler writes it back and updates the display
    field->selectAll();
    m_typedIn = field;
    return true;
}

void DetailPane::chooseExpiryDate()
{
    editFieldSelector* field = m_window->fldExpires();
    const QDate start = DateText::parse(field->text()).value_or(Clock::instance().today());
    winCalendar picker(m_window);
    // Over the button, its corner on the button's; near the screen's right edge or bottom (a small
    // screen, a maximised window) it moves in as far as it takes to show whole.
    picker.move(m_window->btnCalendar()->mapToGlobal(QPoint(0, 0)));
    WindowPlacement::keepOnScreen(&picker);
    if (const std::optional<QDate> chosen = picker.GetDate(start)) {
        field->setText(DateText::toDisplay(*chosen));
        m_typedIn = field;
    }
    field->selectAll();
}

// Passwords ---------------------------------------------------------------------------------------

void DetailPane::setPasswordsShown(bool shown)
{
    m_window->fldPassword()->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_window->detailGrids()->setPasswordsShown(shown);
}
