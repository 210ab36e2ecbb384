#include "platform/eventlog/SyslogSink.h"

#include <syslog.h>

namespace platform::eventlog {

void SyslogSink::Write(const Entry &entry)
{
    // The ident is process-wide state: set it with every entry rather than trust that nothing
    // changed or closed it since (closelog forgets it). Without LOG_NDELAY this only sets it.
    openlog(sourceName, LOG_PID, LOG_USER);
    const int priority = entry.type == EntryType::Error ? LOG_ERR : LOG_INFO;
    const QByteArray text = entry.message.toUtf8();
    // The message is data, never a format.
    syslog(priority, "[%d] %s", entry.eventId, text.constData());
}

} // namespace platform::eventlog
