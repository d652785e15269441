/*
 * Builds and runs the export field chooser. There is one shared sheet per run, created on first
 * request, and its check-box list starts with every CSV export field ticked. A click on a row
 * flips that row's box. Export or Cancel records the answer in doIt before ending the dialog with
 * its result, and chosen() then reads the boxes back in field order.
 */
#include "csv/winExportDomainList.h"

#include "csv/CsvSheet.h"
#include "csv/CsvExport.h"
#include "platform/ListBox.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// A QPointer turns null when the sheet is destroyed, so instance() then builds a fresh one.
QPointer<winExportDomainList> s_instance;
}

winExportDomainList* winExportDomainList::instance(QWidget* parent)
{
    // The parent is used only when the sheet is first made; later calls return the existing sheet
    // whatever parent they pass.
    if (!s_instance)
        s_instance = new winExportDomainList(parent);
    return s_instance;
}

winExportDomainList* winExportDomainList::existing()
{
    return s_instance;
}

winExportDomainList::winExportDomainList(QWidget* parent)
    : QDialog(parent)
{
    CsvSheet::setUp(this, QStringLiteral("winExportDomainList"), QStringLiteral("Export Domain List"), Width, Height);
    m_export = CsvSheet::button(this, QStringLiteral("PushButton1"), QStringLiteral("Export"), {136, 386, 98, 20});
    m_export->setDefault(true);
    m_cancel = CsvSheet::button(this, QStringLiteral("PushButton2"), QStringLiteral("Cancel"), {55, 386, 69, 20});
    m_staticText1 = CsvSheet::heading(this, QStringLiteral("Export Domain Library to CSV"), {20, 8, 226, 30});
    m_boxFields = CsvSheet::fieldList(this, {32, 47, 202, 327}, 22, QStringLiteral("18,101%"));
    m_boxFields->setHasHeading(false);
    m_boxFields->setColumnType(0, ListBox::TypeCheckBox);
    m_boxFields->beginUpdate();
    for (const QString& label : CsvExport::fieldLabels())
        m_boxFields->AddRow({QString(), label});
    m_boxFields->endUpdate();
    for (int row = 0; row < m_boxFields->ListCount(); ++row)
        m_boxFields->setCellCheck(row, 0, true);
    // A click anywhere on a row turns its box over, once. A click in the box's own column is
    // taken here whole, so the list's own check-box handling never turns it back.
    m_boxFields->CellClick = [this](int row, int column, int, int) {
        // Clicks outside the rows, such as row -1, are passed on untouched.
        if (row < 0 || row >= m_boxFields->ListCount())
            return false;
        m_boxFields->setCellCheck(row, 0, !m_boxFields->CellCheck(row, 0));
        return column == 0;
    };

    setTabOrder(m_export, m_cancel);
    setTabOrder(m_cancel, m_boxFields);
    connect(m_export, &QPushButton::clicked, this, &winExportDomainList::PushButton1_Action);
    connect(m_cancel, &QPushButton::clicked, this, &winExportDomainList::PushButton2_Action);
}

QList<bool> winExportDomainList::chosen() const
{
    QList<bool> states;
    // The result has as many entries as the smaller of FieldCount and the row count.
    for (int row = 0; row < CsvExport::FieldCount && row < m_boxFields->ListCount(); ++row)
        states.append(m_boxFields->CellCheck(row, 0));
    return states;
}

void winExportDomainList::PushButton1_Action()
{
    // doIt is set before done(), so a caller reading it after the dialog finishes sees this
    // answer.
    doIt = true;
    done(QDialog::Accepted);
}

void winExportDomainList::PushButton2_Action()
{
    doIt = false;
    done(QDialog::Rejected);
}

void winExportDomainList::reject()
{
    // Escape ends up here too, so it counts as Cancel and clears doIt.
    PushButton2_Action();
}
