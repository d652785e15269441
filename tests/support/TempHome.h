#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG folders at a fresh temporary folder for as long as it lives, so a
// test never touches the real preferences or library. Also puts the message and file-dialog
// seams in test mode.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    QString path() const { return m_dir.path(); }
    QString configDir() const;   // $XDG_CONFIG_HOME/Quillory
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes bytes to a file below the temporary HOME, making folders as needed.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData, m_oldCache;
};
