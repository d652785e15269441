#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// A calendar file's text read as its lines, for changes that must leave every byte outside one
// component as it was: the line endings and folding another program chose, and values that a
// parser would rewrite in its own way (a PRIORITY of "high", an ATTACH's VALUE parameter).
// CR LF, LF and CR alone each end a line, mixed as a file has them; folded lines (a line ending
// followed by a space or tab) are read as one; a last line without a line ending counts like any
// other. A byte-order mark before the first line stays in the text but is part of no line.
class ICalFileText
{
public:
    struct Component
    {
        QByteArray kind;     // the name after BEGIN:, in capitals
        qsizetype begin = 0; // where its BEGIN line starts
        qsizetype end = 0;   // just past its END line and that line's ending
        qsizetype firstLine = 0;
        qsizetype lastLine = 0;
    };

    // nullopt unless the text is one calendar, or one bare event or task, whose BEGIN and END
    // lines pair up.
    static std::optional<ICalFileText> read(const QByteArray& text);
    // The text as libical reads it alike whatever the file mixes: every line ending CR LF, no
    // byte-order mark.
    static QByteArray withCrLf(const QByteArray& text);

    // The components directly inside the calendar, in the file's order; a bare event or task is
    // the one component of its file.
    const QList<Component>& components() const { return m_components; }
    QByteArray textOf(const Component& component) const;
    // The component's lines unfolded, each ended by LF: its text as read, whatever line endings
    // and folding the file has.
    QByteArray linesOf(const Component& component) const;
    // The unfolded value of the component's first property of that name (its own, not one of a
    // component inside it); nullopt when it has none.
    std::optional<QByteArray> value(const Component& component, QByteArrayView name) const;

    // The whole text without the component's lines.
    QByteArray without(const Component& component) const;
    // The whole text without the lines of several components.
    QByteArray without(QList<Component> components) const;
    // The whole text with the component's lines replaced by another component's text, written
    // with the line ending of the lines it replaces.
    QByteArray replacing(const Component& component, const QByteArray& componentText) const;
    // The whole text with a component added last in the calendar, in the calendar's line ending;
    // nullopt for a bare event or task, which has no calendar to take another.
    std::optional<QByteArray> adding(const QByteArray& componentText) const;

private:
    struct Line
    {
        qsizetype begin = 0;
        qsizetype end = 0;     // past its line ending
        QByteArray content;    // unfolded, without the line ending
        QByteArray lineEnding; // of its first physical line: "\r\n", "\n", "\r" or none
    };

    ICalFileText() = default;

    QByteArray m_text;
    QList<Line> m_lines;
    QList<Component> m_components;
    qsizetype m_calendarEndLine = -1; // the calendar's END line; -1 for a bare event or task
};
