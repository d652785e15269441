#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <typeinfo>

// The program's own exceptions. Each records the call stack where it was made, so the unhandled
// error report can show it. Throw a subclass for a failure that should reach the report and leave
// the program running: an object that is missing, an index out of range, a value of the wrong kind.
class AppError : public std::exception
{
public:
    explicit AppError(QString message = {});

    const char* what() const noexcept override { return m_what.constData(); }
    QString message() const { return m_message; }
    // One line per frame, innermost first, starting at the frame that threw.
    QStringList stack() const { return m_stack; }

    // The printable class name of any exception object ("NilObjectError", "std::out_of_range").
    static QString kindName(const std::type_info& type);
    // The current call stack, one line per frame, skipping the given number of innermost frames.
    static QStringList captureStack(int skip = 0);

private:
    QString m_message;
    QByteArray m_what;
    QStringList m_stack;
};

class NilObjectError : public AppError
{
public:
    using AppError::AppError;
};

class OutOfBoundsError : public AppError
{
public:
    using AppError::AppError;
};

class TypeMismatchError : public AppError
{
public:
    using AppError::AppError;
};
