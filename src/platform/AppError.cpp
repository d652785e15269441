/*
 * Builds the program's exceptions with a record of where they were made. The constructor captures
 * the call stack through execinfo's backtrace and turns each frame into one short readable line.
 * It then drops the innermost frames that lie inside the error classes' constructors. The helpers
 * in the anonymous namespace demangle C++ symbol names through the Itanium ABI and reshape each
 * backtrace line, and kindName reuses the same demangling for exception type names.
 */
#include "platform/AppError.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace {

QString demangle(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the unique_ptr frees it with std::free.
    // A nonzero status or a null result means the name is not a mangled C++ name, and it is
    // returned as it came.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? QString::fromUtf8(plain.get()) : QString::fromUtf8(name);
}

// "binary(mangled+0x1a) [0x...]" -> "binary: function+0x1a"; other forms stay as they are.
QString frameText(const char* symbol)
{
    const QString raw = QString::fromUtf8(symbol);
    const int open = raw.indexOf(QLatin1Char('('));
    const int close = raw.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return raw;
    // Only the binary's file name is kept: "/opt/app/run(_ZN3Foo3barEv+0x1a) [0x...]" gives binary
    // "run", name "_ZN3Foo3barEv" and offset "+0x1a", so the line reads "run: Foo::bar()+0x1a".
    const QString binary = raw.left(open).section(QLatin1Char('/'), -1);
    const QString inside = raw.mid(open + 1, close - open - 1);
    const int plus = inside.lastIndexOf(QLatin1Char('+'));
    const QString name = plus < 0 ? inside : inside.left(plus);
    const QString offset = plus < 0 ? QString() : inside.mid(plus);
    // A frame with an offset but no symbol inside the parentheses keeps only the binary and the
    // offset.
    if (name.isEmpty())
        return binary + QLatin1Char(' ') + offset;
    return binary + QLatin1String(": ") + demangle(name.toUtf8().constData()) + offset;
}

} // namespace

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
    , m_stack(captureStack())
{
    // Start at the code that threw, not in the constructors of the error classes.
    while (!m_stack.isEmpty() && m_stack.first().contains(QLatin1String("Error::")))
        m_stack.removeFirst();
}

QString AppError::kindName(const std::type_info& type)
{
    return demangle(type.name());
}

QStringList AppError::captureStack(int skip)
{
    void* frames[64];
    // At most 64 frames are taken, so a deeper stack loses its outermost frames.
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one malloc'd block holding both the array and its strings, freed
    // at once with std::free. It is null when allocation fails, which gives an empty stack.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    QStringList stack;
    if (!symbols)
        return stack;
    // Frame 0 is this function.
    for (int i = 1 + skip; i < count; ++i)
        stack << frameText(symbols.get()[i]);
    return stack;
}
