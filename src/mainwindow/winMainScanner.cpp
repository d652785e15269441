#include "mainwindow/winMain.h"

#include "platform/Canvas.h"
#include "platform/ListBox.h"
#include "platform/PopupMenu.h"
#include "scanner/ScannerButtonModel.h"
#include "scanner/winLog.h"
#include "scanner/winTest.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

// The main window's handlers for the up-time scanner button and its menu.

winTest* winMain::scanner() const
{
    return qobject_cast<winTest*>(w.data());
}

void winMain::connectScanner(winTest* s)
{
    s->listedDomains = [this] {
        QStringList names;
        ListBox* list = boxDomains();
        const int rows = list->ListCount();
        names.reserve(rows);
        for (int row = 0; row < rows; ++row)
            names.append(list->Cell(row, 0));
        return names;
    };
    connect(s, &winTest::outageLogged, this, [this](const QString& line) {
        scannerLog.append(line);
        m_cnvAutoscanButton->update();
    });
    connect(s, &winTest::autoScanChanged, m_cnvAutoscanButton, qOverload<>(&QWidget::update));
    connect(s, &winTest::settingsChanged, this, [this] { changed = true; });
    connect(s, &winTest::nextScanChanged, this, [this](const QString& text) { nextScan = text; });
}

void winMain::cnvAutoscanButton_MouseEnter()
{
    if (!showActiveClickGuide)
        showClickGuide = true;
    m_cnvAutoscanButton->update();
}

void winMain::cnvAutoscanButton_MouseExit()
{
    showClickGuide = false;
    showActiveClickGuide = false;
    m_cnvAutoscanButton->update();
}

void winMain::cnvAutoscanButton_Paint(QPainter& g)
{
    const ScannerButtonModel::Look look = ScannerButtonModel::look({Globals::autoScan,
                                                                    scannerLog.isEmpty(),
                                                                    Globals::isDarkAppearance(),
                                                                    showClickGuide,
                                                                    showActiveClickGuide});
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(m_cnvAutoscanButton->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    g.setPen(look.border.isValid() ? QPen(look.border) : QPen(Qt::NoPen));
    g.setBrush(look.fill);
    g.drawRoundedRect(r, 5, 5);
    g.setPen(ScannerButtonModel::LabelColour);
    g.drawText(QPoint(look.labelX, ScannerButtonModel::LabelBaseline), look.label);
}

bool winMain::cnvAutoscanButton_MouseDown(int, int)
{
    showClickGuide = false;
    showActiveClickGuide = true;
    m_cnvAutoscanButton->repaint();
    showAutoScanPopup();
    // The pointer may have left while the menu had it: no leave event would clear the look.
    if (!m_cnvAutoscanButton->rect().contains(m_cnvAutoscanButton->mapFromGlobal(QCursor::pos()))) {
        showActiveClickGuide = false;
        m_cnvAutoscanButton->update();
    }
    return true;
}

void winMain::cnvAutoscanButton_MouseUp(int, int) {}

void winMain::cnvAutoscanButton_MouseDrag(int x, int y)
{
    const bool inside = x >= 0 && x <= m_cnvAutoscanButton->width() && y >= 0 && y <= m_cnvAutoscanButton->height();
    if (inside) {
        showActiveClickGuide = true;
    } else {
        showClickGuide = false;
        showActiveClickGuide = false;
    }
    m_cnvAutoscanButton->update();
}

void winMain::showAutoScanPopup()
{
    const int groupRow = boxGroups()->ListIndex();
    const QString group = groupRow >= 0 ? boxGroups()->Cell(groupRow, 0) : QString();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("scannerMenu"));
    for (const ScannerButtonModel::Item& item : ScannerButtonModel::menuItems(Globals::autoScan, group, nextScan)) {
        if (item.text == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setEnabled(item.enabled);
    }
    // Under the button: a menu placed by screen position would land anywhere on Wayland.
    PopupMenu::exec(menu,
                    m_cnvAutoscanButton->mapToGlobal(QPoint(0, m_cnvAutoscanButton->height())),
                    [this](const QAction* chosen) { scannerMenuChoice(chosen->text()); });
}

void winMain::scannerMenuChoice(const QString& text)
{
    winTest* s = scanner();
    if (!s)
        return;
    const auto is = [&text](const QString& item) { return text.compare(item, Qt::CaseInsensitive) == 0; };
    const auto groupName = [this] {
        const int row = boxGroups()->ListIndex();
        return row >= 0 ? boxGroups()->Cell(row, 0) : QString();
    };
    if (is(ScannerButtonModel::EditSettings)) {
        s->setHeading(groupName());
        s->setup();
        s->showWithin(this);
    } else if (is(ScannerButtonModel::TurnOff) || is(ScannerButtonModel::TurnOn)) {
        Globals::autoScan = !Globals::autoScan;
        changed = true; // the library file holds the setting (and the minutes set below)
        if (Globals::autoScan) {
            s->btnScanInterval->setChecked(true);
            // No interval to count (0, or a fraction below one minute): the usual ten minutes.
            if (Globals::autoScanMinutes < 1) {
                Globals::autoScanMinutes = 10;
                s->fldMinutes->setText(QStringLiteral("10"));
            }
        } else {
            s->btnScanInterval->setChecked(false);
        }
        m_cnvAutoscanButton->update();
    } else if (is(ScannerButtonModel::ShowLog)) {
        winLog* log = winLog::instance(scannerLog, this);
        connect(log, &winLog::logCleared, m_cnvAutoscanButton, qOverload<>(&QWidget::update), Qt::UniqueConnection);
        log->show();
        log->raise();
    }
}
