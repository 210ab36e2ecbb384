#include "platform/eventlog/EventLog.h"

#include "platform/eventlog/SystemLogSink.h"

#include <mutex>

namespace platform::eventlog {

namespace {

struct Log {
    std::mutex mutex;
    SinkList sinks{std::make_shared<SystemLogSink>()};
};

Log &TheLog()
{
    static Log log;
    return log;
}

} // namespace

void Write(EntryType type, int eventId, const QString &message) noexcept
{
    try {
        Log &log = TheLog();
        const Entry entry{type, eventId, message};
        std::lock_guard lock(log.mutex);
        for (const auto &sink : log.sinks) {
            try {
                sink->Write(entry);
            } catch (...) {
                // A sink that fails loses this entry; the others still get it.
            }
        }
    } catch (...) {
        // Nothing reaches the caller: a failure of the event log is not the program's concern.
    }
}

void AddSink(std::shared_ptr<Sink> sink)
{
    if (!sink)
        return;
    Log &log = TheLog();
    std::lock_guard lock(log.mutex);
    log.sinks.push_back(std::move(sink));
}

SinkList ReplaceSinks(SinkList sinks)
{
    std::erase(sinks, nullptr);
    Log &log = TheLog();
    std::lock_guard lock(log.mutex);
    log.sinks.swap(sinks);
    return sinks;
}

} // namespace platform::eventlog
