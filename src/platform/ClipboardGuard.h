#pragma once

#include <QObject>

class QMimeData;
class QTimer;

// Keeps a copied password on the clipboard for a short while only. What the clipboard held before
// (picture, text or anything else) comes back when the time is up or the program quits, unless the
// user has copied something else in the meantime: that is never overwritten.
class ClipboardGuard : public QObject
{
    Q_OBJECT

public:
    // The one guard of the process; it restores at application quit by itself.
    static ClipboardGuard& instance();

    explicit ClipboardGuard(QObject* parent = nullptr);
    ~ClipboardGuard() override;

    // Saves the clipboard's contents, puts text on it marked for clipboard managers as a secret and
    // starts the restore countdown. A second copy while one is pending keeps the first saved contents.
    void copySecret(const QString& text);
    // Puts the saved contents back, but only while the clipboard still holds our secret; stops the
    // countdown either way.
    void restore();
    bool pending() const;

    int restoreDelay() const;
    void setRestoreDelay(int milliseconds);

    static const QString& secretHintFormat();

signals:
    void restored();

private:
    bool holdsOurSecret() const;

    QTimer* m_timer;
    QMimeData* m_saved = nullptr;
    QString m_secret;
};
