/*
 * Lets the user map each column of a CSV file to a domain field, then imports the file into the
 * library. openOn fills the list with one row per column, taken from the header line or from the
 * widest line. Import re-reads the file into m_lines and prepares it in chunks on zero-delay
 * timers, with a progress bar in place of the buttons. It then commits everything to the library
 * in one call. m_running guards the run, and reject() clears it to stop one in progress.
 */
#include "csv/winImportDomainList.h"

#include "csv/CSVParser.h"
#include "csv/CsvSheet.h"
#include "platform/ListBox.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

winImportDomainList::winImportDomainList(DomainLibrary& library, QWidget* parent)
    : QDialog(parent)
    , m_library(library)
{
    CsvSheet::setUp(this, QStringLiteral("winImportDomainList"), QStringLiteral("Import from CSV"), Width, Height);
    m_staticText1 = CsvSheet::heading(this, QStringLiteral("Import Domain Library from CSV"), {20, 8, 246, 30});
    m_staticText1->setAlignment(Qt::AlignCenter);
    m_boxFields = CsvSheet::fieldList(this, {20, 44, 246, 287}, 24, QStringLiteral("50%,51%"));
    m_boxFields->setHasHeading(true);
    m_boxFields->setHeading(0, QStringLiteral("CSV Field Name"));
    m_boxFields->setHeading(1, QStringLiteral("Import To"));
    m_boxFields->setDefaultRowHeight(24);
    m_boxFields->setScrollBarHorizontal(false);
    // Row i is column i of the file: never sorted.
    m_boxFields->SortColumn = [](int) { return true; };
    // Column 1 of each filled row gets a drop-down triangle at a fixed spot, drawn in the variant
    // for the current light or dark appearance.
    m_boxFields->CellTextPaint = [this](ListBoxGraphics& g, int row, int column) {
        if (column == 1 && row < m_boxFields->ListCount() && g.painter)
            g.painter->drawPixmap(95, 5, Globals::isDarkAppearance() ? tridowndarkmode() : tridown());
        return false;
    };
    // The menu is not opened here: the single-shot timer calls showPopup 100 ms later, which reads
    // the selected row at that time; another click within the delay restarts the timer, so one
    // menu opens.
    m_boxFields->CellClick = [this](int, int column, int, int) {
        if (column == 1)
            m_tmrShowPopup->start();
        return false;
    };

    m_cancel = CsvSheet::button(this, QStringLiteral("PushButton2"), QStringLiteral("Cancel"), {77, 343, 69, 20});
    m_import = CsvSheet::button(this, QStringLiteral("PushButton1"), QStringLiteral("Import"), {158, 343, 98, 20});
    m_import->setDefault(true);
    m_checkBox1 = new QCheckBox(QStringLiteral("Use First Line in CSV File for Field Names"), this);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->setGeometry(20, 372, 246, 20);
    m_checkBox1->setChecked(true);
    QFont small = m_checkBox1->font();
    small.setPixelSize(11);
    m_checkBox1->setFont(small);
    // Shown in place of the buttons while a long file is imported.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(20, 343, 246, 20);
    m_progress->hide();

    m_tmrShowPopup = new QTimer(this);
    m_tmrShowPopup->setSingleShot(true);
    m_tmrShowPopup->setInterval(100);

    setTabOrder(m_import, m_cancel);
    setTabOrder(m_cancel, m_boxFields);
    setTabOrder(m_boxFields, m_checkBox1);

    connect(m_import, &QPushButton::clicked, this, &winImportDomainList::PushButton1_Action);
    connect(m_cancel, &QPushButton::clicked, this, &winImportDomainList::PushButton2_Action);
    connect(m_checkBox1, &QCheckBox::clicked, this, &winImportDomainList::CheckBox1_Action);
    connect(m_tmrShowPopup, &QTimer::timeout, this, &winImportDomainList::showPopup);
}

bool winImportDomainList::openOn(const QString& path, QString* error)
{
    theFile = path;
    return fillFromFile(error);
}

bool winImportDomainList::fillFromFile(QString* error)
{
    // The list is emptied first, so a refill drops any targets already chosen; with no file the
    // empty list counts as success.
    m_boxFields->DeleteAllRows();
    if (theFile.isEmpty())
        return true;
    const bool useHeader = m_checkBox1->isChecked();
    // Without a header line the widest line decides how many columns there are, so no column of
    // a longer line is left without a row.
    qsizetype columns = 0;
    CSVParser parser;
    parser.treatFirstLineAsHeaders = useHeader;
    // With a header line, each header field becomes a row whose target is guessed from its name;
    // line breaks inside a name are replaced for display.
    parser.headers = [this](qint64, const QStringList& fields) {
        for (const QString& field : fields)
            m_boxFields->AddRow({CsvImport::replaceLineEnds(field),
                                 CsvImport::targetText(CsvImport::autoTarget(field))});
    };
    // Example without a header: lines of 3, 5 and 4 fields leave columns at 5, giving rows Field 1
    // to Field 5, each set to not import.
    if (!useHeader)
        parser.newLine = [&columns](qint64, const QStringList& fields) { columns = qMax(columns, fields.size()); };
    m_boxFields->beginUpdate();
    const bool read = parser.parse(theFile, error);
    // These rows are added even when parsing failed, from whatever column count was reached.
    for (qsizetype i = 0; i < columns; ++i)
        m_boxFields->AddRow(
            {QStringLiteral("Field %1").arg(i + 1), CsvImport::targetText(CsvImport::Target::DoNotImport)});
    m_boxFields->endUpdate();
    return read;
}

QList<CsvImport::Target> winImportDomainList::mapping() const
{
    QList<CsvImport::Target> targets;
    // Row order is column order, so entry i is the target for field i of each line.
    for (int row = 0; row < m_boxFields->ListCount(); ++row)
        targets.append(CsvImport::targetFromText(m_boxFields->Cell(row, 1)));
    return targets;
}

void winImportDomainList::CheckBox1_Action()
{
    (void)fillFromFile(nullptr);
    // The refill discards earlier choices; focus then goes to the first row still set to not
    // import, which without a header line is row 0.
    for (int row = 0; row < m_boxFields->ListCount(); ++row) {
        if (CsvImport::targetFromText(m_boxFields->Cell(row, 1)) == CsvImport::Target::DoNotImport) {
            m_boxFields->setFocus();
            m_boxFields->setListIndex(row);
            break;
        }
    }
}

void winImportDomainList::showPopup()
{
    // Nothing opens without a selected row or while an import runs.
    if (m_boxFields->ListIndex() < 0 || m_running)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("importTargetMenu"));
    for (const QString& text : CsvImport::menuTexts()) {
        if (text == QLatin1String("-"))
            menu.addSeparator();
        else
            menu.addAction(text);
    }
    // The chosen item's text is written into the cell as is; mapping() later turns it back into a
    // target.
    PopupMenu::exec(menu, QCursor::pos(), [this](const QAction* chosen) { setTargetOfSelected(chosen->text()); });
}

void winImportDomainList::setTargetOfSelected(const QString& text)
{
    const int row = m_boxFields->ListIndex();
    if (row >= 0)
        m_boxFields->setCell(row, 1, text);
}

void winImportDomainList::PushButton1_Action()
{
    if (m_running)
        return;
    m_lines.clear();
    m_prepared.clear();
    m_next = 0;
    // The mapping is taken once here, so the run uses the targets shown when Import was pressed.
    m_mapping = mapping();
    if (!theFile.isEmpty()) {
        CSVParser parser;
        parser.treatFirstLineAsHeaders = m_checkBox1->isChecked();
        parser.newLine = [this](qint64, const QStringList& fields) { m_lines.append(fields); };
        QString error;
        if (!parser.parse(theFile, &error)) {
            // The file went away (or became unreadable) since the sheet opened: nothing is
            // imported, and the sheet stays for Cancel or another try once the file is back.
            m_lines.clear();
            UserMessages::show(this, QStringLiteral("The CSV file could not be read."), error, UserMessages::Kind::Warning);
            return;
        }
    }
    m_prepared.reserve(m_lines.size());
    m_running = true;
    m_import->hide();
    m_cancel->hide();
    m_boxFields->setEnabled(false);
    m_checkBox1->setEnabled(false);
    // The maximum is at least 1: with no lines a 0 to 0 range would make QProgressBar show its
    // busy indicator instead of an empty bar.
    m_progress->setRange(0, int(qMax<qsizetype>(1, m_lines.size())));
    m_progress->setValue(0);
    m_progress->show();
    // The first step runs only after control returns to the event loop, so the swapped-in progress
    // bar can be drawn first.
    QTimer::singleShot(0, this, &winImportDomainList::prepareStep);
}

void winImportDomainList::prepareStep()
{
    // A cancel clears m_running, so a step already queued ends the chain here.
    if (!m_running)
        return;
    // Example: 12000 lines take three steps, ending at 5000, 10000 and 12000, each value then
    // shown on the progress bar.
    const qsizetype end = qMin(m_lines.size(), m_next + LinesPerStep);
    for (; m_next < end; ++m_next) {
        CsvImport::Prepared line;
        // Lines whose outcome is not Ready are dropped and never reach the library.
        if (CsvImport::prepareLine(m_lines.at(m_next), m_mapping, line) == CsvImport::Outcome::Ready)
            m_prepared.append(std::move(line));
    }
    m_progress->setValue(int(m_next));
    if (m_next < m_lines.size())
        QTimer::singleShot(0, this, &winImportDomainList::prepareStep);
    else
        finishImport();
}

void winImportDomainList::finishImport()
{
    // The library is changed in one step, after every line was read, so a re-read of the library
    // while the file was being read can never mix the two.
    CsvImport::Committed done = CsvImport::commit(m_library, std::move(m_prepared));
    m_running = false;
    m_lines.clear();
    // The results are stored before accept() and imported(), so anything reacting to either reads
    // this run's figures.
    howManyAdded = int(done.indices.size());
    groupsCreated = done.groupsCreated;
    withoutGroup = done.withoutGroup;
    addedIndices = std::move(done.indices);
    accept();
    emit imported();
}

void winImportDomainList::PushButton2_Action()
{
    reject();
}

void winImportDomainList::reject()
{
    // Escape or Cancel while lines are being read stops the import before anything is added.
    m_running = false;
    m_lines.clear();
    m_prepared.clear();
    QDialog::reject();
}
