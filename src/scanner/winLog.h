#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The scanner log: the outages the scanner wrote (and alerts it could not send), read once when
// the window opens, with a Clear Log that asks first. At most one window at a time; closing it
// discards it, so the next one reads the log afresh.
class winLog : public QDialog
{
    Q_OBJECT

public:
    // The open window, or a new one over log (the main window's scanner log, which it empties
    // on Clear Log and which must outlive the window).
    static winLog* instance(QStringList& log, QWidget* mainWindow);

    static inline const QString EmptyText = QStringLiteral("No errors reported from scanner");
    static QString textOf(const QStringList& log);

    QPlainTextEdit* fldLog = nullptr;
    QPushButton* PushButton1 = nullptr; // Close
    QPushButton* PushButton2 = nullptr; // Clear Log

    void PushButton2_Action();

signals:
    // The log was emptied: the scanner button loses its outage colour.
    void logCleared();

private:
    winLog(QStringList& log, QWidget* mainWindow);

    QStringList& m_log;
};
