#include "platform/FolderDialog.h"

#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

FolderDialog::FolderDialog(QWidget* parent,
                           const QString& caption,
                           const QString& prompt,
                           const QString& startFolder,
                           const QString& acceptCaption)
    : QDialog(parent)
    , m_prompt(new QLabel(prompt, this))
{
    FileDialogs::keepHistoryPrivate();
    m_chooser = new QFileDialog(this, caption, startFolder);
    setObjectName(QStringLiteral("FolderDialog"));
    setWindowTitle(caption);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setWordWrap(true);
    // Qt's own chooser, as a part of this window rather than a window of its own.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOption(QFileDialog::DontUseNativeDialog);
    m_chooser->setFileMode(QFileDialog::Directory);
    m_chooser->setOption(QFileDialog::ShowDirsOnly);
    m_chooser->setLabelText(QFileDialog::Accept, acceptCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_chooser);
    connect(m_chooser, &QFileDialog::finished, this, &QDialog::done);
}

QString FolderDialog::chosenFolder() const
{
    if (result() != QDialog::Accepted)
        return {};
    const QStringList chosen = m_chooser->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
