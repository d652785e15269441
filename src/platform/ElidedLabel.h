#pragma once

#include <QLabel>
#include <QPointer>

// A one-line plain-text label that, when its text is wider than its room, shows it shortened
// with "…" at the end rather than cut off mid-letter, once setElided(true) asks for it (until then
// a plain QLabel). text() keeps the whole text. A sibling
// drawn over the label's right end (a busy wheel) can be named; while it shows, the text keeps
// clear of it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setElided(bool on);
    // While sibling is visible, the text ends before its left edge.
    void keepClearOf(QWidget* sibling);

    // The text as drawn now.
    QString shownText() const;
    // The width the text may take now.
    int textRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;

    bool m_elided = false;
    QPointer<QWidget> m_clearOf;
};
