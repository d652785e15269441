#include "mainwindow/winMain.h"

#include "domain/DomainRow.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/DomainSort.h"
#include "mainwindow/MainToolbar.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/ConnectionTest.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/ProgressWheel.h"
#include "platform/ShellCommand.h"
#include "platform/UserMessages.h"
#include "platform/editFieldSelector.h"
#include "whois/WhoisRecordWriter.h"
#include "whois/WhoisUpdateQueue.h"
#include "whois/winWhoIs.h"

#include <QApplication>
#include <QCheckBox>

#include <algorithm>

// The main window's WHOIS lookups: one at a time on request, and the automatic update of the
// marked domains. The work is done in src/whois; here the answers reach the rows, the detail
// pane and the user.

namespace {

// The last line whois printed, which is where it says why it gave up; cut short when long.
QString lastWords(const QString& output)
{
    constexpr qsizetype Longest = 200;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty())
            return line.size() > Longest ? line.left(Longest) + QChar(0x2026) : line;
    }
    return {};
}

QString failureText(const WhoisLookup::Result& result)
{
    const QString kept =
        QStringLiteral(" The registrar and expiration date of %1 were left as they were.").arg(result.target.name);
    switch (result.outcome) {
    case WhoisLookup::Outcome::NotStarted:
        return QStringLiteral("The whois program could not be started. Please make sure it is installed.") + kept;
    case WhoisLookup::Outcome::ErrorExit: {
        const QString said = lastWords(result.output);
        if (said.isEmpty())
            return QStringLiteral("The whois program ended with an error and printed nothing.") + kept;
        return QStringLiteral("The whois program ended with an error (\"%1\") and its answer holds no registrar and "
                              "no expiration date; it is under WhoIs Results.")
                   .arg(said) +
               kept;
    }
    default:
        return QStringLiteral("The answer holds no registrar and no expiration date; it is under WhoIs Results.") +
               kept;
    }
}

// A half answer (an answer always holds one part): which part it lacked, and that the stored
// one stays.
QString keptText(const WhoisRecordWriter::Parts& kept, const QString& name)
{
    if (kept.registrar)
        return QStringLiteral("The answer holds an expiration date but no registrar; it is under WhoIs Results. "
                              "The registrar of %1 was left as it was.")
            .arg(name);
    return QStringLiteral("The answer holds a registrar but no expiration date; it is under WhoIs Results. "
                          "The expiration date of %1 was left as it was.")
        .arg(name);
}

// The parts of record index the user changed since the lookup was asked: the record holds
// something else now, or the detail pane shows the record and its field holds something else
// (typed, not stored yet) or is being typed in. Whether the field still has the keyboard or not,
// an answer leaves them as the user has them; it fills only parts left as they were.
WhoisRecordWriter::Parts partsChangedSinceAsked(winMain& window, int index, const WhoisTarget& asked)
{
    const qvryDomain& record = window.library().myDomains.at(index);
    WhoisRecordWriter::Parts changed{record.registrar != asked.registrarAsked, record.expiration != asked.expiryAsked};
    const DetailPane* pane = window.detailPane();
    if (pane->record() == &record) {
        changed.registrar = changed.registrar || window.fldRegistrar()->text() != asked.registrarAsked ||
                            pane->isBeingTyped(DetailPane::Field::Registrar);
        changed.expiry = changed.expiry || window.fldExpires()->text() != asked.expiryAsked ||
                         pane->isBeingTyped(DetailPane::Field::Expiry);
    }
    return changed;
}

} // namespace

void winMain::setUpWhois()
{
    m_whoisLookup = new WhoisLookup(m_whoIsShell, m_tmrWhoIsTimeout, this);
    connect(m_whoisLookup, &WhoisLookup::finished, this, [this](const WhoisLookup::Result& result) {
        whoisLookupFinished(result);
        startWaitingLookup();
    });

    m_whoisQueue = new WhoisUpdateQueue(m_whoIsShellAutoUpdate, m_tmrWhoIsTimeoutAuto, this);
    connect(m_whoisQueue, &WhoisUpdateQueue::lookingUp, this, [this](const WhoisTarget& target) {
        runningAutoUpate = true;
        m_spnAutoUpdate->show();
        m_fldGroup->setText(QStringLiteral("Updating ") + target.name + QChar(0x2026));
    });
    connect(m_whoisQueue, &WhoisUpdateQueue::answered, this, &winMain::autoUpdateAnswered);
    connect(m_whoisQueue, &WhoisUpdateQueue::finished, this, &winMain::autoUpdateFinished);
    // Quitting in the middle of the queue ends its whois and forgets the rest.
    connect(qApp, &QCoreApplication::aboutToQuit, m_whoisQueue, &WhoisUpdateQueue::stop);
}

void winMain::showWhoIsResults()
{
    // One at a time: a second click while one is open does nothing.
    if (showingWHOIS)
        return;
    const MainToolbar::WhoIsPopover request = m_toolbar->whoIsPopover(whoIsTitle, whoIsText);
    auto* popover = new winWhoIs(this);
    popover->resize(winWhoIs::DesignWidth, request.height);
    popover->showResult(request.heading, request.query, request.text);
    connect(popover, &winWhoIs::answered, this, [this](const QString& heading, const QString& text) {
        whoIsTitle = heading;
        whoIsText = text;
    });
    connect(popover, &winWhoIs::closing, this, [this] {
        showingWHOIS = false;
    });
    showingWHOIS = true;
    popover->displayPopoverAt(request.anchor.x(), request.anchor.y(), 0);
}

int winMain::selectedRecordIndex() const
{
    if (m_boxDomains->SelCount() != 1)
        return 0;
    return DomainRow::recordIndex(*m_boxDomains, m_boxDomains->ListIndex());
}

// Manual lookup ---------------------------------------------------------------------------------

void winMain::whenConnected(const QString& command, std::function<void()> go)
{
    // The window goes on taking keys and clicks while ping runs; the command goes on when it
    // answers. An end of the program asked for meanwhile starts nothing and says nothing. Said
    // after the user went on to something else, it is a notice naming the command it answers.
    ConnectionTest::check(this, [this, command, go = std::move(go)](const ConnectionTest::Result& check) {
        if (check.connected())
            go();
        else if (!command.isEmpty() && !check.ending())
            UserMessages::show(this,
                               ConnectionTest::noConnectionTitle(),
                               ConnectionTest::noConnectionText(),
                               UserMessages::Kind::Error,
                               command);
    });
}

QString winMain::whoisCommandFor(const QString& name)
{
    return QStringLiteral("WhoIs for ") + name;
}

QString winMain::parseWhoIsResult(const QString& answer)
{
    return WhoisParser::parse(answer).joined();
}

bool winMain::_filePullWHOIS_Action()
{
    // The toolbar's "Update from WhoIs" comes here too. The domain chosen when it was asked for
    // is the one looked up, wherever the selection goes while the connection is checked.
    const WhoisTarget target = WhoisTarget::forRecord(m_library, selectedRecordIndex());
    whenConnected(whoisCommandFor(target.name), [this, target] { startWhoIsLookup(target); });
    return true;
}

void winMain::startWhoIsLookup(int recordIndex)
{
    startWhoIsLookup(WhoisTarget::forRecord(m_library, recordIndex));
}

void winMain::startWhoIsLookup(const WhoisTarget& asked)
{
    // Renamed or deleted since it was asked for: its name is no longer the one to look up.
    const int index = asked.resolve(m_library);
    if (index <= 0)
        return;
    const WhoisTarget target = asked.movedTo(m_library, index);
    if (m_whoisLookup->isRunning()) {
        // One whois at a time: this one starts when those before it have answered.
        const bool waiting = std::any_of(m_lookupsWaiting.cbegin(), m_lookupsWaiting.cend(), [&](const WhoisTarget& t) {
            return t.id == target.id && t.name == target.name;
        });
        const WhoisTarget& running = m_whoisLookup->target();
        if (!waiting && (target.id != running.id || target.name != running.name))
            m_lookupsWaiting.append(target);
        return;
    }
    if (!m_whoisLookup->start(target)) {
        DomainListController::showNotADomain(this, target.name, whoisCommandFor(target.name));
        return;
    }
    showWhoisBusy();
}

void winMain::startWaitingLookup()
{
    while (!m_lookupsWaiting.isEmpty() && !m_whoisLookup->isRunning())
        startWhoIsLookup(m_lookupsWaiting.takeFirst());
}

bool winMain::whoisLookupRunning() const
{
    return m_whoisLookup && m_whoisLookup->isRunning();
}

void winMain::showWhoisBusy()
{
    // The list and the bar under it go on taking keys and clicks: each answer goes to the record
    // it was asked for, by its ID, wherever the selection is when it comes. So "Getting WhoIs..."
    // stands beside the registrar only while that record is the one shown.
    const bool running = whoisLookupRunning();
    const bool forShown = running && m_whoisLookup->target().resolve(m_library) == selectedRecordIndex();
    m_fldGettingWhoIs->setVisible(forShown);
    m_spnGettingWhoIs->setVisible(forShown);
    m_toolbar->setWhoIsLookupRunning(running);
}

void winMain::whoIsShell_Completed()
{
    m_whoisLookup->shellCompleted();
}

void winMain::tmrWhoIsTimeout_Action()
{
    m_whoisLookup->timerFired();
}

void winMain::whoisLookupFinished(const WhoisLookup::Result& result)
{
    showWhoisBusy();
    // Whatever came of it, the list is sorted again after the lookup when a renamed domain waits
    // for it, or when the list is sorted by expiration (a new domain left without a date goes
    // first). Before any message: a box waits for its OK.
    const bool sortAfter =
        m_domainList->needToSort() || DomainSort::columnFor(m_library.sortBy) == DomainSort::ByExpiry;

    if (result.outcome != WhoisLookup::Outcome::TimedOut) {
        whoIsTitle = MainToolbar::WhoIsTitlePrefix + result.target.name;
        whoIsText = result.output;
    }
    // Deleted or renamed while whois ran: the answer is no longer this record's.
    const int index = result.outcome == WhoisLookup::Outcome::Answered ? result.target.resolve(m_library) : 0;
    WhoisRecordWriter::Parts kept;
    if (index > 0) {
        const WhoisRecordWriter::Parts userChanged = partsChangedSinceAsked(*this, index, result.target);
        kept = WhoisRecordWriter(m_library, m_boxDomains).writeLookup(index, result.answer, userChanged);
        changed = true;
        refreshShownWhoisFields(index, userChanged);
    }
    if (sortAfter)
        m_domainList->sortAgain();

    switch (result.outcome) {
    case WhoisLookup::Outcome::TimedOut:
        UserMessages::show(this,
                           QStringLiteral("WhoIs Timeout"),
                           QStringLiteral("The WhoIs query for this domain has timed out. This usually happens because "
                                          "the domain does not exist.\n\nSometimes the WhoIs query times out for other "
                                          "reasons (busy, etc.). If you are certaint that this domain exists, wait a "
                                          "few seconds and try again."),
                           UserMessages::Kind::Error,
                           result.target.name);
        return;
    case WhoisLookup::Outcome::Answered:
        // Unchanged fields would read as confirmed by the answer; say what it lacked.
        if (kept.any())
            UserMessages::show(this,
                               QStringLiteral("WhoIs Answer Incomplete"),
                               keptText(kept, result.target.name),
                               UserMessages::Kind::Warning,
                               result.target.name);
        return;
    default:
        UserMessages::show(this,
                           QStringLiteral("WhoIs Lookup Failed"),
                           failureText(result),
                           UserMessages::Kind::Error,
                           result.target.name);
        return;
    }
}

void winMain::refreshShownWhoisFields(int recordIndex, const WhoisRecordWriter::Parts& userChanged)
{
    // The record and its row hold the values already; the pane shows them when it shows the
    // record. A field the user changed keeps what it holds.
    if (detailPane()->record() == &m_library.myDomains[recordIndex])
        detailPane()->reloadShownFields(!userChanged.registrar, !userChanged.expiry);
}

// Automatic update ------------------------------------------------------------------------------

void winMain::autoUpdateDomains()
{
    // No ping at all when there is nothing to update.
    if (m_whoisQueue->isRunning() || !WhoisUpdateQueue::hasMarked(m_library))
        return;
    whenConnected(QString(), [this] {
        if (!m_whoisQueue->isRunning())
            m_whoisQueue->start(m_library);
    });
}

bool winMain::_domainUpdateDomainsfromWhoIs_Action()
{
    if (m_whoisQueue->isRunning())
        return true;
    whenConnected(QStringLiteral("Update Domains from WhoIs"), [this] {
        // Connected a moment ago: no second ping before the queue is built.
        if (!m_whoisQueue->isRunning())
            m_whoisQueue->start(m_library);
    });
    return true;
}

void winMain::whoIsShellAutoUpdate_Completed()
{
    m_whoisQueue->shellCompleted();
}

void winMain::tmrWhoIsTimeoutAuto_Action()
{
    m_whoisQueue->timerFired();
}

void winMain::autoUpdateAnswered(const WhoisTarget& target, const WhoisAnswer& answer)
{
    const int index = target.resolve(m_library);
    if (index <= 0)
        return;
    // Only parts that were found and differ are taken; the row then shows the record, and the
    // fields of the shown domain follow it, so a part that was not found never reaches them.
    const WhoisRecordWriter::Parts userChanged = partsChangedSinceAsked(*this, index, target);
    if (!WhoisRecordWriter(m_library, m_boxDomains).writeUpdate(index, answer, userChanged))
        return;
    changed = true;
    refreshShownWhoisFields(index, userChanged);
}

void winMain::autoUpdateFinished()
{
    m_spnAutoUpdate->hide();
    runningAutoUpate = false;
    const int row = m_boxGroups->ListIndex();
    m_fldGroup->setText(row >= 0 ? m_boxGroups->Cell(row, 0) : QStringLiteral("Domain Library"));
}

void winMain::btnAutoUpdateDomainInfo_Action()
{
    if (!userChanged)
        return;
    // The shown record, wherever the selection is.
    if (qvryDomain* record = detailPane()->record()) {
        record->autoUpdate = m_btnAutoUpdateDomainInfo->isChecked();
        changed = true;
    }
}
