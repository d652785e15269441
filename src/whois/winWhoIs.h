#pragma once

#include "controls/GSPopoverWindow.h"
#include "platform/CommandTarget.h"

class ElidedLabel;
class ModeTimer;
class ProgressWheel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ShellCommand;

// The WHOIS window: a balloon showing the last WHOIS answer in full, with a field for a free
// query whose whole answer it then shows. It parses nothing and changes no domain. A query runs
// with the window and ends with it.
class winWhoIs : public GSPopoverWindow, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 501;
    static constexpr int DesignHeight = 379;
    static constexpr int QueryTimeoutMs = 5700;
    static inline const QString HeadingPrefix = QStringLiteral("WhoIs Results: ");

    explicit winWhoIs(QWidget* parent = nullptr);
    ~winWhoIs() override;

    QPlainTextEdit* fldWhoIs() const { return m_fldWhoIs; }
    ProgressWheel* spnWhoIs() const { return m_spnWhoIs; }
    ElidedLabel* fldDomain() const { return m_fldDomain; }
    QLineEdit* fldQuery() const { return m_fldQuery; }
    ModeTimer* tmrWhoIsTimeout() const { return m_tmrWhoIsTimeout; }
    ShellCommand* whoIsShell() const { return m_whoIsShell; }

    // The stored result: heading "WhoIs Results: " + name (empty keeps "WhoIs Results: None"),
    // the bare name for the query field, and the whole answer.
    void showResult(const QString& heading, const QString& query, const QString& text);

    // Return with a "." in the query starts it; true when the key was used.
    bool fldQuery_KeyDown(int key);
    void whoIsShell_Completed();
    void tmrWhoIsTimeout_Action();

    void Event_EnableMenuItems() override;
    bool _fileClose_Action();

signals:
    // A query's answer arrived: the heading and the answer to keep as the last result.
    void answered(const QString& heading, const QString& text);
    void closing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setHeading(const QString& text);
    static QString withShortLines(const QString& answer);
    QPlainTextEdit* m_fldWhoIs;
    ProgressWheel* m_spnWhoIs;
    ElidedLabel* m_fldDomain;
    QLabel* m_StaticText1;
    QLineEdit* m_fldQuery;
    ModeTimer* m_tmrWhoIsTimeout;
    ShellCommand* m_whoIsShell;
    QString m_queryHeading; // the heading of the query that runs
    bool m_closed = false;
};
