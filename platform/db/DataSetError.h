#pragma once
// How client datasets refuse an operation (a closed or empty dataset, a wrong state, a missing
// field, a required field left empty, a key violation, a bad filter): the class library's
// database error itself, EDatabaseError, with an 8-bit message. Any thread.

#include "platform/db/DbError.h"
#include "platform/text/Cp1252.h"

#include <QString>

namespace platform::db {

[[noreturn]] inline void raiseDataSetError(const QString &message)
{
    throw EDatabaseError(platform::text::toCp1252(message));
}

} // namespace platform::db
