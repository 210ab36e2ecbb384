#pragma once
// Exceptions the class library raised that the system's code relies on. Any thread.

#include <stdexcept>
#include <string>

namespace platform {

// A silent abort: cancels the operation in progress; the window's exception boundary
// swallows it without a message.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A text that does not convert to the number, date or time asked for. The message is 8-bit
// (Windows-1252), like every message of the system's own exceptions.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace platform
