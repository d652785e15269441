#pragma once

#include <QToolBar>

class QAction;

// The preferences window's toolbar: three toggle buttons, "General", "Calendar Sync" and "Security",
// one pressed at a time. It only reports the clicked button; the window switches the page by its name.
class prefsToolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit prefsToolbar(QWidget* parent = nullptr);

    QAction* prefsGeneral() const { return m_prefsGeneral; }
    QAction* prefsiCal() const { return m_prefsiCal; }
    QAction* prefsSecurity() const { return m_prefsSecurity; }
    // The button at index (0 to 2), or nullptr.
    QAction* item(int index) const;

Q_SIGNALS:
    void Action(QAction* item);

private:
    QAction* m_prefsGeneral;
    QAction* m_prefsiCal;
    QAction* m_prefsSecurity;
};
