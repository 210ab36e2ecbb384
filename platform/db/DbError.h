#pragma once
// Database errors. Any thread; plain exception values.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::db {

// The class library's base database error: what dataset and database code catches. Raised as
// such for errors of the data layer itself (a parameter without a value, a closed connection...).
// The message is 8-bit (Windows-1252), like every message of the system's own exceptions.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string &message) : std::runtime_error(message) {}
};

// A client dataset's own refusal of a row that repeats one of its unique indexes (at a post):
// told from the dataset's other refusals by its class, as isUniqueViolation tells the
// database's.
class EKeyViolation : public EDatabaseError {
public:
    EKeyViolation() : EDatabaseError("Key violation.") {}
};

// An error reported by the Firebird engine or server (or the failure to reach one). Carries the
// engine's codes; the classifiers answer the questions the system's code asks of an error.
// The message never holds the database password.
class EFirebirdError : public EDatabaseError {
public:
    // codes: every GDS code of the engine's status vector, in order (may be empty when the
    // error was found before the engine was called). connecting: raised while attaching to or
    // creating a database.
    EFirebirdError(const std::string &message, std::vector<std::intptr_t> codes, int sqlCode,
                   std::string sqlState, bool connecting);

    // The first code that says more than "dynamic SQL error" (e.g. 335544578 for an unknown
    // column, 335544665 for a unique key violation); 0 when there is none.
    std::intptr_t gdsCode() const;
    const std::vector<std::intptr_t> &gdsCodes() const { return codes_; }
    bool hasCode(std::intptr_t code) const;
    int sqlCode() const { return sqlCode_; }              // e.g. -206
    const std::string &sqlState() const { return sqlState_; } // e.g. "42S22"; empty when unknown

    bool isUnknownColumn() const;       // -206 / 42S22
    bool isUnknownTable() const;        // -204 / 42S02
    bool isUndefinedGenerator() const;  // a sequence (generator) that does not exist
    bool isUniqueViolation() const;     // unique or primary key (23000)
    bool isStringTruncation() const;    // a text longer than its column (22001)
    bool isLockConflict() const;        // update conflict, lock conflict, deadlock
    bool isConnectionFailure() const;   // could not attach or create, or the connection was lost
    bool isOpenInAnotherProcess() const; // a local file another engine instance (process) holds

private:
    std::vector<std::intptr_t> codes_;
    int sqlCode_;
    std::string sqlState_;
    bool connecting_;
};

} // namespace platform::db
