#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class UpdateDownload;

// Downloads the new version into a file the user names, with progress and Cancel. The file
// appears only once its checksum has matched; nothing downloaded is opened.
class winDownload : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 370;
    static constexpr int Height = 75;

    // The open window, or a new one. Showing a new one asks where to save and starts the
    // download; when the user declines, it closes itself.
    static winDownload* instance();
    static winDownload* current();
    ~winDownload() override;

    // "Downloading. . . 25%": the share received, at most two decimals; without a known total
    // only the words.
    static QString progressText(qint64 received, qint64 total);
    // Where the save dialog starts: "Quillory.zip" in the user's Downloads folder.
    static QString suggestedPath();

    UpdateDownload* download() const { return m_download; }

    QProgressBar* pBar = nullptr;
    QLabel* fldHeader = nullptr;
    QPushButton* PushButton1 = nullptr; // Cancel

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    winDownload();
    void Event_Open();
    void sktDownload_ReceiveProgress(qint64 received, qint64 total);
    void sktDownload_DownloadComplete(const QString& path);
    void downloadFailed(const QString& explanation);
    void PushButton1_Action();

    UpdateDownload* m_download = nullptr;
    bool m_opened = false;
};
