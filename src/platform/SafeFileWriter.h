#pragma once

#include "platform/FileStamp.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>

class QIODevice;

// Every file this program writes is written through here, so that it is either whole or not
// changed at all. The bytes go to a temporary file in the target's folder; every write, the
// flush to disk and the close are checked, and only then is the temporary file renamed over
// the target and the folder synced. Any failure leaves the target as it was (or absent, when
// there was none), removes the temporary file and names the system's cause ("No space left on
// device"). A target replaced that is a symbolic link stays one: the file it points to is the one
// written, through a temporary file in that file's folder. A new file (Existing::Refuse) never
// goes through a link: one at its name, even one that leads nowhere, refuses the write. Not a
// QSaveFile: that one renames an empty file over the target when its last buffered write fails.
class SafeFileWriter
{
public:
    // The rights of the file written: the user's alone, or those of the file it replaces (a
    // file another program wrote keeps who may read it; owner-only when there is none yet).
    enum class Rights { OwnerOnly, KeepReplaced };
    // Whether the target may exist already: replaced, or refused ("never over another file", nor
    // through a link at its name).
    enum class Existing { Replace, Refuse };

    // tmpPath: the temporary file's name, in the target's folder (the folder of the file a link
    // points to, for a link); empty makes a unique one (".<name>.XXXXXX"), so two writers never
    // share it.
    explicit SafeFileWriter(QString targetPath,
                            Rights rights = Rights::OwnerOnly,
                            Existing existing = Existing::Replace,
                            QString tmpPath = QString());
    // Removes the temporary file of a write that was not committed.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Asked just before the temporary file replaces the target, with the file as it is there now:
    // false keeps the target as it is (the commit fails and replaceRefused() is true). Set before
    // open: from the open to the end of the commit, the target's folder is then locked against the
    // writers of this program that set a check too, so that no other one renames its file into
    // place between the check and the rename, nor shares the temporary file.
    void setReplaceCheck(std::function<bool(const FileStamp& current)> check);
    bool replaceRefused() const { return m_refused; }
    // The file the commit put in place, as a later look at the target finds it while nobody else
    // has written there.
    FileStamp written() const { return m_written; }

    // Makes the temporary file (the folder must be there). False and why when it cannot.
    bool open(QString* error = nullptr);
    // Appends bytes. After a failure every later call is false and does nothing; commit reports it.
    bool write(QByteArrayView bytes);
    // Appends what is left to read of source, a chunk at a time.
    bool writeFrom(QIODevice& source);
    // Flushes to disk, closes and puts the file in place. False, with a sentence in error, when
    // anything on the way failed; the target is then as it was.
    bool commit(QString* error = nullptr, QDateTime* modified = nullptr);
    // Drops the temporary file; the target stays as it was.
    void cancel();
    // The whole write in one: open, write bytes (or what is left to read of source), commit.
    // False, with a sentence in error and the cause in cause(), when any step failed.
    bool writeAll(QByteArrayView bytes, QString* error = nullptr);
    bool writeAll(QIODevice& source, QString* error = nullptr);

    // The system's own words for the first failure ("No space left on device"), or the source's
    // for a failed read; empty while nothing failed.
    QString cause() const { return m_cause; }

    // Writes bytes to tmpPath, then renames it to targetPath (both in one folder), owner-only.
    // Creates the folder when it is missing. On failure returns false and a sentence in error.
    [[nodiscard]] static bool write(const QString& targetPath,
                                    const QString& tmpPath,
                                    QByteArrayView bytes,
                                    QString* error = nullptr,
                                    QDateTime* modified = nullptr);
    // The same with "<target>.tmp" as the temporary file.
    [[nodiscard]] static bool write(const QString& targetPath, QByteArrayView bytes, QString* error = nullptr);
    // Writes bytes through a temporary file of a unique name, with the rights and rule given, into
    // a folder that is there.
    [[nodiscard]] static bool writeFile(const QString& targetPath,
                                        QByteArrayView bytes,
                                        QString* error = nullptr,
                                        Rights rights = Rights::OwnerOnly,
                                        Existing existing = Existing::Replace);

    // For tests: the next write (Step::Write), flush (Step::Flush), close (Step::Close) or setting
    // of rights (Step::Rights) of a file written through here fails with the system error code, as
    // a full disk or a file system without rights makes it fail. Code 0 clears it. Nothing else
    // ever sets it.
    enum class Step
    {
        Write,
        Flush,
        Close,
        Rights
    };
    static void failNextForTests(Step step, int code, int times = 1);

private:
    QString message() const;
    bool fail(const QString& what, int code);
    bool failRead(const QString& why);
    void lockFolder(const QString& folder);
    void unlockFolder();

    QString m_target;
    QString m_tmp;
    Rights m_rights;
    Existing m_existing;
    int m_fd = -1;
    int m_folderFd = -1; // held locked while a replace check is set
    bool m_existed = false;
    std::function<bool(const FileStamp&)> m_check;
    bool m_refused = false;
    FileStamp m_written;
    QString m_what;  // the step that failed
    QString m_cause; // and why
};
