#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The blank covers the access lock lays over the program's other windows, so that nothing of
// the library shows beside the padlock: over every window on show when the lock comes (a sheet,
// a question, the Preferences), and over each one that opens while it holds. Covered, not
// hidden: hiding a window ends its modal loop, and a question would read as cancelled. The main
// window and the login window stay as they are.
class LockCovers : public QObject
{
    Q_OBJECT

public:
    explicit LockCovers(QWidget* mainWindow);
    ~LockCovers() override;

    // Covers the windows on show and each one that shows from now on.
    void coverAll();
    // Takes every cover off; windows that show afterwards stay uncovered.
    void removeAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover(QWidget* window);

    QWidget* m_mainWindow;
    QList<QPointer<QWidget>> m_covers;
    bool m_watching = false;
};
