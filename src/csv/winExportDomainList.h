#pragma once

#include <QDialog>
#include <QList>

class ListBox;
class QLabel;
class QPushButton;

// The export sheet: a check box for each of the fourteen fields the CSV export can write. It is
// hidden, not closed, by its buttons, so the next export of the run offers the same choice.
class winExportDomainList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 266;
    static constexpr int Height = 426;

    // The chooser of this run, made (all boxes checked) on first use.
    static winExportDomainList* instance(QWidget* parent);
    // The chooser when one exists, without making one.
    static winExportDomainList* existing();

    // True when the sheet was last dismissed with Export.
    bool doIt = false;

    ListBox* boxFields() const { return m_boxFields; }
    QPushButton* PushButton1() const { return m_export; }
    QPushButton* PushButton2() const { return m_cancel; }
    // The boxes' states, field by field.
    QList<bool> chosen() const;

    void PushButton1_Action();
    void PushButton2_Action();

private:
    explicit winExportDomainList(QWidget* parent);
    void reject() override;

    QLabel* m_staticText1 = nullptr;
    ListBox* m_boxFields = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_export = nullptr;
};
