#pragma once

#include "mainwindow/ShownRecord.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDate;
class QDateTime;
class QWidget;
class qvryDomain;
class winMain;

// The detail pane beside the domain list: shows the one selected domain's FTP settings,
// registrar, expiry date, notes, Auto Update mark and grids, and writes every edit back.
// The pane remembers the ID of the record it was loaded from; an edit always goes to that
// record (and its list row), never to whatever happens to be selected when the edit lands.
class DetailPane : public QObject
{
    Q_OBJECT

public:
    explicit DetailPane(winMain* window);

    // Rebuilds the pane from the list's selection: one row fills it, none or several empty and
    // disable it. Runs on every selection change.
    void showSelection();

    // The record shown, looked up by its ID; nullptr while the pane shows none.
    qvryDomain* record() const;
    QString recordId() const { return m_shown.id(); }
    // Reads the registrar field, the expiry field or both again from the record after an outside
    // change (a WHOIS answer that wrote them); the fields' own handlers then bring the row and the
    // expiry display along. A field not named keeps what it holds.
    void reloadShownFields(bool registrar, bool expiry);

    // The pane's text fields, each mirroring one property of the record.
    enum class Field
    {
        FtpServer,
        FtpLogin,
        FtpPassword,
        Registrar,
        Expiry,
        Notes
    };
    // The field's text changed: while the user (not the loader) changed it, it goes into the
    // shown record and its row, and the library counts as changed.
    void fieldEdited(Field field);
    // The user is typing in the field: it holds the window's keyboard focus, whether or not the
    // window is active now, and since it took the focus the user pressed a key there (typed,
    // selected, moved the cursor) or changed its text otherwise (pasted, stepped the date or picked
    // one). A field that merely holds the cursor is not being typed in.
    // The one-line fields only; the notes area never counts.
    bool isBeingTyped(Field field) const;
    // The field or grid of the pane that widget is or is in, while the pane shows a record: asked
    // later, after the pane may have been filled again, the field while the pane shows the same
    // record, else null. Empty for a widget outside the pane's fields.
    std::function<QWidget*()> placeOf(const QWidget* widget) const;
    // The detail splitter was released: the notes area's height is remembered for the domain.
    void splitterReleased();

    // Label, colours, expired mark and note that follow the expiry text.
    void updateExpiryDisplay();
    // Moves the expiry date by days (Ctrl+Up/Down); false when the field holds no date.
    bool stepExpiryDay(int days);
    // The calendar button: picks a date for the expiry field in the month view.
    void chooseExpiryDate();

    // Shows or hides every password of the pane (the FTP field and the grids' password cells).
    void setPasswordsShown(bool shown);

    // Texts the pane stores and shows, free of widgets so the tests reach them directly.
    static QString encodeNotes(const QString& plain);
    static QString decodeNotes(const QString& stored);
    // The expiry text as a date moved by days, in the short form; nothing when it is no date.
    static std::optional<QString> steppedDate(const QString& text, int days);
    // The splitter move that gives the notes area its stored height back, when the e-mail grid
    // keeps more than 40 pixels; nothing otherwise (or when the stored height is no number).
    static std::optional<int> notesSplit(int notesHeight, const QString& stored, int emailsHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowOfShown() const;
    // The notes area's height as it is on the Notes page, whichever page the tab panel shows.
    int notesHeight() const;
    void load(const qvryDomain& record);
    void clear();
    void setPaneEnabled(bool on);
    QWidget* widgetOf(Field field) const;
    void writeBack(Field field, const QString& text);
    static QString& property(qvryDomain& record, Field field);

    winMain* m_window;
    ShownRecord m_shown;
    // The one-line field the user pressed a key in or changed since it last took the focus;
    // compared, never used.
    const QWidget* m_typedIn = nullptr;
};
