#pragma once
// The application event log: information and error entries under the source "Kinvex", each
// with the event number its caller gives. Entries go to every installed sink (by default the
// system log, or the log file in the product folder where the system log cannot be reached;
// see SystemLogSink; a file or memory sink for tests). Writing never throws and never reports a failing
// sink to its caller. No widgets here.

#include <QString>
#include <memory>
#include <vector>

namespace platform::eventlog {

// The entry types the system writes, with the event log's own values.
enum class EntryType { Error = 1, Information = 4 };

inline constexpr char sourceName[] = "Kinvex";

// A value; any thread.
struct Entry {
    EntryType type;
    int eventId;
    QString message;
};

// Where entries go. The log calls Write under its own lock, one entry at a time, so a sink
// sees entries in one order and needs no lock of its own for Write; it runs on the writer's
// thread. Write may throw: the log drops the failure. The log shares ownership of its sinks.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(const Entry &entry) = 0;
};

using SinkList = std::vector<std::shared_ptr<Sink>>;

// Any thread. Writes one entry to every sink.
void Write(EntryType type, int eventId, const QString &message) noexcept;

// Any thread. Adds a sink; the log shares ownership.
void AddSink(std::shared_ptr<Sink> sink);

// Any thread. Replaces every sink and returns the ones replaced (a test puts them back).
SinkList ReplaceSinks(SinkList sinks);

} // namespace platform::eventlog
