/*
 * Builds the up-time scanner window and drives its settings and interval countdown. The controls
 * hold the live settings: each handler stores its value through keepSetting only while userChanged
 * is set. setup() clears userChanged while it loads Globals into the controls, so loading is never
 * taken for an edit. tmrScan ticks once a second into ScanCountdown. When the countdown runs out,
 * the timer stops and startRun(true) begins an interval run. Close hides the window rather than
 * ending scanning, and hands an interrupted ping's run on to the next domain.
 */
#include "scanner/winTest.h"

#include "platform/Anchor.h"
#include "platform/AppConfig.h"
#include "platform/ElidedLabel.h"
#include "platform/ProgressWheel.h"
#include "platform/ShellCommand.h"
#include "platform/SmtpSender.h"
#include "scanner/CarrierGateways.h"
#include "scanner/MailServerDialog.h"
#include "scanner/ScanTexts.h"
#include "scanner/StatusListDelegate.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The layout's design size, passed to every place() call so controls keep their distances to the
// edges they are locked to.
const QSize DesignSize(412, 405);
const QString SelectCarrier = QStringLiteral("Select Carrier");

// Creates a T parented to parent and gives it name as its object name.
template <typename T> T* make(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

winTest::winTest(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("winTest"));
    setWindowTitle(QStringLiteral("Server Uptime Test"));
    resize(DesignSize);
    setMinimumSize(375, 275);
    setMaximumSize(32000, 32000);
    // The redirect address is read once, when the window is made.
    redirectAddress = AppConfig::redirectAddress();
    buildControls();

    // The window starts unticked: alert settings and minutes disabled, no countdown.
    btnScanInterval->setChecked(false);
    // userChanged is still false from its initializer, so these handler calls only set enabled
    // states and store nothing.
    applyIntervalStates();
    btnText_Action();
    btnEmail_Action();
    calledFromInterval = false;
}

winTest::~winTest() = default;

void winTest::buildControls()
{
    using namespace Anchor;
    // Places a direct child of the window by its rectangle in the design size.
    const auto at = [](QWidget* w, int x, int y, int width, int height, Edges locks) {
        place(w, QRect(x, y, width, height), locks, DesignSize);
    };

    btnClose = make<QPushButton>(this, "btnClose");
    btnClose->setText(QStringLiteral("Close"));
    btnClose->setDefault(true);
    at(btnClose, 277, 214, 115, 20, Right | Bottom);

    btnScanA = make<QPushButton>(this, "btnScanA");
    btnScanA->setText(QStringLiteral("Scan Again"));
    btnScanA->setAutoDefault(false);
    at(btnScanA, 20, 214, 103, 20, Left | Bottom);

    // Cut short with "…" where the system font needs more than the label's 66 pixels.
    auto* scanning = make<ElidedLabel>(this, "fldScanning");
    scanning->setElided(true);
    fldScanning = scanning;
    fldScanning->setText(QStringLiteral("Scanning..."));
    QFont small = fldScanning->font();
    small.setPointSize(11);
    fldScanning->setFont(small);
    at(fldScanning, 155, 214, 66, 20, Left | Bottom);
    fldScanning->hide();

    arwScanning = make<ProgressWheel>(this, "arwScanning");
    at(arwScanning, 135, 216, 16, 16, Left | Bottom);
    arwScanning->hide();

    boxStatus = make<QTreeWidget>(this, "boxStatus");
    boxStatus->setColumnCount(2);
    boxStatus->setHeaderLabels({QStringLiteral("Domain Library"), QStringLiteral("Status")});
    boxStatus->setRootIsDecorated(false);
    boxStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    boxStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    boxStatus->setIconSize(QSize(22, 22));
    boxStatus->setUniformRowHeights(true);
    boxStatus->setDragEnabled(false);
    boxStatus->header()->setSectionsMovable(false);
    // The name column takes what the status column (a fifth of the design width) leaves.
    boxStatus->header()->setStretchLastSection(false);
    boxStatus->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    boxStatus->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Integer division makes the Status column 74 px wide.
    boxStatus->header()->resizeSection(1, 372 / 5);
    boxStatus->header()->setSectionsClickable(true);
    // The delegate is parented to the tree, so it is deleted along with it.
    boxStatus->setItemDelegate(new StatusListDelegate(boxStatus));
    at(boxStatus, 20, 14, 372, 193, Left | Top | Right | Bottom);

    pingShell = new ShellCommand(this);
    pingShell->setObjectName(QStringLiteral("pingShell"));
    tmrTimeOut = new QTimer(this);
    tmrTimeOut->setObjectName(QStringLiteral("tmrTimeOut"));
    // Single shot: each start fires at most once, rather than repeating.
    tmrTimeOut->setSingleShot(true);
    tmrTimeOut->setInterval(4500);
    tmrScan = new QTimer(this);
    tmrScan->setObjectName(QStringLiteral("tmrScan"));
    // Repeats every second; each tick is one countdown step.
    tmrScan->setInterval(1000);

    btnScanInterval = make<QCheckBox>(this, "btnScanInterval");
    btnScanInterval->setText(QStringLiteral("Scan Every"));
    at(btnScanInterval, 30, 253, 91, 20, Left | Bottom);

    grpScanSettings = make<QGroupBox>(this, "grpScanSettings");
    at(grpScanSettings, 20, 283, 372, 112, Left | Right | Bottom);
    const QSize groupSize(372, 112);
    // For example, Label2 at window point (20, 293) lands at (0, 10) inside the group.
    const auto in = [&](QWidget* w, int x, int y, int width, int height, Edges locks) {
        // The group's children sit at window places less the group's own corner.
        place(w, QRect(x - 20, y - 283, width, height), locks, groupSize);
    };

    Label2 = make<QLabel>(grpScanSettings, "Label2");
    Label2->setText(QStringLiteral("If a domain is unreachable, do the following:"));
    Label2->setAlignment(Qt::AlignCenter);
    in(Label2, 20, 293, 372, 20, Left | Top | Right);

    btnText = make<QCheckBox>(grpScanSettings, "btnText");
    btnText->setText(QStringLiteral("Text:"));
    in(btnText, 32, 325, 58, 20, Left | Top);

    btnEmail = make<QCheckBox>(grpScanSettings, "btnEmail");
    btnEmail->setText(QStringLiteral("Email:"));
    in(btnEmail, 32, 357, 58, 20, Left | Top);

    fldText = make<QLineEdit>(grpScanSettings, "fldText");
    fldText->setPlaceholderText(QStringLiteral("Phone Number"));
    in(fldText, 93, 325, 169, 22, Left | Top);

    fldEmail = make<QLineEdit>(grpScanSettings, "fldEmail");
    fldEmail->setPlaceholderText(QStringLiteral("Email Address"));
    in(fldEmail, 94, 356, 190, 22, Left | Top | Right);

    popCarrier = make<QComboBox>(grpScanSettings, "popCarrier");
    popCarrier->addItem(SelectCarrier);
    // Index 0 is "Select Carrier" and index 1 is the separator, so carriers start at index 2.
    // setup()'s search relies on this.
    popCarrier->insertSeparator(1);
    for (const CarrierGateways::Carrier& carrier : CarrierGateways::all())
        popCarrier->addItem(carrier.name);
    popCarrier->setCurrentIndex(0);
    in(popCarrier, 270, 326, 110, 20, Left | Top);

    // The user's own mail account for the e-mail and text alerts.
    btnMailServer = make<QPushButton>(grpScanSettings, "btnMailServer");
    btnMailServer->setText(QStringLiteral("Mail Server..."));
    btnMailServer->setAutoDefault(false);
    in(btnMailServer, 290, 356, 90, 22, Top | Right);

    lblMinutes = make<QLabel>(this, "lblMinutes");
    lblMinutes->setText(QStringLiteral("Minutes"));
    at(lblMinutes, 153, 253, 52, 20, Left | Bottom);

    fldMinutes = make<QLineEdit>(this, "fldMinutes");
    fldMinutes->setAlignment(Qt::AlignCenter);
    at(fldMinutes, 121, 253, 28, 22, Left | Bottom);

    Separator1 = make<QFrame>(this, "Separator1");
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    at(Separator1, 0, 243, 412, 4, Left | Right | Bottom);

    lblNextScan = make<QLabel>(this, "lblNextScan");
    lblNextScan->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont smallSystem = lblNextScan->font();
    smallSystem.setPointSizeF(smallSystem.pointSizeF() * 0.85);
    lblNextScan->setFont(smallSystem);
    at(lblNextScan, 247, 254, 136, 20, Right | Bottom);

    MailSocket = new SmtpSender(this);
    MailSocket->setObjectName(QStringLiteral("MailSocket"));

    setTabOrder(boxStatus, btnScanA);
    setTabOrder(btnScanA, btnClose);
    setTabOrder(btnClose, btnScanInterval);
    setTabOrder(btnScanInterval, fldMinutes);
    setTabOrder(fldMinutes, btnText);
    setTabOrder(btnText, fldText);
    setTabOrder(fldText, popCarrier);
    setTabOrder(popCarrier, btnEmail);
    setTabOrder(btnEmail, fldEmail);
    setTabOrder(fldEmail, btnMailServer);

    // Close takes the same path as reject(), through PushButton1_Action.
    connect(btnClose, &QPushButton::clicked, this, &winTest::PushButton1_Action);
    connect(btnScanA, &QPushButton::clicked, this, &winTest::btnScanA_Action);
    connect(pingShell, &ShellCommand::completed, this, &winTest::pingShell_Completed);
    connect(tmrTimeOut, &QTimer::timeout, this, &winTest::tmrTimeOut_Action);
    connect(tmrScan, &QTimer::timeout, this, &winTest::tmrScan_Action);
    connect(btnScanInterval, &QCheckBox::toggled, this, &winTest::btnScanInterval_Action);
    connect(fldMinutes, &QLineEdit::textChanged, this, &winTest::fldMinutes_TextChange);
    connect(btnText, &QCheckBox::toggled, this, &winTest::btnText_Action);
    connect(btnEmail, &QCheckBox::toggled, this, &winTest::btnEmail_Action);
    // These three edits are stored only when the user makes them. While setup() fills the fields,
    // userChanged is false and nothing is stored.
    connect(fldText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (userChanged)
            keepSetting(Globals::autoScanTextNumber, text);
    });
    connect(fldEmail, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (userChanged)
            keepSetting(Globals::autoScanEmailAddress, text);
    });
    connect(popCarrier, &QComboBox::currentIndexChanged, this, [this] {
        if (userChanged)
            keepSetting(Globals::autoScanTextCarrier, carrierName());
    });
    // A failed alert mail raises no dialog; it goes to the scanner log.
    connect(MailSocket, &SmtpSender::failed, this, [this](const QString& reason) {
        logAlertProblem(QStringLiteral("Alert e-mail failed: %1").arg(reason));
    });
    connect(btnMailServer, &QPushButton::clicked, this, [this] {
        // settingsChanged is raised only when the dialog reports a change.
        if (MailServerDialog::edit(this))
            emit settingsChanged();
    });
    connect(boxStatus, &QTreeWidget::itemDoubleClicked, this, &winTest::boxStatus_DoubleClick);
    connect(boxStatus->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the column that is already sorted ascending flips it to descending. A new
        // column, or one sorted descending, sorts ascending. For example, three clicks on Status
        // give ascending, descending, then ascending.
        const Qt::SortOrder order = column == m_sortColumn && boxStatus->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_sortColumn = column;
        boxStatus->header()->setSortIndicatorShown(true);
        boxStatus->sortItems(column, order);
    });
}

template <class T, class U> void winTest::keepSetting(T& setting, const U& value)
{
    // Storing a value equal to the current one raises nothing, because changeSetting reports
    // whether the value changed.
    if (Globals::changeSetting(setting, value))
        emit settingsChanged();
}

QString winTest::carrierName() const
{
    // The visible item text, so the unselected state gives "Select Carrier".
    return popCarrier->currentText();
}

void winTest::setHeading(const QString& group)
{
    // Both labels must be given again, so "Status" is repeated.
    boxStatus->setHeaderLabels({group, QStringLiteral("Status")});
}

void winTest::setup()
{
    // userChanged stays false for the whole load. The toggled and textChanged handlers fired below
    // then store nothing and emit no autoScanChanged.
    userChanged = false;
    btnScanInterval->setChecked(Globals::autoScan);
    // A new text runs fldMinutes_TextChange, which restarts the countdown while the box is ticked.
    fldMinutes->setText(QString::number(Globals::autoScanMinutes));
    applyIntervalStates();
    // Whatever the handlers above left, the countdown runs exactly when both settings ask for it;
    // a countdown already running keeps its place.
    if (Globals::autoScan && Globals::autoScanMinutes > 0) {
        if (!m_countdown.isRunning())
            m_countdown.start(std::min(Globals::autoScanMinutes, ScanTexts::MaxMinutes));
        tmrScan->start();
    } else {
        tmrScan->stop();
    }
    btnText->setChecked(Globals::autoScanText);
    fldText->setText(Globals::autoScanTextNumber);
    // A stored carrier that names no item (cleared, or "Select Carrier") selects none: the text
    // alert must never go to the carrier that happened to be chosen before.
    int carrier = 0;
    // The search starts at 2 to skip "Select Carrier" and the separator, and ignores letter case.
    // A stored empty name matches nothing and leaves index 0.
    for (int i = 2; i < popCarrier->count(); ++i)
        if (popCarrier->itemText(i).compare(Globals::autoScanTextCarrier, Qt::CaseInsensitive) == 0) {
            carrier = i;
            break;
        }
    popCarrier->setCurrentIndex(carrier);
    btnEmail->setChecked(Globals::autoScanEmail);
    fldEmail->setText(Globals::autoScanEmailAddress);
    // Called directly because setChecked emits toggled only when the state changes, and the
    // fields' enabled states must follow either way.
    btnText_Action();
    btnEmail_Action();
    // From here on, control edits are stored as settings.
    userChanged = true;
}

void winTest::applyIntervalStates()
{
    const bool on = btnScanInterval->isChecked();
    grpScanSettings->setEnabled(on);
    fldMinutes->setEnabled(on);
    // The next-scan label shows only while the box is ticked and the countdown timer is active.
    lblNextScan->setVisible(on && tmrScan->isActive());
}

void winTest::btnScanInterval_Action()
{
    const bool on = btnScanInterval->isChecked();
    if (on)
        setupIntervalScan();
    else
        tmrScan->stop();
    applyIntervalStates();
    // Only a user's toggle stores autoScan and emits autoScanChanged. setup()'s own setChecked
    // does neither.
    if (userChanged) {
        keepSetting(Globals::autoScan, on);
        emit autoScanChanged();
    }
}

void winTest::fldMinutes_TextChange()
{
    // Each edit restarts the countdown from the full new interval. A text below one minute stops
    // the countdown and hides the label.
    if (btnScanInterval->isChecked())
        setupIntervalScan();
    // "Minute" is used only for exactly 1, as in "1", "1.0" or "1e0". "1.5" shows "Minutes" even
    // though the interval counts 1.
    lblMinutes->setText(ScanTexts::toNumber(fldMinutes->text()) == 1.0 ? QStringLiteral("Minute")
                                                                       : QStringLiteral("Minutes"));
    if (userChanged)
        keepSetting(Globals::autoScanMinutes, ScanTexts::wholeMinutes(fldMinutes->text()));
}

void winTest::btnText_Action()
{
    fldText->setEnabled(btnText->isChecked());
    if (userChanged)
        keepSetting(Globals::autoScanText, btnText->isChecked());
}

void winTest::btnEmail_Action()
{
    fldEmail->setEnabled(btnEmail->isChecked());
    if (userChanged)
        keepSetting(Globals::autoScanEmail, btnEmail->isChecked());
}

void winTest::setupIntervalScan()
{
    // Stopped first, so a failed start leaves no timer ticking against a stopped countdown.
    tmrScan->stop();
    if (m_countdown.start(ScanTexts::wholeMinutes(fldMinutes->text())))
        tmrScan->start();
    else
        lblNextScan->hide();
}

void winTest::tmrScan_Action()
{
    // step() turns true after 60 × m ticks. The timer stops so no step happens during the run, and
    // finishUp re-arms it.
    if (m_countdown.step()) {
        lblNextScan->setText(QStringLiteral("Scanning Now"));
        emit nextScanChanged(QStringLiteral("Now"));
        tmrScan->stop();
        startRun(true);
        return;
    }
    lblNextScan->setText(m_countdown.text());
    // Each tick shows or hides the label to match the tick box.
    lblNextScan->setVisible(btnScanInterval->isChecked());
    emit nextScanChanged(m_countdown.text());
}

void winTest::PushButton1_Action()
{
    // The ping in progress is dropped; the run goes on with the next domain in the background.
    timedOut = true;
    // Read before close() stops the ping, so the check below knows whether a ping was cut short.
    const bool wasPinging = pingShell->isRunning();
    pingShell->close();
    endUsersConnectionCheck();
    tmrTimeOut->stop();
    // Outages found so far are dropped, so a run that goes on after Close starts with an empty
    // down list.
    foundDown = false;
    downDomains.clear();
    // Autoscan is switched off when the box is unticked or the minutes are under one. A ticked box
    // with valid minutes keeps scanning while the window is hidden.
    if (!btnScanInterval->isChecked() || ScanTexts::wholeMinutes(fldMinutes->text()) < 1)
        keepSetting(Globals::autoScan, false);
    emit autoScanChanged();
    hide();
    if (wasPinging && m_running)
        QTimer::singleShot(0, this, [this, run = m_runSerial] {
            if (run == m_runSerial && m_running)
                moveOn();
        });
}

void winTest::reject()
{
    // Escape and the window manager's close both mean the Close button.
    PushButton1_Action();
}

void winTest::showWithin(QWidget* mainWindow)
{
    // Passing windowFlags() keeps the sheet flags, since setParent with only a parent resets a
    // widget's flags.
    if (mainWindow && parentWidget() != mainWindow)
        setParent(mainWindow, windowFlags());
    setWindowModality(Qt::WindowModal);
    // exec() runs a local event loop that ends when the dialog is hidden, which is what Close
    // does.
    exec();
}
