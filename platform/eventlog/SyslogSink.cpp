#include "platform/eventlog/SyslogSink.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace platform::eventlog {

SyslogSink::SyslogSink(QString socketPath) : socketPath_(std::move(socketPath)) {}

SyslogSink::~SyslogSink() { disconnect(); }

void SyslogSink::disconnect()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SyslogSink::connect()
{
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // The usual daemons listen on a datagram socket; some on a stream socket.
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            stream_ = type == SOCK_STREAM;
            return true;
        }
        const int error = errno;
        disconnect();
        if (error != EPROTOTYPE)
            return false;
    }
    return false;
}

bool SyslogSink::send(const QByteArray &datagram)
{
    if (fd_ < 0 && !connect())
        return false;
    const qsizetype length = stream_ ? datagram.size() + 1 : datagram.size(); // with its NUL
    qsizetype done = 0;
    while (done < length) {
        const ssize_t n = ::send(fd_, datagram.constData() + done, static_cast<std::size_t>(length - done),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && length > 0)) {
            // A partly written stream entry would corrupt the next one: start over.
            disconnect();
            return false;
        }
        done += n;
    }
    return true;
}

void SyslogSink::Write(const Entry &entry)
{
    const int priority = LOG_USER | (entry.type == EntryType::Error ? LOG_ERR : LOG_INFO);
    // The time stamp as the protocol has it ("Dec  7 09:05:01"), in English whatever the locale.
    static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", months[local.tm_mon % 12], local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
    const QByteArray datagram = QByteArray("<") + QByteArray::number(priority) + ">" + stamp + ' ' + sourceName +
                                '[' + QByteArray::number(::getpid()) + "]: [" + QByteArray::number(entry.eventId) +
                                "] " + entry.message.toUtf8();
    // A daemon that restarted left this socket dead: one new connection is tried.
    if (send(datagram))
        return;
    disconnect();
    if (!send(datagram))
        throw std::runtime_error("the system log cannot be reached");
}

} // namespace platform::eventlog
