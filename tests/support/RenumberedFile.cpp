/*
 * Runs cp -p and then mv through sh, with path passed as $1; true when sh exits 0.
 */
#include "support/RenumberedFile.h"

#include "support/ChildProcess.h"

bool renumberFile(const QString& path)
{
    const QString script = QStringLiteral("cp -p \"$1\" \"$1.renumbered\" && mv \"$1.renumbered\" \"$1\"");
    return runToEnd(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path}) == 0;
}
