#pragma once

#include <QString>
#include <QStringList>

// The python3 that runs the tests' peers (an FTP server, an SMTP sink, a calendar reader).
// The first python3 on PATH is not always the one with the peers' modules: a user's own
// interpreter often comes before the system's, so each one on PATH is asked in turn.
namespace TestPython
{
// The first python3 on PATH that imports every one of modules; empty when none does.
QString find(const QStringList& modules);
} // namespace TestPython
