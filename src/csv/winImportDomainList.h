#pragma once

#include "csv/CsvImport.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class DomainLibrary;
class ListBox;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The import sheet: one row per column of the CSV file, where the user says which domain field
// each column feeds; Import turns every line into a new domain of the library.
class winImportDomainList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 286;
    static constexpr int Height = 402;
    // Lines prepared per step of a long import, between which the window stays responsive.
    static constexpr int LinesPerStep = 5000;

    winImportDomainList(DomainLibrary& library, QWidget* parent);

    // Sets the file and fills the mapping list from it. False (and why) when it cannot be read.
    [[nodiscard]] bool openOn(const QString& path, QString* error = nullptr);

    QString theFile;
    int howManyAdded = 0;
    int groupsCreated = 0;
    int withoutGroup = 0;    // added in no group: their groups could not be created
    QList<int> addedIndices; // the new records in myDomains

    ListBox* boxFields() const { return m_boxFields; }
    QCheckBox* CheckBox1() const { return m_checkBox1; }
    QPushButton* PushButton1() const { return m_import; }
    QPushButton* PushButton2() const { return m_cancel; }
    QProgressBar* progress() const { return m_progress; }

    // The mapping as the list shows it, column by column.
    QList<CsvImport::Target> mapping() const;
    // Opens the menu of targets for the selected row at the pointer.
    void showPopup();
    // What choosing a menu item does: column 1 of the selected row reads the text.
    void setTargetOfSelected(const QString& text);

    void PushButton1_Action();
    void PushButton2_Action();
    void CheckBox1_Action();

signals:
    // The import is done and its records are in the library (after accept()).
    void imported();

private:
    bool fillFromFile(QString* error);
    void prepareStep();
    void finishImport();
    void reject() override;

    DomainLibrary& m_library;
    QLabel* m_staticText1 = nullptr;
    ListBox* m_boxFields = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_import = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_tmrShowPopup = nullptr;

    // A running import: the file's lines, how far they are prepared, and the results so far.
    QList<QStringList> m_lines;
    qsizetype m_next = 0;
    QList<CsvImport::Target> m_mapping;
    QList<CsvImport::Prepared> m_prepared;
    bool m_running = false;
};
