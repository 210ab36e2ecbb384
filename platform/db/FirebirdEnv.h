#pragma once
// What the process must know and set before its first Firebird attach. Any thread; the
// preparation itself runs once per process.

#include <QString>

namespace platform::db {

// True when the database string names a server: "host:path", "host/port:path", "[ipv6]:path"
// or "inet://host/path". A one-letter prefix ("C:") is a drive, not a host.
bool isRemoteDatabase(const QString &database);

// The embedded engine keeps its lock files in $FIREBIRD_LOCK, or /tmp/firebird by default. When
// that folder cannot be written (or created), points FIREBIRD_LOCK at a private 0700 folder of
// this user. Runs once, before the client library is first used; returns the folder in use.
// Throws EDatabaseError when no usable folder can be made.
QString prepareFirebirdLockFolder();

// Full path of the embedded engine plugin the client library loads for a local path; empty
// when it is installed there.
QString missingEmbeddedEngine();

} // namespace platform::db
