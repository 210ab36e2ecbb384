#include "platform/eventlog/MemorySink.h"

namespace platform::eventlog {

void MemorySink::Write(const Entry &entry)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<Entry> MemorySink::Entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

void MemorySink::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace platform::eventlog
