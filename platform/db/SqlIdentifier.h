#pragma once
// Table and column names put into the SQL text the provider layer builds. Only the program's
// own names get there, and only plain identifiers (a letter, then letters, digits, "_" or
// "$"); they are written quoted in upper case, which names the same object as the unquoted
// name and keeps words the engine reserves usable. Any thread; pure functions.

#include <QString>

namespace platform::db {

bool isPlainIdentifier(const QString &name);

// "\"NUMEROEXAME\"" for "NumeroExame". Raises EDatabaseError for a name that is not a plain
// identifier; what names it (a table, a field) goes into the message.
QString quotedIdentifier(const QString &name, const char *what);

} // namespace platform::db
