#pragma once
// The event log sink of the running program: every entry goes to the system log; an entry the
// system log does not take (no socket, a socket that refuses or is full) goes to the log file
// in the product folder instead, and, should that fail too, to the standard error, so that no
// entry is lost without a trace. The file is the owner's only and rotated at four megabytes
// (one previous file kept, "<file>.1").

#include "platform/eventlog/FileSink.h"
#include "platform/eventlog/SyslogSink.h"

#include <functional>
#include <memory>

namespace platform::eventlog {

class SystemLogSink : public Sink {
public:
    static constexpr qint64 rotateAt = 4 * 1024 * 1024;

    // ProductFolder() + "/Eventos.log", read when the file is needed.
    static QString DefaultFilePath();

    // Any thread. filePath: where the file is, asked each time an entry goes there (empty:
    // DefaultFilePath); its folder is made when missing.
    explicit SystemLogSink(QString socketPath = QString::fromLatin1(SyslogSink::defaultSocket),
                           std::function<QString()> filePath = {});

    // Any thread (the log serialises Write). Throws only when the entry reached nowhere.
    void Write(const Entry &entry) override;

private:
    void writeToFile(const Entry &entry);

    SyslogSink syslog_;
    std::function<QString()> filePath_;
    std::unique_ptr<FileSink> file_;
};

} // namespace platform::eventlog
