/*
 * Implements the main window's CSV commands. Importing opens a file, hands it to an import sheet,
 * and refreshes the sidebar or the list once the sheet reports it imported. The CSV export first
 * asks which fields to write, then asks for a file, and writes the rows currently in the domain
 * list. The plain-text report writes the same rows, with passwords and notes optional. Every file
 * is written through CsvExport::writePrivateFile, and a failure is shown to the user instead of
 * being returned.
 */
#include "mainwindow/winMain.h"

#include "csv/CsvExport.h"
#include "csv/CsvExportRows.h"
#include "csv/winExportDomainList.h"
#include "csv/winImportDomainList.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "platform/FileDialogs.h"
#include "platform/FileTypes.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"

// The main window's CSV commands: the import sheet, the CSV export with its field chooser, and
// the plain-text report.

bool winMain::_fileImport_Action()
{
    // An empty path means the user cancelled the dialog, so nothing is imported.
    const QString path = FileDialogs::openFile(this, QStringLiteral("Import from CSV"), FileTypes::dialogFilter("csv"));
    if (!path.isEmpty())
        importCsvFile(path);
    return false;
}

void winMain::importCsvFile(const QString& path)
{
    // While the window is locked the import is refused without any message.
    if (isLocked())
        return;
    auto* sheet = new winImportDomainList(m_library, this);
    // Once it is shown, the sheet frees itself when closed, so the window keeps no pointer to it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    // A sheet that cannot read the file was never shown, so it is deleted here directly rather
    // than through closing.
    if (!sheet->openOn(path, &error)) {
        delete sheet;
        UserMessages::show(this, QStringLiteral("The CSV file could not be read."), error, UserMessages::Kind::Warning);
        return;
    }
    connect(sheet, &winImportDomainList::imported, this, [this, sheet] {
        // Setting `changed` only when rows or groups were actually added keeps an import that
        // added nothing from marking the library as modified.
        if (sheet->howManyAdded > 0 || sheet->groupsCreated > 0)
            changed = true; // the next autosave keeps the import
        if (sheet->groupsCreated > 0) {
            // New groups need the whole sidebar rebuilt, and reselecting the stored group also
            // refills the domain list; otherwise refiltering the list is enough.
            groupsSidebar()->fillFromLibrary();
            groupsSidebar()->selectStoredGroup(showGroupSidebar); // refills the list
        } else {
            domainList()->refilter();
            // The badges are painted from the library's counts, which the import raised (the
            // library's own, and those of the groups it filled): paint them anew.
            m_boxGroups->viewport()->update();
        }
        updateDomainCountLabels();
        // The message is a warning whenever some imported rows ended up in no group; e.g. 10 added
        // with 2 without a group gives a warning, 10 with 0 gives information.
        UserMessages::show(this,
                           QStringLiteral("CSV Import Has Finished"),
                           CsvImport::finishedText(sheet->howManyAdded, sheet->withoutGroup),
                           sheet->withoutGroup > 0 ? UserMessages::Kind::Warning : UserMessages::Kind::Information);
    });
    sheet->open();
}

bool winMain::_fileExportDomainList_Action()
{
    // `instance` may hand back the same dialog on each call, so the connection below is
    // single-shot: each opening adds exactly one handler, and it removes itself after the first
    // `finished`.
    winExportDomainList* chooser = winExportDomainList::instance(this);
    connect(
        chooser,
        &QDialog::finished,
        this,
        [this, chooser] {
            // `doIt` stays false when the chooser was dismissed without confirming, so no save
            // dialog appears.
            if (!chooser->doIt)
                return;
            // The dialog adds ".csv" itself, so it asks before an existing file is replaced.
            const QString path = FileDialogs::saveFile(this,
                                                       QStringLiteral("Export to CSV"),
                                                       QStringLiteral("My Domain Library.csv"),
                                                       FileTypes::dialogFilter("csv"),
                                                       QStringLiteral("csv"));
            if (path.isEmpty())
                return;
            // Rows are taken from the domain list as it is shown, and the group names and IDs are
            // passed so each row's group can be written out.
            const QByteArray bytes = CsvExport::csv(CsvExportRows::rowsOf(*m_boxDomains),
                                                    chooser->chosen(),
                                                    m_library.domainGroups,
                                                    m_library.domainGroupIDs);
            QString error;
            if (!CsvExport::writePrivateFile(path, bytes, &error))
                UserMessages::show(this, QStringLiteral("The export failed."), error, UserMessages::Kind::Error);
        },
        Qt::SingleShotConnection);
    chooser->open();
    return false;
}

void winMain::exportDomainList(bool includePasswords, bool includeNotes)
{
    const QString path = FileDialogs::saveFile(this,
                                               QStringLiteral("Export Domain List"),
                                               QStringLiteral("My Domains.txt"),
                                               FileTypes::dialogFilter("text"));
    if (!path.isEmpty()) {
        // The report gets a trailing newline and is encoded as UTF-8 before it is written.
        const QString report = CsvExport::textReport(CsvExportRows::rowsOf(*m_boxDomains), includePasswords, includeNotes);
        QString error;
        if (!CsvExport::writePrivateFile(path, (report + QLatin1Char('\n')).toUtf8(), &error)) {
            UserMessages::show(this, QStringLiteral("The export failed."), error, UserMessages::Kind::Error);
            return;
        }
    }
    // The chooser is discarded when the user cancels the save dialog or the write succeeds, but
    // not after a failed write, which returns earlier.
    if (winExportDomainList* chooser = winExportDomainList::existing())
        chooser->deleteLater();
}
