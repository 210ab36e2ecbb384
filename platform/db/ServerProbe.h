#pragma once
// Whether a database server answers a connection request at all, asked with a TCP connection
// of our own that gives up after a time-out. The client library's own connect waits for the
// system's TCP retries (minutes) when a firewall or a full server drops the requests; this
// bounds it. Any thread; plain values.

#include <QString>

namespace platform::db {

enum class ServerAnswer {
    NotRemote,   // a local path, or a protocol that is not TCP: nothing asked
    Answered,    // the server took the connection
    NotAnswered, // the time-out passed without an answer
    Refused,     // refused, unreachable or an unknown host: the client library says which
};

// The host part of a remote database string ("srv" of "srv/3051:/db/x.fdb"); empty when local.
QString ServerHost(const QString &database);

// Connects to the server of a "host:path", "host/port:path" or "inet://host:port/path" database
// (port 3050 unless given) and closes the connection again; waits at most timeoutMs.
ServerAnswer ProbeServer(const QString &database, int timeoutMs);

} // namespace platform::db
