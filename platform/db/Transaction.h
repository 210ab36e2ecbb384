#pragma once
// Transactions: read committed (record versions), no wait, never commit-retaining. All database
// work goes through one: commit on success, roll back on any exception. The thread that uses
// its connection; the caller owns the object, which rolls back in its destructor when neither
// committed nor rolled back.

#include <memory>
#include <type_traits>
#include <utility>

namespace platform::db {

class Connection;

class Transaction {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Starts at once. Throws EDatabaseError when the connection is closed.
    explicit Transaction(Connection &connection, Access access = Access::ReadWrite);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const;
    Connection &connection() const { return connection_; }

    struct Impl;
    Impl *impl() const { return impl_.get(); } // for the module's statements

private:
    Connection &connection_;
    std::unique_ptr<Impl> impl_;
};

// Runs work(Transaction &) in a new transaction, commits when it returns and rolls back when it
// throws (the exception goes on). Returns what work returns.
template <typename Work>
auto inTransaction(Connection &connection, Work &&work,
                   Transaction::Access access = Transaction::Access::ReadWrite)
{
    Transaction transaction(connection, access);
    if constexpr (std::is_void_v<std::invoke_result_t<Work, Transaction &>>) {
        std::forward<Work>(work)(transaction);
        transaction.commit();
    } else {
        auto result = std::forward<Work>(work)(transaction);
        transaction.commit();
        return result;
    }
}

} // namespace platform::db
