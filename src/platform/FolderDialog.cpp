#include "platform/FolderDialog.h"

#include "platform/FileDialogs.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Qt's chooser takes the folders selected in its list before the name field's text. While the
// field lacks the keyboard focus (a completer's popup has it, or no window manager gave it), each
// folder of a path being typed is selected in turn and the earlier ones stay selected, so "/"
// came first; and the field is rewritten with their names, quoted, the typing going on after
// them ("\"/\" \"tmp\"/Backups"). The folder the field names is the one chosen.
class FolderChooser : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const auto* folders = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (name && folders && !name->text().isEmpty()) {
            // A folder's name can hold no quote of a typed path here: quotes are the rewrite's.
            // The last quoted name is the deepest folder selected; what follows was typed after.
            const QString text = name->text();
            const qsizetype close = text.lastIndexOf(QLatin1Char('"'));
            const qsizetype open = close > 0 ? text.lastIndexOf(QLatin1Char('"'), close - 1) : -1;
            if (open >= 0) {
                const QString last = text.mid(open + 1, close - open - 1);
                for (const QModelIndex& row : folders->selectionModel()->selectedRows()) {
                    if (row.data().toString() != last)
                        continue;
                    const QSignalBlocker quiet(name); // no new selection from the text set here
                    name->setText(row.data(QFileSystemModel::FilePathRole).toString() + text.mid(close + 1));
                }
            }
            folders->selectionModel()->clearSelection();
        }
        QFileDialog::accept();
    }
};

} // namespace

FolderDialog::FolderDialog(QWidget* parent,
                           const QString& caption,
                           const QString& prompt,
                           const QString& startFolder,
                           const QString& acceptCaption)
    : QDialog(parent)
    , m_prompt(new QLabel(prompt, this))
{
    FileDialogs::openHistory();
    m_chooser = new FolderChooser(this, caption, FileDialogs::startFolder(startFolder));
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

FolderDialog::~FolderDialog()
{
    // The chooser writes its history as it goes, which is then kept.
    delete m_chooser;
    FileDialogs::keepHistory();
}

QString FolderDialog::chosenFolder() const
{
    if (result() != QDialog::Accepted)
        return {};
    const QStringList chosen = m_chooser->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
