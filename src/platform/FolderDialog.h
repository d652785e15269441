#pragma once

#include <QDialog>

class QFileDialog;
class QLabel;

// A folder chooser that says above the folders what the folder is for: Qt's own choosers have
// no place for such a prompt.
class FolderDialog : public QDialog
{
    Q_OBJECT

public:
    FolderDialog(QWidget* parent,
                 const QString& caption,
                 const QString& prompt,
                 const QString& startFolder,
                 const QString& acceptCaption);
    ~FolderDialog() override;

    QLabel* promptLabel() const { return m_prompt; }
    QFileDialog* chooser() const { return m_chooser; }
    // The folder chosen; empty until the dialog was accepted with one.
    QString chosenFolder() const;

private:
    QLabel* m_prompt;
    QFileDialog* m_chooser = nullptr;
};
