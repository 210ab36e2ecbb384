#pragma once
// The error a client dataset raises when an operation is refused: a closed or empty dataset, a
// wrong state, a missing field, a required field left empty, a key violation, a bad filter.
// Any thread may catch it; plain value type.

#include "platform/text/Cp1252.h"

#include <QString>
#include <stdexcept>

namespace platform::db {

// The message is 8-bit (Windows-1252), like every message of the system's exceptions;
// Message() gives it back as text.
class EDataSetError : public std::runtime_error {
public:
    explicit EDataSetError(const QString &message)
        : std::runtime_error(platform::text::toCp1252(message)), message_(message)
    {
    }
    const QString &Message() const { return message_; }

private:
    QString message_;
};

} // namespace platform::db
