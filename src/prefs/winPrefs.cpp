#include "prefs/winPrefs.h"

#include "platform/ALCalendar.h"
#include "platform/ALCalendarKit.h"
#include "platform/Canvas.h"
#include "platform/editFieldSelector.h"
#include "platform/Menu.h"
#include "platform/Pictures.h"
#include "platform/Sounds.h"
#include "platform/WindowPlacement.h"
#include "prefs/prefsToolbar.h"
#include "store/Globals.h"
#include "store/ReLoginInterval.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <functional>

namespace {

QPointer<winPrefs> s_open;
winPrefs::Host* s_host = nullptr;

// The page panel sits at (1, 1) of the content area; the form's places are content coordinates.
constexpr QPoint PanelOrigin(1, 1);
constexpr QPoint GroupOrigin(18, 111);

template<class T>
T* control(QWidget* parent, const char* name, QRect place, QPoint origin)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(place.translated(-origin));
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect place, QPoint origin)
{
    QLabel* l = control<QLabel>(parent, name, place, origin);
    l->setText(text);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, QRect place, QPoint origin)
{
    QCheckBox* box = control<QCheckBox>(parent, name, place, origin);
    box->setText(caption);
    return box;
}

void smallFont(QLabel* l)
{
    QFont font = l->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    l->setFont(font);
    l->setWordWrap(true);
}

QLineEdit* passwordField(QWidget* page, const char* name, QRect place)
{
    QLineEdit* field = control<QLineEdit>(page, name, place, PanelOrigin);
    field->setEchoMode(QLineEdit::Password);
    field->setEnabled(false);
    return field;
}

} // namespace

void winPrefs::setHost(Host* host)
{
    s_host = host;
}

winPrefs::Host* winPrefs::host()
{
    return s_host;
}

winPrefs* winPrefs::instance()
{
    if (!current())
        s_open = new winPrefs();
    return s_open;
}

winPrefs* winPrefs::current()
{
    // A closed window is gone for its callers, even before it is deleted.
    return s_open && !s_open->m_closed ? s_open.data() : nullptr;
}

template <class T> void winPrefs::keepSetting(T& setting, const T& value)
{
    // These take effect at once, before the close saves the rest: the library is marked changed,
    // so the autosave or the idle lock's save keeps them even when the close never comes.
    if (Globals::changeSetting(setting, value) && s_host)
        s_host->markChanged();
}

void winPrefs::showWindow()
{
    // While the library is locked, its settings (and its password) are out of reach.
    if (s_host && s_host->isLocked())
        return;
    winPrefs* prefs = instance();
    prefs->show();
    prefs->raise();
    prefs->activateWindow();
}

namespace {
QString s_soundFolderForTests;
}

QString winPrefs::soundFolder()
{
    if (!s_soundFolderForTests.isEmpty())
        return s_soundFolderForTests;
    return QStringLiteral("/usr/share/sounds/freedesktop/stereo");
}

void winPrefs::useSoundFolderForTests(const QString& folder)
{
    s_soundFolderForTests = folder;
}

const QStringList& winPrefs::excludedCalendarTitles()
{
    static const QStringList titles{QStringLiteral("Siri Found in Apps"),
                                    QStringLiteral("Found in Natural Language"),
                                    QStringLiteral("Birthdays"),
                                    QStringLiteral("US Holidays")};
    return titles;
}

winPrefs::winPrefs()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("winPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    createControls();

    // Each control's own open step comes before the window's, as the settings rely on.
    btnDropbox_Open();
    btnStatusItem_Open();
    popCalendar_Open();
    popAudioFile_Open();

    connect(m_prefsToolbar1, &prefsToolbar::Action, this, &winPrefs::prefsToolbar1_Action);
    connect(m_btnSynciCal, &QCheckBox::toggled, this, &winPrefs::btnSynciCal_Action);
    connect(m_popRequireLogin, &QComboBox::currentIndexChanged, this, &winPrefs::popRequireLogin_Change);
    // "Select a Calendar" chosen is the user's word that no calendar is to be synced, even while
    // the window shows it for a stored calendar that is not offered here.
    connect(m_popCalendar, &QComboBox::activated, this, [this](int row) { m_calendarCleared = row == 0; });
    connect(m_btnRequireLogin, &QCheckBox::toggled, this, &winPrefs::btnRequireLogin_Action);
    connect(m_btnRestrict, &QCheckBox::toggled, this, &winPrefs::btnRestrict_Action);
    connect(m_btnStatusItem, &QCheckBox::toggled, this, &winPrefs::btnStatusItem_Action);
    connect(m_popAudioFile, &QComboBox::currentIndexChanged, this, &winPrefs::popAudioFile_Change);
    connect(m_popAlarmType, &QComboBox::currentIndexChanged, this, &winPrefs::popAlarmType_Change);

    addMenuHandler(QStringLiteral("fileClose"), this, &winPrefs::_fileClose_Action);
    addMenuHandler(QStringLiteral("windowMinimize"), this, &winPrefs::_windowMinimize_Action);
    Menu::instance()->attachShortcuts(this);
    addKeys();

    Event_Open();
    m_dropboxAtOpen = m_btnDropbox->isChecked();
    m_playSoundsAtOpen = m_btnStatusItem->isChecked();
    m_requireLoginAtOpen = m_btnRequireLogin->isChecked();
    m_intervalRowAtOpen = m_popRequireLogin->currentIndex();
    m_shownAtOpen = shownSettings();
    m_timeOutAtOpen = m_fldTimeOutWait->text();
    WindowPlacement::centreOnMainScreen(this);
}

winPrefs::~winPrefs() = default;

void winPrefs::createControls()
{
    m_prefsToolbar1 = new prefsToolbar(this);
    m_prefsToolbar1->move(0, 0);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    m_PagePanel1 = new QStackedWidget(content);
    m_PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    m_PagePanel1->setGeometry(1, 1, 395, 268);
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget(m_PagePanel1);
        pages[i]->setObjectName(QStringLiteral("page%1").arg(i));
        m_PagePanel1->addWidget(pages[i]);
    }

    // General
    QWidget* p = pages[0];
    m_btnAutoUpdate = checkBox(p, "btnAutoUpdate", QStringLiteral("Check for Updates"), {15, 13, 143, 20}, PanelOrigin);
    m_btnDropbox = checkBox(p, "btnDropbox", QStringLiteral("Link to Dropbox"), {210, 13, 173, 20}, PanelOrigin);
    Canvas* dropboxPicture = control<Canvas>(p, "Canvas1", {340, 7, 32, 32}, PanelOrigin);
    dropboxPicture->setBackdrop(dropbox());
    dropboxPicture->setFocusPolicy(Qt::NoFocus);
    m_btnStatusItem = checkBox(p, "btnStatusItem", QStringLiteral("Play Sounds"), {15, 44, 103, 20}, PanelOrigin);
    m_btnAutoGet = checkBox(p, "btnAutoGet", QStringLiteral("Get WhoIs Automatically"), {15, 76, 189, 20}, PanelOrigin);
    smallFont(label(p,
                    "StaticText21",
                    QStringLiteral("Update expiration and registrar when domain is added or changed."),
                    {22, 99, 371, 19},
                    PanelOrigin));
    label(p, "StaticText10", QStringLiteral("Scanner Timeout:"), {15, 128, 114, 20}, PanelOrigin);
    m_fldTimeOutWait = control<QLineEdit>(p, "fldTimeOutWait", {134, 128, 45, 22}, PanelOrigin);
    m_fldTimeOutWait->setText(QStringLiteral("4.5"));
    label(p, "StaticText12", QStringLiteral("Seconds"), {186, 128, 53, 20}, PanelOrigin);
    smallFont(label(p,
                    "StaticText11",
                    QStringLiteral("How long to wait for connection before assuming server is down."),
                    {22, 152, 362, 17},
                    PanelOrigin));

    // Calendar Sync
    p = pages[1];
    m_btnSynciCal = checkBox(p, "btnSynciCal", QStringLiteral("Sync Expiration Dates"), {15, 13, 264, 20}, PanelOrigin);
    smallFont(label(p,
                    "StaticText14",
                    QStringLiteral("Domain name expiration dates will be synced to Calendar."),
                    {23, 34, 341, 19},
                    PanelOrigin));
    label(p, "Label1", QStringLiteral("Sync to Calendar:"), {21, 80, 112, 20}, PanelOrigin);
    m_popCalendar = control<QComboBox>(p, "popCalendar", {145, 80, 231, 20}, PanelOrigin);
    m_popCalendar->setEnabled(false);

    // The page no button leads to.
    QLabel* soon = label(pages[2],
                         "StaticText16",
                         QStringLiteral("A Companion iPhone App Will Be Released Soon"),
                         {1, 51, 395, 20},
                         PanelOrigin);
    soon->setAlignment(Qt::AlignCenter);

    // Security
    p = pages[3];
    QLabel* encrypted =
        label(p, "StaticText17", QStringLiteral("Your Domain Library is Always Encrypted"), {12, 6, 360, 27}, PanelOrigin);
    // 18 pixels, or smaller when the system's bold face would not fit the line.
    QFont big = encrypted->font();
    big.setBold(true);
    for (int px = 18; px > 10; --px) {
        big.setPixelSize(px);
        if (QFontMetrics(big).horizontalAdvance(encrypted->text()) <= encrypted->width())
            break;
    }
    encrypted->setFont(big);
    QLabel* only = label(p,
                         "StaticText18",
                         QStringLiteral("Only Quillory can read your data. You can lock this program with a password to "
                                        "prevent access."),
                         {18, 34, 354, 42},
                         PanelOrigin);
    only->setWordWrap(true);
    m_btnRestrict = checkBox(p, "btnRestrict", QStringLiteral("Lock Domain Library"), {18, 88, 151, 20}, PanelOrigin);
    m_grpRequireAuth = control<QGroupBox>(p, "grpRequireAuth", {18, 111, 358, 140}, PanelOrigin);
    m_grpRequireAuth->setEnabled(false);
    QWidget* g = m_grpRequireAuth;
    m_cnvLock = control<Canvas>(g, "cnvLock", {18, 124, 79, 91}, GroupOrigin);
    m_cnvLock->setBackdrop(lock1());
    m_cnvLock->setFocusPolicy(Qt::NoFocus);
    // Changing or switching off a password asks for the one in use; the row shows only when one is set.
    m_lblPasswordCurrent = label(g, "StaticText22", QStringLiteral("Current:"), {105, 120, 76, 20}, GroupOrigin);
    m_fldPasswordCurrent = passwordField(p, "fldPasswordCurrent", {181, 119, 183, 22});
    label(g, "StaticText19", QStringLiteral("Password:"), {105, 148, 76, 20}, GroupOrigin);
    m_fldPassword = passwordField(p, "fldPassword", {181, 147, 183, 22});
    label(g, "StaticText20", QStringLiteral("Confirm:"), {105, 176, 76, 20}, GroupOrigin);
    m_fldPasswordConfirm = passwordField(p, "fldPasswordConfirm", {181, 175, 183, 22});
    m_btnRequireLogin =
        checkBox(g, "btnRequireLogin", QStringLiteral("Require login again after "), {32, 217, 185, 20}, GroupOrigin);
    m_popRequireLogin = control<QComboBox>(g, "popRequireLogin", {221, 217, 143, 20}, GroupOrigin);
    m_popRequireLogin->addItems(ReLoginInterval::texts());
    m_popRequireLogin->setCurrentIndex(0);

    // The older alarm settings: never shown, but loaded and stored back so they pass through each save.
    QWidget* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("legacyAlarm"));
    hidden->hide();
    label(hidden, "StaticText1", QStringLiteral("Assign Alarm:"), {547, -332, 88, 18}, {});
    m_popAlarmType = control<QComboBox>(hidden, "popAlarmType", {650, -335, 236, 20}, {});
    m_popAlarmType->addItems({QStringLiteral("None"), QStringLiteral("Message with sound"), QStringLiteral("Email")});
    m_popAlarmType->setCurrentIndex(0);
    m_fldDays = control<editFieldSelector>(hidden, "fldDays", {650, -306, 37, 22}, {});
    m_fldDays->setText(QStringLiteral("1"));
    m_fldDays->setAlignment(Qt::AlignCenter);
    label(hidden, "StaticText2", QStringLiteral("Days Before Domain Expires"), {699, -306, 187, 20}, {});
    label(hidden, "StaticText3", QStringLiteral("Sound:"), {591, -278, 44, 18}, {});
    m_popAudioFile = control<QComboBox>(hidden, "popAudioFile", {650, -278, 236, 20}, {});
    m_popAudioFile->setEnabled(false);
    label(hidden, "StaticText4", QStringLiteral("Email Address:"), {547, -251, 92, 20}, {});
    m_fldEmail = control<editFieldSelector>(hidden, "fldEmail", {650, -251, 236, 22}, {});
    m_fldEmail->setEnabled(false);

    content->setGeometry(0, m_prefsToolbar1->sizeHint().height(), 395, 270);
}

void winPrefs::addKeys()
{
    // As in any window with pages: Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab
    // and Ctrl+Page Up to the one before, each as a click on its toolbar button would. Escape
    // closes the window as its close box does, with the same checks.
    const auto key = [this](const QList<QKeySequence>& keys, const std::function<void()>& act) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
    };
    key({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, [this] { stepPage(1); });
    key({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        [this] { stepPage(-1); });
    key({QKeySequence(Qt::Key_Escape)}, [this] { _fileClose_Action(); });
}

void winPrefs::stepPage(int step)
{
    // The toolbar button of the page shown (none for a page the toolbar has no button for).
    int shown = -1;
    const QString page = QLatin1String(Pages[currentPage()].itemName);
    for (int i = 0; m_prefsToolbar1->item(i); ++i)
        if (m_prefsToolbar1->item(i)->objectName() == page)
            shown = i;
    const int buttons = int(m_prefsToolbar1->actions().size());
    const int next = shown < 0 ? 0 : (shown + step + buttons) % buttons;
    m_prefsToolbar1->item(next)->trigger();
}

int winPrefs::currentPage() const
{
    return m_PagePanel1->currentIndex();
}

QSize winPrefs::contentSize() const
{
    return QSize(width(), height() - m_prefsToolbar1->height());
}

void winPrefs::showPage(const QString& itemName)
{
    for (int i = 0; i < 4; ++i) {
        const Page& page = Pages[i];
        if (itemName.compare(QLatin1String(page.itemName), Qt::CaseInsensitive) != 0)
            continue;
        const int toolbar = m_prefsToolbar1->sizeHint().height();
        m_prefsToolbar1->setGeometry(0, 0, page.width, toolbar);
        setFixedSize(page.width, toolbar + page.height);
        m_PagePanel1->setCurrentIndex(i);
        return;
    }
}

void winPrefs::Event_Open()
{
    showPage(QLatin1String(Pages[0].itemName));
    const QString alarm = Globals::alarmType;
    for (int i = 0; i < m_popAlarmType->count(); ++i)
        if (m_popAlarmType->itemText(i).compare(alarm, Qt::CaseInsensitive) == 0)
            m_popAlarmType->setCurrentIndex(i);
    m_btnAutoUpdate->setChecked(Globals::checkForUpdate);
    m_btnSynciCal->setChecked(Globals::iCalSync);
    m_fldTimeOutWait->setText(timeoutShown(Globals::timeOutWait));
    m_btnAutoGet->setChecked(Globals::autoGetWhoIs);
    m_fldDays->setText(Globals::alarmDays);
    m_fldEmail->setText(Globals::alarmEmail);
    m_btnRestrict->setChecked(Globals::restrictAccess);
    showPasswordRows();
    m_btnRequireLogin->setChecked(Globals::requireReLogin);
    // Showing the stored interval is no choice of one: its row's text may differ in letter case.
    m_intervalAtOpen = Globals::reLoginInterval;
    const QSignalBlocker quiet(m_popRequireLogin);
    const QStringList intervals = ReLoginInterval::texts();
    for (int i = 0; i < intervals.size(); ++i)
        if (intervals[i].compare(Globals::reLoginInterval, Qt::CaseInsensitive) == 0)
            m_popRequireLogin->setCurrentIndex(i);
    m_prefsToolbar1->item(0)->setChecked(true);
}

QString winPrefs::timeoutShown(double seconds)
{
    return QString::number(seconds, 'g', 15);
}

void winPrefs::showPasswordRows()
{
    // The password is never put back into the fields: only a newly typed one replaces it. The row
    // of the one in use shows only when one is set, as changing or switching off the lock asks for it.
    const bool hasPassword = !Globals::restrictPassword.isEmpty();
    m_lblPasswordCurrent->setVisible(hasPassword);
    m_fldPasswordCurrent->setVisible(hasPassword);
    const QString unchanged = hasPassword ? QStringLiteral("unchanged") : QString();
    m_fldPassword->setPlaceholderText(unchanged);
    m_fldPasswordConfirm->setPlaceholderText(unchanged);
}

void winPrefs::prefsToolbar1_Action(QAction* item)
{
    if (item)
        showPage(item->objectName());
}

void winPrefs::btnSynciCal_Action()
{
    m_popCalendar->setEnabled(m_btnSynciCal->isChecked());
}

void winPrefs::popRequireLogin_Change()
{
    // Chosen back, the interval is again the library's as it was, in its own letters.
    const QString row = m_popRequireLogin->currentText();
    keepSetting(Globals::reLoginInterval,
                row.compare(m_intervalAtOpen, Qt::CaseInsensitive) == 0 ? m_intervalAtOpen : row);
}

void winPrefs::btnRequireLogin_Action()
{
    keepSetting(Globals::requireReLogin, m_btnRequireLogin->isChecked());
}

void winPrefs::btnRestrict_Action()
{
    const bool on = m_btnRestrict->isChecked();
    m_grpRequireAuth->setEnabled(on);
    m_fldPasswordCurrent->setEnabled(on || !Globals::restrictPassword.isEmpty());
    m_fldPassword->setEnabled(on);
    m_fldPasswordConfirm->setEnabled(on);
    m_cnvLock->setBackdrop(on ? lockActivated() : lock1());
    m_cnvLock->repaint();
}

void winPrefs::btnDropbox_Open()
{
    m_btnDropbox->setChecked(s_host && s_host->useDropbox());
}

void winPrefs::btnStatusItem_Open()
{
    m_btnStatusItem->setChecked(Globals::playSounds);
}

void winPrefs::btnStatusItem_Action()
{
    keepSetting(Globals::playSounds, m_btnStatusItem->isChecked());
}

void winPrefs::libraryRead()
{
    const QSignalBlocker sounds(m_btnStatusItem);
    const QSignalBlocker login(m_btnRequireLogin);
    const QSignalBlocker interval(m_popRequireLogin);
    // A box the user changed here keeps its value in effect; one left alone shows what was read.
    const auto keepOrShow = [this](QCheckBox* box, bool& atOpen, bool& setting) {
        if (box->isChecked() != atOpen) {
            keepSetting(setting, box->isChecked());
            return;
        }
        box->setChecked(setting);
        atOpen = setting;
    };
    keepOrShow(m_btnStatusItem, m_playSoundsAtOpen, Globals::playSounds);
    keepOrShow(m_btnRequireLogin, m_requireLoginAtOpen, Globals::requireReLogin);
    if (m_popRequireLogin->currentIndex() != m_intervalRowAtOpen) {
        keepSetting(Globals::reLoginInterval, m_popRequireLogin->currentText());
    } else {
        m_intervalAtOpen = Globals::reLoginInterval;
        const QStringList intervals = ReLoginInterval::texts();
        for (int i = 0; i < intervals.size(); ++i)
            if (intervals[i].compare(Globals::reLoginInterval, Qt::CaseInsensitive) == 0)
                m_popRequireLogin->setCurrentIndex(i);
        m_intervalRowAtOpen = m_popRequireLogin->currentIndex();
    }
    showSettingsRead();
}

void winPrefs::showSettingsRead()
{
    // The settings the close takes over: a control the user left alone shows what was read, one
    // the user changed keeps the user's value. Either way, what it showed at the open becomes
    // what it shows for the setting now held, so that changed means changed from what is in
    // effect: that is what the close stores, and what it names when it never comes.
    Settings& atOpen = m_shownAtOpen;
    const auto showHeld = [](QCheckBox* box, bool& shownAtOpen, bool held) {
        if (box->isChecked() == shownAtOpen)
            box->setChecked(held);
        shownAtOpen = held;
    };
    showHeld(m_btnAutoUpdate, atOpen.autoUpdate, Globals::checkForUpdate);
    showHeld(m_btnAutoGet, atOpen.autoGet, Globals::autoGetWhoIs);
    showHeld(m_btnSynciCal, atOpen.iCalSync, Globals::iCalSync);
    showHeld(m_btnRestrict, atOpen.restrict, Globals::restrictAccess);
    // The password in use may have come or gone with the read.
    showPasswordRows();
    btnRestrict_Action();

    const int calendar = calendarRow(Globals::theCalendar);
    if (!m_calendarCleared && m_popCalendar->currentData().toString() == atOpen.calendar)
        m_popCalendar->setCurrentIndex(calendar);
    atOpen.calendar = m_popCalendar->itemData(calendar).toString();

    // Replaced only when it shows another number, and then as a whole: the field may have the
    // keyboard, with its text selected to be typed over.
    const QString timeout = timeoutShown(Globals::timeOutWait);
    if (m_fldTimeOutWait->text() == m_timeOutAtOpen && m_fldTimeOutWait->text() != timeout) {
        const bool allSelected = m_fldTimeOutWait->selectedText() == m_fldTimeOutWait->text();
        m_fldTimeOutWait->setText(timeout);
        if (allSelected)
            m_fldTimeOutWait->selectAll();
    }
    m_timeOutAtOpen = timeout;
}

void winPrefs::popCalendar_Open()
{
    m_popCalendar->addItem(QStringLiteral("Select a Calendar"));
    m_popCalendar->insertSeparator(1);
    ALCalendarKit::Initialize();
    // No store is a store without calendars: the list offers only "Select a Calendar".
    if (const auto store = ALCalendarKit::systemStore()) {
        for (const ALCalendarPtr& calendar : store->Calendars().value_or(QList<ALCalendarPtr>())) {
            if (!calendar || !calendar->isEditable())
                continue;
            const QString title = calendar->title();
            if (excludedCalendarTitles().contains(title, Qt::CaseInsensitive))
                continue;
            m_popCalendar->addItem(title, calendar->uid());
        }
    }
    m_popCalendar->setCurrentIndex(calendarRow(Globals::theCalendar));
}

int winPrefs::calendarRow(const QString& setting) const
{
    // The last calendar whose title or uid the setting names. A setting naming no calendar offered
    // here (gone, read-only, excluded) chooses "Select a Calendar", and is kept as it is unless the
    // user chooses a calendar, or "Select a Calendar": the calendar may come back, and the sync
    // touches no calendar while it cannot write to the one chosen.
    int chosen = 0;
    for (int row = 0; row < m_popCalendar->count(); ++row) {
        const QString uid = m_popCalendar->itemData(row).toString();
        if (uid.isEmpty())
            continue;
        if (m_popCalendar->itemText(row).compare(setting, Qt::CaseInsensitive) == 0
            || uid.compare(setting, Qt::CaseInsensitive) == 0)
            chosen = row;
    }
    return chosen;
}

void winPrefs::popAudioFile_Open()
{
    readyToFire = false;
    m_popAudioFile->clear();
    audioFiles.clear();
    int chosen = -1;
    const QDir folder(soundFolder());
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QString text = name.section(QLatin1Char('.'), 0, 0);
        m_popAudioFile->addItem(text);
        audioFiles << folder.filePath(name);
        if (!Globals::alarmSound.isEmpty() && text.compare(Globals::alarmSound, Qt::CaseInsensitive) == 0)
            chosen = m_popAudioFile->count() - 1;
    }
    m_popAudioFile->setCurrentIndex(chosen);
    readyToFire = true;
}

void winPrefs::popAudioFile_Change()
{
    const int row = m_popAudioFile->currentIndex();
    if (!readyToFire || row < 0 || row >= audioFiles.size())
        return;
    Sounds::play(SoundCache::open(audioFiles[row]), Globals::playSounds);
}

void winPrefs::popAlarmType_Change()
{
    const QString type = m_popAlarmType->currentText();
    if (type.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        m_fldEmail->setEnabled(false);
        m_popAudioFile->setEnabled(false);
    } else if (type.compare(QLatin1String("Message with Sound"), Qt::CaseInsensitive) == 0) {
        m_fldEmail->setEnabled(false);
        m_popAudioFile->setEnabled(true);
    } else if (type.compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0) {
        m_fldEmail->setEnabled(true);
        m_popAudioFile->setEnabled(false);
    }
}

void winPrefs::Event_EnableMenuItems()
{
    FileClose()->setEnabled(true);
    WindowMinimize()->setEnabled(true);
}

bool winPrefs::_fileClose_Action()
{
    close();
    return false;
}

bool winPrefs::_windowMinimize_Action()
{
    showMinimized();
    return false;
}
