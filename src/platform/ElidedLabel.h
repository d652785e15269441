#pragma once

#include <QLabel>

// A one-line label that keeps its place and size and shows a text too long for them cut short
// with "…" at its end, never cut off at either edge. text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What the label shows in its present width and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
