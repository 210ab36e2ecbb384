#pragma once
// Private to platform/db: included only by the module's own .cpp files, never by a public
// header, so the Firebird client types stay inside the module. Same threads as the objects
// they serve.

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <firebird/Interface.h>

#include <QString>
#include <set>
#include <string>

namespace platform::db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// A status object for one or more calls; a failed call throws Firebird::FbException.
class Status {
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &wrapper_; }

private:
    Firebird::IStatus *status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Turns an engine error into EFirebirdError. The secret, when not empty, is blanked out of the
// message should the engine ever quote it.
[[noreturn]] void raise(const Firebird::FbException &error, bool connecting = false,
                        const QString &secret = {});

// Releases an interface whose closing call (free, close, detach...) failed or was not made.
template <typename T> void release(T *&object)
{
    if (object) {
        object->release();
        object = nullptr;
    }
}

} // namespace platform::db::fb

namespace platform::db {

struct Transaction::Impl {
    Firebird::ITransaction *handle = nullptr;
    Connection::Impl *connection = nullptr;
    void end(bool commit); // commit or roll back; releases the handle either way
};

struct Connection::Impl {
    Firebird::IAttachment *attachment = nullptr;
    QString database;
    std::set<Transaction::Impl *> transactions; // still open, rolled back at close
};

} // namespace platform::db
