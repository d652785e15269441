#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM, SIGHUP) into a Qt signal delivered by
// the event loop, through a self-pipe: the handler itself only writes one byte. One instance at
// a time; the previous handlers come back when it goes. A signal ignored when the instance is made
// stays ignored.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(const QList<int>& signalNumbers, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (the signals then keep their default).
    bool isActive() const { return m_notifier != nullptr; }
    // A signal has come that the event loop has not delivered yet: code that waits outside the
    // loop (a program run synchronously) learns of it here.
    bool pending() const;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signals;
};
