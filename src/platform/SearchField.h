#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

// A search field of the desktop kind: a magnifier at the left, a clear button, no
// recent-searches menu. It reports searchAction while the user types, after a short typing
// pause, at once on Return and at once when the field is emptied; Esc empties it. A search still
// waiting for its pause is reported before the user's next step elsewhere begins (a click but on
// a list's rows, a double click, a key elsewhere, a command key, Tab), never in the middle of it.
class SearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);

    // The typing pause before searchAction, in milliseconds.
    void setTypingPause(int msec) { m_pause.setInterval(msec); }

signals:
    // The search text is ready to be applied (text() holds it).
    void searchAction();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fireNow();
    // The typing pause starts; the application's input is watched until it ends.
    void wait();
    // Whether this input begins a step of the user's other than typing in the field.
    bool beginsAnotherStep(QObject* watched, QEvent* event) const;

    QTimer m_pause;
};

// The scope menu beside a search field: a small pop-up button showing only a magnifier and a
// triangle, whose menu lists the scopes below the button with the current one ticked. The chosen
// scope is the current item, and currentIndexChanged also fires when code sets it.
class SearchScopeMenu : public QComboBox
{
    Q_OBJECT

public:
    explicit SearchScopeMenu(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;

private:
    bool m_open = false; // the menu is showing: the button is drawn pressed
};
