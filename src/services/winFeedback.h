#pragma once

#include "platform/CommandTarget.h"

#include <QList>
#include <QPair>
#include <QUrl>
#include <QWidget>

class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class ProgressWheel;
class editFieldSelector;

// The feedback window: name, e-mail, topic and message, posted to the maker's web form.
// A failed send says so and keeps everything typed; Send is off while a send runs.
class winFeedback : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int Width = 533;
    static constexpr int Height = 380;
    static constexpr int TimeoutMs = 12000;

    using FormFields = QList<QPair<QString, QString>>;

    // The open shared window, or a new one.
    static winFeedback* instance();
    static QStringList topics(); // "General Questions" ... "Something Else"
    static QString formPath();   // "/cgi-bin/newsletter/supportform.pl"

    // The text posted as "message".
    static QString messageBody(const QString& topic,
                               double version,
                               const QString& system,
                               bool dark,
                               const QString& message);
    // application/x-www-form-urlencoded: every name and value percent-encoded.
    static QByteArray encodeForm(const FormFields& fields);

    // A window of its own (the error report makes one per report); deletes itself when closed.
    winFeedback();
    ~winFeedback() override;

    // Shows it as a sheet of the given window, without waiting.
    void showWithin(QWidget* window);

    void Event_EnableMenuItems() override;
    bool _fileClose_Action();
    void btnSend_Action();

    // Time allowed for an answer; tests shorten it.
    void setTimeout(int ms) { m_timeoutMs = ms; }

    editFieldSelector* fldName = nullptr;
    editFieldSelector* fldEmail = nullptr;
    QComboBox* popRegarding = nullptr;
    QPlainTextEdit* fldMessage = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* PushButton2 = nullptr; // Cancel
    ProgressWheel* arwSending = nullptr;
    QLabel* fldSending = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fldName_Open();
    void tmrTimeout_Action();
    void replyFinished(QNetworkReply* reply);
    void endSending();

    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr;
    int m_timeoutMs = TimeoutMs;
};
