#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A stand-in "ping" put first on PATH for as long as it lives. The script answers by host name
// (its last argument), so one scan can meet every kind of host: pass it a shell "case" body, e.g.
//   127.0.0.1) online ;;   slow.example) sleep 5; online ;;
// where online / lost / unknown print what Linux ping prints for each. Every call is appended
// to calls.log in the fake's folder, one line of arguments each. functions, when given, are shell
// functions of the test's own for the case body to call.
class FakePing
{
public:
    explicit FakePing(const QByteArray& caseBody, const QByteArray& functions = {});
    ~FakePing();

    QString dir() const { return m_dir.path(); }
    QStringList calls() const;
    // Takes ping off PATH altogether (the fake's folder only, no system folders).
    void hideAllPing();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
