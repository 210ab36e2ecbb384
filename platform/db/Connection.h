#pragma once
// One attachment to a Firebird database. One thread at a time (the window thread in the
// program); the object owns its attachment and rolls back what is still open when it closes.

#include <QString>
#include <memory>

namespace platform::db {

// How to reach a database. A local path ("/srv/kinvex/Kinvex13.FDB", "Kinvex13.FDB") opens it
// in the embedded engine of this process; "host:path" ("127.0.0.1:/var/db/Kinvex13.FDB")
// reaches a Firebird server. The password is only ever handed to the client library.
struct ConnectionParams {
    QString database;
    QString user;
    QString password;
    QString role; // empty: none
};

class Connection {
public:
    // How long an attachment to a server waits for it to answer, in seconds.
    static constexpr int kConnectTimeoutSeconds = 15;

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Attaches (dialect 3, connection character set NONE). Closes first when open.
    // Throws EFirebirdError (isConnectionFailure) when the database cannot be reached; a server
    // that does not take the connection within kConnectTimeoutSeconds is reported with
    // ServerNotAnsweredMessage.
    void open(const ConnectionParams &params);

    // Creates a new database file (dialect 3, default character set NONE) and stays attached.
    // Fails when the file exists.
    void create(const ConnectionParams &params, int pageSize = 16384);

    // Rolls back the transactions still open, then detaches. Does nothing when closed.
    void close();

    bool isOpen() const;
    QString database() const; // as given to open or create; empty when closed

    struct Impl;
    Impl *impl() const { return impl_.get(); } // for the module's transactions and statements

private:
    std::unique_ptr<Impl> impl_;
};

// Any thread. "The server ... did not answer in N seconds", naming the host of the database.
QString ServerNotAnsweredMessage(const QString &database);

} // namespace platform::db
