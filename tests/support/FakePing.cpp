#include "FakePing.h"

#include <QFile>
#include <QTextStream>

FakePing::FakePing(const QByteArray& caseBody, const QByteArray& functions)
    : m_oldPath(qgetenv("PATH"))
{
    QFile script(m_dir.filePath(QStringLiteral("ping")));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n"
                 "for last; do :; done\n"
                 "echo \"$*\" >> \"$(dirname \"$0\")/calls.log\"\n"
                 "online() { echo \"PING $last ($1) 56(84) bytes of data.\"; "
                 "echo \"64 bytes from $1: icmp_seq=1 ttl=64 time=0.05 ms\"; echo; "
                 "echo \"--- $last ping statistics ---\"; "
                 "echo \"1 packets transmitted, 1 received, 0% packet loss, time 0ms\"; exit 0; }\n"
                 "lost() { echo \"PING $last ($1) 56(84) bytes of data.\"; echo; "
                 "echo \"--- $last ping statistics ---\"; "
                 "echo \"1 packets transmitted, 0 received, 100% packet loss, time 0ms\"; exit 1; }\n"
                 "unknown() { echo \"ping: $last: Name or service not known\" >&2; exit 2; }\n");
    // The functions come before the case so that branches can call them, and caseBody comes before
    // the catch-all *) so that its branches win.
    script.write(functions);
    script.write("case \"$last\" in\n");
    script.write(caseBody);
    script.write("\n*) online 127.0.0.1 ;;\nesac\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", m_dir.path().toLocal8Bit() + ":" + m_oldPath);
}

FakePing::~FakePing()
{
    qputenv("PATH", m_oldPath);
}

QStringList FakePing::calls() const
{
    QFile log(m_dir.filePath(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakePing::hideAllPing()
{
    QFile::remove(m_dir.filePath(QStringLiteral("ping")));
    // With the script removed and only this folder on PATH, no ping is found at all.
    qputenv("PATH", m_dir.path().toLocal8Bit());
}
