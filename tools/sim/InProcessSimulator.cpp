/*
 * Makes a device that the program opens by port name, inside the same process. The constructor
 * registers a factory under the name. Each successful open creates a socket pair, hands one end to
 * the program as a Link and leaves the other in the shared Line as the device's end. The Link's
 * callbacks carry line settings, modem lines and closing back into State, where the accessors read
 * them. Code that needs both mutexes takes the Line's first, then State's; a new path must keep
 * that order or risk a deadlock.
 */
#include "tools/sim/InProcessSimulator.h"

#include "platform/serial/SimulatedPorts.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

using platform::serial::LineSettings;

// Shared by the simulator, the registered factory and each Link, so a Link that outlives the
// simulator still has valid memory to report into. Its mutex guards the fields below.
struct InProcessSimulator::State {
    std::mutex mutex;
    LineSettings line;
    bool dtr = false;
    bool rts = false;
    bool connected = false;
};

namespace {

// The program's end of the socket pair.
class Link final : public platform::serial::SimulatedLink {
public:
    Link(int fd, std::shared_ptr<void> keep, std::function<void(const LineSettings &)> onLine,
         std::function<void(bool, bool)> onModem, std::function<void()> onClose)
        : fd_(fd), keep_(std::move(keep)), onLine_(std::move(onLine)), onModem_(std::move(onModem)),
          onClose_(std::move(onClose))
    {
    }
    // The descriptor is closed before onClose_ clears the connected flag, so a new open is refused
    // until this end is really gone.
    ~Link() override
    {
        ::close(fd_);
        onClose_();
    }
    int Handle() const override { return fd_; }
    void LineChanged(const LineSettings &line) override { onLine_(line); }
    void ModemLinesChanged(bool dtr, bool rts) override { onModem_(dtr, rts); }

private:
    int fd_;
    std::shared_ptr<void> keep_;
    std::function<void(const LineSettings &)> onLine_;
    std::function<void(bool, bool)> onModem_;
    std::function<void()> onClose_;
};

} // namespace

InProcessSimulator::InProcessSimulator(const QString &name, std::unique_ptr<DeviceModel> model)
    : Simulator(std::move(model)), name_(name), state_(std::make_shared<State>())
{
    const std::shared_ptr<Line> line = line_;
    const std::shared_ptr<State> state = state_;
    // The lambda holds its own shared pointers and not `this`, so neither it nor the Links it
    // makes depend on the simulator's lifetime.
    platform::serial::RegisterSimulatedDevice(name, [line, state](int &error) -> std::unique_ptr<platform::serial::SimulatedLink> {
        std::lock_guard lineLock(line->mutex);
        std::lock_guard stateLock(state->mutex);
        if (line->unplugged) {
            error = ENODEV;
            return nullptr;
        }
        if (state->connected) {
            error = EBUSY;
            return nullptr;
        }
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
            error = errno;
            return nullptr;
        }
        // The device's end of an earlier connection may still be here when the port is reopened
        // before a step has closed it.
        if (line->fd >= 0)
            ::close(line->fd);
        line->fd = fds[1];
        line->baud = 0;
        state->connected = true;
        return std::make_unique<Link>(
            fds[0], state,
            [line, state](const LineSettings &l) {
                std::lock_guard a(line->mutex);
                std::lock_guard b(state->mutex);
                state->line = l;
                line->baud = l.baud;
            },
            [state](bool dtr, bool rts) {
                std::lock_guard b(state->mutex);
                state->dtr = dtr;
                state->rts = rts;
            },
            [state] {
                // The device's end reads end of file and is closed by the next step.
                std::lock_guard b(state->mutex);
                state->connected = false;
            });
    });
}

InProcessSimulator::~InProcessSimulator()
{
    // Unregistering comes first; a factory call that gets the Line's mutex after this destructor
    // finds unplugged set and fails with ENODEV.
    platform::serial::UnregisterSimulatedDevice(name_);
    std::lock_guard lineLock(line_->mutex);
    if (line_->fd >= 0)
        ::close(line_->fd);
    line_->fd = -1;
    line_->unplugged = true;
}

bool InProcessSimulator::ProgramConnected() const
{
    std::lock_guard lock(state_->mutex);
    return state_->connected;
}

LineSettings InProcessSimulator::ProgramLine() const
{
    std::lock_guard lock(state_->mutex);
    return state_->line;
}

bool InProcessSimulator::ProgramDTR() const
{
    std::lock_guard lock(state_->mutex);
    return state_->dtr;
}

bool InProcessSimulator::ProgramRTS() const
{
    std::lock_guard lock(state_->mutex);
    return state_->rts;
}

} // namespace sim
