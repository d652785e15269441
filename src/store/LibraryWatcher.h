#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// Notices that the library file was replaced by someone else (typically a synced folder
// bringing another computer's save) by comparing its modification time with
// Globals.prefModDate, the time of our own last read or write. It only reports; the window
// re-reads the library.
class LibraryWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int PeriodMs = 6000;

    // Watches the library folder as Paths decides it from the Dropbox marker, anew at every
    // tick, because linking to Dropbox moves the library.
    explicit LibraryWatcher(QObject* parent = nullptr);
    // The same with another rule for the folder.
    explicit LibraryWatcher(std::function<QString()> libraryFolder, QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Starts the repeating timer and makes it the program's watcher (Globals.tmrSendUpdate).
    void start();
    QTimer* timer() const { return m_timer; }

    // The library file in the folder chosen now.
    QString watchedFile() const;

    // True when a file dated fileTime must be read again: strictly later than known. An
    // unknown date on either side reads nothing.
    static bool needsReread(const QDateTime& fileTime, const QDateTime& known);

    // While the library is being read (and the reader waits on a question or the login window),
    // ticks report nothing. The first tick after the last release compares afresh: a change made
    // meanwhile is reported then, unless the read already took the newest file.
    void hold() { ++m_holds; }
    void release();
    bool isHeld() const { return m_holds > 0; }

public Q_SLOTS:
    // One tick: reports libraryChangedOnDisk when the file is newer than Globals.prefModDate.
    // The same file time is reported only once, even when the reader then fails to move
    // Globals.prefModDate (a damaged file is not announced every six seconds).
    void check();

Q_SIGNALS:
    void libraryChangedOnDisk(const QString& path);

private:
    std::function<QString()> m_libraryFolder;
    QTimer* m_timer;
    QString m_lastReportedPath;
    QDateTime m_lastReportedTime;
    int m_holds = 0;
};
