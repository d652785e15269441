#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

// Ends, for a text edit (QTextEdit, QPlainTextEdit), a press whose release a drag took. Text dragged
// out of one is carried by a drag of Qt's own, which takes the release and hands the text edit
// none: where the move that began the drag had already left the text (dragged upwards out of its
// first line, say), the text edit goes on scrolling for a press it believes still held, and its
// next scroll begins another drag out of an empty selection. That drag holds the mouse and the
// keys (a small window of the program under the pointer) until the button is pressed and released
// again over the text edit: the window seemed deaf. Watching every press on the program's text
// edits, this hands the text edit its release as soon as it scrolls with the button up.
class TextEditPresses : public QObject
{
public:
    // Watches the presses of the application from now on; once.
    static void watch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    QPointer<QAbstractScrollArea> m_pressed; // the text edit a left press went to, until its release
};
