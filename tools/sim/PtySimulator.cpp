#include "tools/sim/PtySimulator.h"

#include "platform/serial/PortCatalog.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    default: return -1; // a rate no device here speaks
    }
}

[[noreturn]] void failed(const char *what)
{
    throw std::runtime_error(std::string("pseudo-terminal: ") + what + ": " + std::strerror(errno));
}

} // namespace

PtySimulator::PtySimulator(std::unique_ptr<DeviceModel> model) : Simulator(std::move(model))
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        failed("open");
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        failed("unlock");
    }
    holder_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t;
    if (holder_ < 0 || ::tcgetattr(holder_, &t) != 0) {
        ::close(master);
        failed("slave");
    }
    ::cfmakeraw(&t);
    if (::tcsetattr(holder_, TCSANOW, &t) != 0) {
        ::close(master);
        ::close(holder_);
        failed("raw");
    }
    slave_ = QString::fromLocal8Bit(name);
    std::lock_guard lock(line_->mutex);
    line_->fd = master;
}

PtySimulator::~PtySimulator()
{
    if (!alias_.isEmpty()) {
        try {
            platform::serial::RemoveAlias(alias_, aliasFile_);
        } catch (const std::exception &) {
            // The alias file went away or cannot be written: nothing more to undo.
        }
    }
    std::lock_guard lock(line_->mutex);
    unplug(*line_);
}

void PtySimulator::WriteAlias(const QString &port, const QString &aliasFile)
{
    platform::serial::WriteAlias(port, slave_, aliasFile, ::getpid());
    alias_ = port;
    aliasFile_ = aliasFile;
}

void PtySimulator::readBaud(Line &line)
{
    termios t;
    if (line.fd >= 0 && ::tcgetattr(line.fd, &t) == 0) // the master reports its slave's line
        line.baud = baudOf(::cfgetospeed(&t));
}

void PtySimulator::settle(Line &)
{
    // A poll on the slave waits for the line discipline to take what the master wrote, so the
    // program finds it readable from now on.
    pollfd p{holder_, POLLIN, 0};
    ::poll(&p, 1, 0);
}

void PtySimulator::programClosed(Line &)
{
    // The harness holds the slave: the master never sees the program go.
}

void PtySimulator::unplug(Line &line)
{
    if (line.fd >= 0)
        ::close(line.fd);
    if (holder_ >= 0)
        ::close(holder_);
    line.fd = holder_ = -1;
    line.unplugged = true;
}

} // namespace sim
