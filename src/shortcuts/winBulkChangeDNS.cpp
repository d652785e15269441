#include "shortcuts/winBulkChangeDNS.h"

#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "platform/ListBox.h"
#include "platform/MenuLabel.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/GridTexts.h"

#include <QCursor>
#include <QHash>
#include <QMenu>
#include <QPainter>

namespace {
// clang-format off
const ShortcutListSheet::Layout BulkLayout{
    {388, 392}, {240, 64},
    {20, 14, 348, 307}, {20, 320, 348, 20}, {31, 317, 13, 19}, {53, 317, 13, 19},
    {166, 352, 80, 20}, {258, 352, 110, 20}, QStringLiteral("Change"), 20,
};
// clang-format on

// The triangle in front of each entry opens the shortcut menu. It sits in the room the text
// offset leaves, after the list's own 4-pixel text inset, wholly inside the cell.
constexpr int TriangleWidth = 15;
constexpr int TriangleLeft = 4;
constexpr int TriangleTop = 2;
} // namespace

winBulkChangeDNS::winBulkChangeDNS(QWidget* parent, ListBox* domains, DomainLibrary& library)
    : ShortcutListSheet(parent, QStringLiteral("winBulkChangeDNS"), QStringLiteral("boxDNS"), BulkLayout)
    , m_domains(domains)
    , m_library(library)
{
    setWindowTitle(QStringLiteral("Change DNS"));
    dclistbox* box = list();
    box->setColumnTextOffset(0, TriangleWidth);
    box->CellTextPaint = [box](ListBoxGraphics& g, int row, int column) {
        if (column == 0 && row < box->ListCount() && g.painter)
            g.painter->drawPixmap(TriangleLeft, TriangleTop,
                                  Globals::isDarkAppearance() ? tridowndarkmode() : tridown());
        return false;
    };
    box->CellClick = [this](int, int, int x, int) {
        if (x < TriangleWidth)
            QMetaObject::invokeMethod(this, &winBulkChangeDNS::showDNSPopup, Qt::QueuedConnection);
        return false;
    };
    boxDNS_Open();
}

QList<int> winBulkChangeDNS::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_domains->ListCount(); ++row)
        if (m_domains->Selected(row))
            rows.append(row);
    return rows;
}

QStringList winBulkChangeDNS::distinctEntries(const QStringList& dnsTexts)
{
    QStringList found;
    QSet<QString> seen{QString()};
    for (const QString& text : dnsTexts)
        for (const QString& entry : GridTexts::decodeEntries(text, GridTexts::dns()))
            if (!seen.contains(entry.toCaseFolded())) {
                seen.insert(entry.toCaseFolded());
                found.append(entry);
            }
    return found;
}

QString winBulkChangeDNS::joinRows(const QStringList& rows)
{
    // Empty rows before the first entry leave no trace; later ones stay empty entries.
    qsizetype first = 0;
    while (first < rows.size() && rows.at(first).isEmpty())
        ++first;
    return GridTexts::encodeEntries(rows.mid(first), GridTexts::dns());
}

void winBulkChangeDNS::boxDNS_Open()
{
    const QList<int> rows = selectedRows();
    list()->setHeading(0, QStringLiteral("Change DNS Entries for %1 Domains").arg(rows.size()));
    QStringList texts;
    m_named.clear();
    for (int row : rows) {
        texts.append(m_domains->Cell(row, DomainRow::Dns));
        m_named.append({DomainRow::id(*m_domains, row), m_domains->Cell(row, DomainRow::Name)});
    }
    fillRows(distinctEntries(texts));
}

void winBulkChangeDNS::PushButton1_Action()
{
    if (list()->isEditing())
        list()->closeOpenEditor(true);
    // The domains the heading counted are the ones changed, found by their IDs: the idle lock or
    // a re-read of the library may have changed the selection and moved the records meanwhile.
    QHash<QString, qsizetype> found; // record index by ID, 0 while not found
    for (const NamedDomain& d : std::as_const(m_named))
        found.insert(d.id.toCaseFolded(), 0);
    for (qsizetype i = 1; i < m_library.myDomains.size(); ++i) {
        const auto it = found.find(m_library.myDomains.at(i).id.toCaseFolded());
        if (it != found.end() && *it == 0)
            *it = i;
    }
    // A re-read may also have brought their entries as another computer changed them: the edits
    // made here go onto the entries they have now.
    QStringList held;
    for (const NamedDomain& d : std::as_const(m_named))
        if (const qsizetype i = found.value(d.id.toCaseFolded()))
            held.append(m_library.myDomains.at(i).DNS);
    const QString joined = joinRows(rowsOnto(distinctEntries(held)));
    for (const qsizetype i : std::as_const(found))
        if (i > 0)
            m_library.myDomains[i].DNS = joined;
    for (int row = 0; row < m_domains->ListCount(); ++row)
        if (found.value(DomainRow::id(*m_domains, row).toCaseFolded()) > 0)
            m_domains->setCell(row, DomainRow::Dns, joined);
    QStringList gone;
    for (const NamedDomain& d : std::as_const(m_named))
        if (found.value(d.id.toCaseFolded()) == 0)
            gone.append(d.name);
    m_library.changed = true;
    emit changed();
    QWidget* window = parentWidget();
    accept();
    if (!gone.isEmpty())
        UserMessages::show(window, notChangedTitle(gone.size(), m_named.size()), notChangedText(gone),
                           UserMessages::Kind::Warning);
}

QString winBulkChangeDNS::notChangedTitle(qsizetype gone, qsizetype named)
{
    return gone < named ? QStringLiteral("Some Domains Were Not Changed") : QStringLiteral("No Domain Was Changed");
}

QString winBulkChangeDNS::notChangedText(const QStringList& gone)
{
    if (gone.size() == 1)
        return QStringLiteral("The domain %1 is no longer in the library, so its DNS entries were not changed.")
            .arg(gone.constFirst());
    return QStringLiteral("These domains are no longer in the library, so their DNS entries were not changed: %1.")
        .arg(gone.join(QStringLiteral(", ")));
}

void winBulkChangeDNS::deleteSelected()
{
    list()->RemoveAllSelected();
}

void winBulkChangeDNS::cellEditEnded(int row, int column)
{
    // A new entry is learnt as a DNS shortcut, whether or not the change is then made; the
    // shortcut list is stored in the library, so the library now has a change to save.
    const QString text = list()->Cell(row, column);
    if (!text.isEmpty() && !Globals::DNS.contains(text, Qt::CaseInsensitive)) {
        Globals::DNS.append(text);
        m_library.changed = true;
    }
    ShortcutListSheet::cellEditEnded(row, column);
}

void winBulkChangeDNS::showDNSPopup()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("dnsShortcutMenu"));
    menu.addAction(QStringLiteral("DNS Entry Shortcuts"))->setEnabled(false);
    for (qsizetype i = 1; i < Globals::DNS.size(); ++i)
        menu.addAction(MenuLabel::forText(Globals::DNS.at(i), menu.font()))->setData(Globals::DNS.at(i));
    PopupMenu::exec(menu, QCursor::pos(), [this](const QAction* chosen) { chooseShortcut(chosen->data().toString()); });
}

void winBulkChangeDNS::chooseShortcut(const QString& text)
{
    const int row = list()->ListIndex();
    if (row >= 0)
        list()->setCell(row, 0, text);
}
