#pragma once

#include <QObject>
#include <QtGlobal>

// Whether the user, typing on, is between two words: their last key was a space, Tab or Return,
// they clicked or the keyboard moved to another control, or no key came for a short gap. Work
// that cannot wait for a pause in the typing any longer (a save held back for a whole period)
// runs then, never mid-word. Times come from the program's Clock.
class WordBreaks : public QObject
{
    Q_OBJECT

public:
    // Longer than the gap between two keys of one word typed slowly, shorter than a pause.
    static constexpr qint64 ShortGapMs = 1200;

    // Watches the application's keys, clicks and focus; made when the application starts.
    static WordBreaks* instance();

    static bool betweenWords();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WordBreaks(QObject* parent);

    void note(bool atBreak);

    bool m_atBreak = true;
    qint64 m_lastInputMs = 0;
};
