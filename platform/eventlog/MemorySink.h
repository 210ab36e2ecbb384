#pragma once
// An event log sink that keeps every entry in memory, for tests.

#include "platform/eventlog/EventLog.h"

#include <mutex>

namespace platform::eventlog {

class MemorySink : public Sink {
public:
    // Any thread.
    void Write(const Entry &entry) override;
    // Any thread. A copy of the entries so far, oldest first.
    std::vector<Entry> Entries() const;
    // Any thread.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace platform::eventlog
