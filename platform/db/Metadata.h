#pragma once
// Questions about the schema that the start-up upgrades ask, and sequence numbers. The thread
// that uses the connection; each call runs in its own short transaction.

#include <QString>
#include <cstdint>

namespace platform::db {

class Connection;

// Names are the program's own identifiers; letter case is ignored (unquoted names are stored
// in upper case).
bool tableExists(Connection &connection, const QString &table);
bool columnExists(Connection &connection, const QString &table, const QString &column);
bool generatorExists(Connection &connection, const QString &generator);

// GEN_ID(generator, increment): the next value (increment 0 reads the current one).
// Throws EDatabaseError for a name that is not a plain identifier, EFirebirdError
// (isUndefinedGenerator) when there is no such generator.
std::int64_t generatorNextValue(Connection &connection, const QString &generator,
                                std::int64_t increment = 1);

} // namespace platform::db
