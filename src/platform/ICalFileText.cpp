#include "platform/ICalFileText.h"

#include <algorithm>

namespace {

// Where the first line starts: after the byte-order mark some programs write first, which stays
// in the file but is part of no line.
qsizetype firstLineStart(const QByteArray& text)
{
    constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");
    return text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// The line that starts at `from`: its content stops at *contentEnd, and the next line starts at
// the position returned. CR LF, LF and CR alone each end a line; the last line may have no ending.
qsizetype lineAt(const QByteArray& text, qsizetype from, qsizetype* contentEnd)
{
    qsizetype i = from;
    while (i < text.size() && text.at(i) != '\r' && text.at(i) != '\n')
        ++i;
    *contentEnd = i;
    if (i == text.size())
        return i;
    return text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n' ? i + 2 : i + 1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The name of a content line as libical reads it, so that a line begins or ends a component here
// exactly when it does where the file is read: what comes before the first ';' or ':' outside
// quotes (never the line's first byte, nor a byte after a backslash), less the white space at its
// end; white space before it, a form feed say, stays part of the name. A line without either has
// no name.
QByteArrayView nameOf(const QByteArray& content)
{
    const QByteArrayView line(content);
    bool quoted = false;
    qsizetype i = 1;
    for (; i < line.size(); ++i) {
        if (line.at(i - 1) == '\\')
            continue;
        if (line.at(i) == '"')
            quoted = !quoted;
        else if (!quoted && (line.at(i) == ';' || line.at(i) == ':'))
            break;
    }
    if (i >= line.size())
        return {};
    QByteArrayView name = line.first(i);
    while (!name.isEmpty() && isSpace(name.back()))
        name.chop(1);
    return name;
}

// The value of a content line: what follows the first colon that no quoted parameter holds.
std::optional<QByteArray> valueOf(const QByteArray& content)
{
    bool quoted = false;
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content.at(i) == '"')
            quoted = !quoted;
        else if (content.at(i) == ':' && !quoted)
            return content.mid(i + 1);
    }
    return std::nullopt;
}

bool isNamed(const QByteArray& content, QByteArrayView name)
{
    return nameOf(content).compare(name, Qt::CaseInsensitive) == 0;
}

QByteArray componentKind(const QByteArray& content)
{
    return valueOf(content).value_or(QByteArray()).trimmed().toUpper();
}

// A component's text (as libical writes it, CRLF) in a file's own line ending: CR LF, LF or CR.
QByteArray inLineEnding(const QByteArray& componentText, const QByteArray& lineEnding)
{
    QByteArray text = componentText;
    text.replace("\r\n", "\n");
    if (lineEnding != "\n")
        text.replace("\n", lineEnding.isEmpty() ? QByteArrayView("\r\n") : QByteArrayView(lineEnding));
    return text;
}

} // namespace

QByteArray ICalFileText::withCrLf(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() + text.size() / 32);
    qsizetype contentEnd = 0;
    for (qsizetype i = firstLineStart(text); i < text.size();) {
        const qsizetype next = lineAt(text, i, &contentEnd);
        result.append(QByteArrayView(text).sliced(i, contentEnd - i));
        if (next > contentEnd)
            result += "\r\n";
        i = next;
    }
    return result;
}

std::optional<ICalFileText> ICalFileText::read(const QByteArray& text)
{
    ICalFileText file;
    file.m_text = text;
    qsizetype contentEnd = 0;
    for (qsizetype i = firstLineStart(text); i < text.size();) {
        const qsizetype next = lineAt(text, i, &contentEnd);
        const QByteArray content = text.mid(i, contentEnd - i);
        const bool continues = !content.isEmpty() && (content.at(0) == ' ' || content.at(0) == '\t');
        if (continues && !file.m_lines.isEmpty()) {
            file.m_lines.last().content += content.mid(1);
            file.m_lines.last().end = next;
        } else {
            file.m_lines.append({i, next, content, text.mid(contentEnd, next - contentEnd)});
        }
        i = next;
    }

    QByteArrayList open; // the kinds of the components begun and not yet ended, outermost first
    QByteArray outermost;
    Component current;
    for (qsizetype n = 0; n < file.m_lines.size(); ++n) {
        const Line& line = file.m_lines.at(n);
        const bool begins = isNamed(line.content, "BEGIN");
        if (!begins && !isNamed(line.content, "END"))
            continue;
        const QByteArray kind = componentKind(line.content);
        if (begins) {
            if (open.isEmpty()) {
                if (!outermost.isEmpty())
                    return std::nullopt; // a second calendar: no single calendar to change
                outermost = kind;
                if (kind != "VCALENDAR" && kind != "VEVENT" && kind != "VTODO")
                    return std::nullopt;
            }
            const bool inCalendar = open.size() == 1 && outermost == "VCALENDAR";
            if (inCalendar || (open.isEmpty() && outermost != "VCALENDAR"))
                current = {kind, line.begin, 0, n, 0};
            open.append(kind);
            continue;
        }
        if (open.isEmpty() || open.last() != kind)
            return std::nullopt;
        open.removeLast();
        const bool closesItem =
            (open.size() == 1 && outermost == "VCALENDAR") || (open.isEmpty() && outermost != "VCALENDAR");
        if (closesItem) {
            current.end = line.end;
            current.lastLine = n;
            file.m_components.append(current);
        } else if (open.isEmpty()) {
            file.m_calendarEndLine = n;
        }
    }
    if (!open.isEmpty() || outermost.isEmpty())
        return std::nullopt;
    return file;
}

QByteArray ICalFileText::textOf(const Component& component) const
{
    return m_text.mid(component.begin, component.end - component.begin);
}

QByteArray ICalFileText::linesOf(const Component& component) const
{
    QByteArray lines;
    for (qsizetype n = component.firstLine; n <= component.lastLine; ++n)
        lines.append(m_lines.at(n).content).append('\n');
    return lines;
}

std::optional<QByteArray> ICalFileText::value(const Component& component, QByteArrayView name) const
{
    int depth = 0;
    for (qsizetype n = component.firstLine + 1; n < component.lastLine; ++n) {
        const QByteArray& content = m_lines.at(n).content;
        if (isNamed(content, "BEGIN"))
            ++depth;
        else if (isNamed(content, "END"))
            --depth;
        else if (depth == 0 && isNamed(content, name))
            return valueOf(content);
    }
    return std::nullopt;
}

QByteArray ICalFileText::without(const Component& component) const
{
    return without(QList<Component>{component});
}

QByteArray ICalFileText::without(QList<Component> components) const
{
    std::sort(components.begin(), components.end(), [](const Component& a, const Component& b) {
        return a.begin < b.begin;
    });
    QByteArray rest;
    rest.reserve(m_text.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const Component& component = components.at(i);
        rest += QByteArrayView(m_text).sliced(from, component.begin - from);
        from = component.end;
        // A CR alone before a component and an LF after it would meet as one CR LF: the line
        // after would lose its line ending and could become part of the line before. The
        // component's own last LF stays between them.
        const qsizetype next = i + 1 < components.size() ? components.at(i + 1).begin : m_text.size();
        if (rest.endsWith('\r') && m_text.at(component.end - 1) == '\n' && from < next && m_text.at(from) == '\n')
            rest += '\n';
    }
    return rest.append(QByteArrayView(m_text).sliced(from));
}

QByteArray ICalFileText::replacing(const Component& component, const QByteArray& componentText) const
{
    QByteArray written = inLineEnding(componentText, m_lines.at(component.firstLine).lineEnding);
    // The file's last line had no line ending: it still has none.
    if (const char last = m_text.at(component.end - 1); last != '\n' && last != '\r')
        while (written.endsWith('\n') || written.endsWith('\r'))
            written.chop(1);
    return m_text.left(component.begin) + written + m_text.mid(component.end);
}

std::optional<QByteArray> ICalFileText::adding(const QByteArray& componentText) const
{
    if (m_calendarEndLine < 1)
        return std::nullopt;
    const qsizetype at = m_lines.at(m_calendarEndLine).begin;
    return m_text.left(at) + inLineEnding(componentText, m_lines.at(m_calendarEndLine - 1).lineEnding) + m_text.mid(at);
}
