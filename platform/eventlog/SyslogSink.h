#pragma once
// The event log sink of the running program: the system log, ident "Kinvex", facility user;
// information entries at LOG_INFO, errors at LOG_ERR, the text "[<event number>] <message>".

#include "platform/eventlog/EventLog.h"

namespace platform::eventlog {

class SyslogSink : public Sink {
public:
    // Any thread (the log serialises Write).
    void Write(const Entry &entry) override;
};

} // namespace platform::eventlog
