#pragma once

#include <QDialog>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;

// Tells the user that a newer version exists and shows the maker's release notes for it as
// plain text. "Download Now" hands over to the download window, "Remind Me Later" only closes.
class winNotes : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 547;
    static constexpr int Height = 315;
    static constexpr qint64 MaxNotesBytes = 1024 * 1024;

    // The open window, or a new one, which beeps and fetches the notes.
    static winNotes* instance();
    // Shows the window when nobody asked for it (the check at start): in front of over (the main
    // window), but modeless and without the keyboard, which stays in the window the user is
    // typing in.
    void showUnasked(QWidget* over);
    ~winNotes() override;

    static QString notesFilePath(); // "/software/qvry/notes.txt"
    // The notes as shown: UTF-8 text without the encoding marker.
    static QString notesText(const QByteArray& body);

    QLabel* StaticText1 = nullptr;
    QPlainTextEdit* fldNotes = nullptr;
    QPushButton* PushButton1 = nullptr; // Download Now
    QPushButton* PushButton2 = nullptr; // Remind Me Later
    QLabel* Canvas1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    winNotes();
    void Event_Open();
    void sktDownload_PageReceived();
    void PushButton1_Action();

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
};
