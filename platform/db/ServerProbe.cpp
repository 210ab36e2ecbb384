#include "platform/db/ServerProbe.h"

#include "platform/db/FirebirdEnv.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::db {
namespace {

struct Endpoint {
    QString host;
    QString port;
};

// The server's host and port of a remote database string; an empty host when it is none.
Endpoint EndpointOf(const QString &database)
{
    const QString name = database.trimmed();
    if (!isRemoteDatabase(name))
        return {};
    for (const char *scheme : {"inet://", "inet4://", "inet6://"}) {
        if (!name.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            continue;
        // inet://host[:port]/path, the host possibly in brackets.
        QString rest = name.mid(qsizetype(qstrlen(scheme)));
        rest = rest.left(rest.indexOf(u'/'));
        Endpoint e{rest, QStringLiteral("3050")};
        const qsizetype close = rest.startsWith(u'[') ? rest.indexOf(u']') : -1;
        const qsizetype colon = rest.indexOf(u':', close < 0 ? 0 : close);
        if (colon > 0) {
            e.host = rest.left(colon);
            e.port = rest.mid(colon + 1);
        }
        if (e.host.startsWith(u'[') && e.host.endsWith(u']'))
            e.host = e.host.mid(1, e.host.size() - 2);
        return e;
    }
    if (name.contains(QLatin1String("://"))) // wnet, xnet: not TCP
        return {};
    // host:path, host/port:path, [v6]:path, [v6]/port:path.
    qsizetype colon;
    if (name.startsWith(u'['))
        colon = name.indexOf(u':', name.indexOf(u']'));
    else
        colon = name.indexOf(u':');
    QString server = name.left(colon);
    Endpoint e{server, QStringLiteral("3050")};
    const qsizetype slash = server.lastIndexOf(u'/');
    if (slash > 0 && slash > server.lastIndexOf(u']')) {
        e.host = server.left(slash);
        e.port = server.mid(slash + 1);
    }
    if (e.host.startsWith(u'[') && e.host.endsWith(u']'))
        e.host = e.host.mid(1, e.host.size() - 2);
    return e;
}

enum class Attempt { Connected, Failed, TimedOut };

Attempt ConnectOnce(const addrinfo &address, const QDeadlineTimer &deadline)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0)
        return Attempt::Failed;
    Attempt result = Attempt::Failed;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        result = Attempt::Connected;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            const qint64 left = deadline.remainingTime();
            ready = ::poll(&p, 1, int(left < 0 ? 0 : left));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            result = Attempt::TimedOut;
        } else if (ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                result = Attempt::Connected;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

QString ServerHost(const QString &database)
{
    return EndpointOf(database).host;
}

ServerAnswer ProbeServer(const QString &database, int timeoutMs)
{
    const Endpoint endpoint = EndpointOf(database);
    if (endpoint.host.isEmpty())
        return ServerAnswer::NotRemote;
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const QByteArray host = endpoint.host.toLocal8Bit();
    const QByteArray port = endpoint.port.isEmpty() ? QByteArray("3050") : endpoint.port.toLocal8Bit();
    // A service name the system does not know ("gds_db" is 3050 to the client library).
    const QByteArray service = port == "gds_db" ? QByteArray("3050") : port;
    if (::getaddrinfo(host.constData(), service.constData(), &hints, &addresses) != 0 || !addresses)
        return ServerAnswer::Refused;
    bool timedOut = false;
    ServerAnswer answer = ServerAnswer::Refused;
    for (const addrinfo *a = addresses; a && !deadline.hasExpired(); a = a->ai_next) {
        const Attempt attempt = ConnectOnce(*a, deadline);
        if (attempt == Attempt::Connected) {
            answer = ServerAnswer::Answered;
            break;
        }
        timedOut = timedOut || attempt == Attempt::TimedOut;
    }
    ::freeaddrinfo(addresses);
    if (answer != ServerAnswer::Answered && (timedOut || deadline.hasExpired()))
        answer = ServerAnswer::NotAnswered;
    return answer;
}

} // namespace platform::db
