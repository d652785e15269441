#include "support/TestPython.h"

#include "support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace TestPython
{
namespace
{
QString search(const QStringList& modules)
{
    const QString import = modules.isEmpty() ? QStringLiteral("pass") : QStringLiteral("import ") + modules.join(u',');
    QSet<QString> asked; // /bin and /usr/bin are often one folder
    const QStringList folders = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || asked.contains(real))
            continue;
        asked.insert(real);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {folder});
        if (python.isEmpty())
            continue;
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels); // a missing module's complaint stays out of the log
        endWithTheTest(probe);
        probe.start(python, {QStringLiteral("-c"), import});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
        probe.kill();
        probe.waitForFinished();
    }
    return QString();
}
} // namespace

QString find(const QStringList& modules)
{
    // Asking each interpreter takes a while; a test program asks once per set of modules.
    static QHash<QString, QString> found;
    const QString key = modules.join(u',');
    auto it = found.constFind(key);
    if (it == found.constEnd())
        it = found.insert(key, search(modules));
    return *it;
}
} // namespace TestPython
