#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FirebirdPrivate.h"

#include <ibase.h>

namespace platform::db {

void Transaction::Impl::end(bool commit)
{
    if (!handle)
        throw EDatabaseError("The transaction is no longer active");
    Connection::Impl *owner = connection;
    try {
        fb::Status status;
        if (commit)
            handle->commit(&status);
        else
            handle->rollback(&status);
        handle = nullptr; // released by the library on success
    } catch (const Firebird::FbException &error) {
        if (commit)
            fb::raise(error); // still active: the owner rolls it back
        fb::release(handle);
        owner->transactions.erase(this);
        connection = nullptr;
        fb::raise(error);
    }
    owner->transactions.erase(this);
    connection = nullptr;
}

Transaction::Transaction(Connection &connection, Access access)
    : connection_(connection), impl_(std::make_unique<Impl>())
{
    Connection::Impl *owner = connection.impl();
    if (!owner->attachment)
        throw EDatabaseError("The database connection is closed");
    const unsigned char tpb[] = {
        isc_tpb_version3,
        static_cast<unsigned char>(access == Access::ReadOnly ? isc_tpb_read : isc_tpb_write),
        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    try {
        fb::Status status;
        impl_->handle = owner->attachment->startTransaction(&status, sizeof tpb, tpb);
    } catch (const Firebird::FbException &error) {
        fb::raise(error);
    }
    impl_->connection = owner;
    owner->transactions.insert(impl_.get());
}

Transaction::~Transaction()
{
    if (impl_->handle) {
        try {
            impl_->end(false);
        } catch (const EDatabaseError &) {
            // Nothing of it was committed; a destructor has no one to tell.
        }
    }
}

void Transaction::commit()
{
    impl_->end(true);
}

void Transaction::rollback()
{
    impl_->end(false);
}

bool Transaction::isActive() const
{
    return impl_->handle != nullptr;
}

} // namespace platform::db
