#pragma once
// The system log as an event log sink: each entry is sent to the system log's socket (the
// local syslog protocol, as the C library's syslog() sends it), ident "Kinvex", facility user;
// information entries at LOG_INFO, errors at LOG_ERR, the text "[<event number>] <message>".
// Unlike syslog(), a Write that does not reach the system log says so: it throws when the
// socket is missing, refuses or cannot take the entry now (it never waits for a busy log).
// A later Write connects again.

#include "platform/eventlog/EventLog.h"

#include <QString>

namespace platform::eventlog {

class SyslogSink : public Sink {
public:
    static constexpr char defaultSocket[] = "/dev/log";

    // Any thread. Connects at the first Write.
    explicit SyslogSink(QString socketPath = QString::fromLatin1(defaultSocket));
    ~SyslogSink() override;
    SyslogSink(const SyslogSink &) = delete;
    SyslogSink &operator=(const SyslogSink &) = delete;

    // Any thread (the log serialises Write).
    void Write(const Entry &entry) override;

private:
    bool connect();
    bool send(const QByteArray &datagram);
    void disconnect();

    QString socketPath_;
    int fd_ = -1;
    bool stream_ = false; // a daemon that listens on a stream socket: entries end with a NUL
};

} // namespace platform::eventlog
