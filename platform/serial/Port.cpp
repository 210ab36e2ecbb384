/*
 * Presents a serial device or an in-process simulated link as one kind of port and moves bytes
 * over it without blocking calls. A transfer or query holds an Operation, counted in busy_, while
 * it uses the descriptors. Close and Purge signal an eventfd that blocked operations poll beside
 * the port, then wait on idle_ until the count is zero. Timed work goes through waitUpTo, whose
 * callback first tries, then polls for no longer than it is told. mutex_ guards the descriptors
 * and the kept settings, while the error and the usable flag are atomics.
 */
#include "platform/serial/Port.h"

#include "platform/serial/PortCatalog.h"
#include "platform/serial/SimulatedPorts.h"
#include "platform/timer/ClockWait.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform::serial {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

// B0 stands for "no such rate" here, and IsValidLine relies on it to reject other numbers.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B0;
    }
}

// Waits up to `timeout` of `clock` (real time when null) for `check` to return true.
bool waitUpTo(platform::timer::Clock *clock, nanoseconds timeout, const std::function<bool(nanoseconds)> &check)
{
    // check receives the longest time it may block and does its own waiting.
    if (clock)
        return platform::timer::waitOnClock(*clock, timeout, check);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // One last try after the deadline, not allowed to block; a zero timeout therefore still
        // gets one attempt.
        if (left <= nanoseconds::zero())
            return check(nanoseconds::zero());
        if (check(std::chrono::duration_cast<nanoseconds>(left)))
            return true;
    }
}

// Rounds up, since 200 microseconds cut down to 0 ms would make the caller spin until its
// deadline. The cap keeps the value within int; a longer wait simply takes another round.
int pollMs(nanoseconds maxBlock)
{
    if (maxBlock <= nanoseconds::zero())
        return 0;
    const auto ms = std::chrono::ceil<milliseconds>(maxBlock).count();
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

} // namespace

bool IsValidLine(const LineSettings &line)
{
    return speedOf(line.baud) != B0 && line.dataBits >= 5 && line.dataBits <= 8 &&
           (line.stopBits == 1 || line.stopBits == 2);
}

// One read, write or query on the open port: holds the descriptors open until it ends; Close and
// Purge wait for the operations under way, which they wake first.
class Port::Operation {
public:
    explicit Operation(Port &port) : port_(port)
    {
        std::unique_lock lock(port_.mutex_);
        // Operations that arrive during a purge start after it, so the flush can't hit their
        // bytes.
        port_.idle_.wait(lock, [&] { return !port_.purging_; });
        if (port_.fd_ < 0 || port_.closing_)
            return;
        ok = true;
        // These copies are used without the lock. They stay valid because Close waits for busy_ to
        // reach zero before it closes the descriptors.
        fd = port_.fd_;
        wake = port_.wake_;
        isTty = port_.isTty_;
        // Purge raises generation_, so woken() turns true for operations begun before it and not
        // for later ones.
        generation = port_.generation_;
        ++port_.busy_;
    }
    ~Operation()
    {
        // An operation that found the port closed was never counted and must not lower the count.
        if (!ok)
            return;
        std::lock_guard lock(port_.mutex_);
        --port_.busy_;
        port_.idle_.notify_all();
    }
    // Close or Purge asked the operation to end.
    bool woken() const { return port_.closing_ || port_.generation_ != generation; }
    // Blocks up to `maxBlock` until the port has `events` or the operation is woken.
    void pollFor(short events, nanoseconds maxBlock) const
    {
        // The wake descriptor is only polled, not read, so one signal reaches every operation
        // blocked at that time.
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        ::poll(fds, 2, pollMs(maxBlock));
    }

    bool ok = false;
    int fd = -1;
    int wake = -1;
    bool isTty = false;
    unsigned generation = 0;

private:
    Port &port_;
};

Port::Port() = default;

Port::~Port() { Close(); }

std::optional<int> Port::NumberOf(const QString &portName)
{
    // At most three digits, so the number always fits an int; "COM1000" is not a port name.
    static const QRegularExpression form(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([0-9]{1,3}):?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(portName);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

void Port::SetClock(platform::timer::Clock *clock) { clock_ = clock; }

// Returns false so that a caller can record the reason and leave in one statement.
bool Port::fail(int error)
{
    lastError_ = error;
    return false;
}

int Port::LastError() const { return lastError_; }

QString Port::LastErrorText() const { return QString::fromLocal8Bit(std::strerror(lastError_)); }

bool Port::Open(const QString &portName, const LineSettings &line, bool dtr, bool rts)
{
    Close();
    const auto number = NumberOf(portName);
    if (!number)
        return fail(EINVAL);
    if (!IsValidLine(line))
        return fail(EINVAL);
    const QString device = DeviceForPort(*number, Catalog());
    if (device.isEmpty())
        return fail(ENOENT);

    int fd = -1;
    bool isTty = false;
    std::unique_ptr<SimulatedLink> link;
    if (device.startsWith(kSimulatedPrefix)) {
        int error = 0;
        // The link owns its descriptor; that is why the error path below and Close leave closing
        // it to the link.
        link = OpenSimulatedDevice(device, error);
        if (!link)
            return fail(error);
        fd = link->Handle();
        link->LineChanged(line);
        link->ModemLinesChanged(dtr, rts);
    } else {
        // O_NONBLOCK keeps the open from waiting for a carrier and gives the EAGAIN that the read
        // and write loops rest on. O_NOCTTY keeps the device from becoming the controlling
        // terminal.
        fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        // TIOCEXCL keeps other programs out, except root; the advisory lock keeps out those that
        // lock too, root included.
        if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // flock reports a lock held elsewhere as EWOULDBLOCK, passed on as EBUSY. errno is
            // taken before close can change it.
            const int error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            return fail(error);
        }
        isTty = true;
        if (!applyLine(fd, line) || !applyModemLine(fd, TIOCM_DTR, dtr) || !applyModemLine(fd, TIOCM_RTS, rts)) {
            ::close(fd);
            // The apply functions have already recorded the error.
            return false;
        }
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int error = errno;
        if (!link)
            ::close(fd);
        return fail(error);
    }

    // The members change only after each step has succeeded and under one lock, so other threads
    // see either a closed port or a complete one.
    std::lock_guard lock(mutex_);
    fd_ = fd;
    wake_ = wake;
    isTty_ = isTty;
    link_ = std::move(link);
    device_ = device;
    line_ = line;
    dtr_ = dtr;
    rts_ = rts;
    usable_ = true;
    lastError_ = 0;
    return true;
}

void Port::Close()
{
    std::unique_lock lock(mutex_);
    if (fd_ < 0)
        return;
    // Set before the signal, so that an operation woken by it finds woken() true.
    closing_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    // The wait releases mutex_, which the ending operations need in order to count themselves out.
    idle_.wait(lock, [&] { return busy_ == 0 && !purging_; });
    if (link_)
        link_.reset(); // closes its end
    else
        ::close(fd_);
    ::close(wake_);
    fd_ = wake_ = -1;
    isTty_ = false;
    device_.clear();
    usable_ = false;
    closing_ = false;
    idle_.notify_all();
}

bool Port::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

// Leaves the descriptor open; Close is still needed, and only a new Open makes the port usable
// again.
void Port::markHungUp()
{
    usable_ = false;
    lastError_ = EIO;
}

bool Port::Usable()
{
    Operation op(*this);
    if (!op.ok || !usable_)
        return false;
    // A terminal that has hung up answers tcgetattr with EIO; other errors don't count as a
    // hang-up.
    if (op.isTty) {
        termios t;
        if (::tcgetattr(op.fd, &t) != 0 && errno == EIO)
            markHungUp();
    } else {
        // A socket has no line settings to ask for, so a poll that doesn't wait looks for the far
        // end having closed.
        pollfd p{op.fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)))
            markHungUp();
    }
    return usable_;
}

QString Port::Device() const
{
    std::lock_guard lock(mutex_);
    return device_;
}

bool Port::MakeTermios(const LineSettings &line, termios &t)
{
    if (!IsValidLine(line))
        return false;
    ::cfmakeraw(&t);
    // cfmakeraw leaves several of these flags as they were, so they are cleared here whatever the
    // previous user of the device had set.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    if (line.xonXoffOutput)
        t.c_iflag |= IXON;
    // CSIZE is a field of several bits and must be cleared before a size is put in. Without HUPCL,
    // closing the port doesn't drop the modem lines.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    // CLOCAL ignores the carrier line, so a device that doesn't raise it can still be read.
    t.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // 8 data bits pick sizes[3], CS8; the check at the top keeps the index within 0..3.
    t.c_cflag |= sizes[line.dataBits - 5];
    // PARENB alone means even parity; PARODD turns it into odd.
    if (line.parity != Parity::None)
        t.c_cflag |= PARENB | (line.parity == Parity::Odd ? PARODD : 0);
    if (line.stopBits == 2)
        t.c_cflag |= CSTOPB;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    // With a non-blocking descriptor, VMIN 1 makes "nothing yet" EAGAIN and end-of-file a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedOf(line.baud);
    return ::cfsetispeed(&t, speed) == 0 && ::cfsetospeed(&t, speed) == 0;
}

bool Port::applyLine(int fd, const LineSettings &line)
{
    termios t;
    // Starts from the device's present settings, so what MakeTermios doesn't touch is kept.
    if (::tcgetattr(fd, &t) != 0)
        return fail(errno);
    if (!MakeTermios(line, t))
        return fail(EINVAL);
    if (::tcsetattr(fd, TCSANOW, &t) == 0)
        return true;
    const int error = errno;
    // A pseudo-terminal has no character size or parity (the kernel keeps 8 bits, none, and may
    // refuse others): the rest of the line is set, and the port keeps the line asked for.
    struct stat st;
    // On Linux the majors 136 to 143 belong to pseudo-terminal slaves.
    const bool pseudo = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
                        major(st.st_rdev) <= 143;
    // Only a pseudo-terminal gets the second try with 8 bits and no parity; a real port that
    // refuses the line fails.
    if (error == EINVAL && pseudo) {
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD)) | CS8;
        if (::tcsetattr(fd, TCSANOW, &t) == 0)
            return true;
    }
    return fail(error);
}

bool Port::applyModemLine(int fd, int bit, bool on)
{
    // TIOCMBIS and TIOCMBIC change only the bits in the mask, so setting DTR leaves RTS alone and
    // the other way round.
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    // A pseudo-terminal has no modem lines: the state is kept all the same.
    if (errno == ENOTTY || errno == EINVAL)
        return true;
    return fail(errno);
}

bool Port::SetLine(const LineSettings &line)
{
    if (!IsValidLine(line))
        return fail(EINVAL);
    Operation op(*this);
    if (op.ok) {
        if (op.isTty && !applyLine(op.fd, line))
            return false;
        std::lock_guard lock(mutex_);
        if (link_)
            link_->LineChanged(line);
    }
    // Declared after op and so released before op's destructor, which locks mutex_ itself; the
    // other order would deadlock. SetDTR and SetRTS depend on the same order.
    std::lock_guard lock(mutex_);
    line_ = line;
    return true;
}

LineSettings Port::Line() const
{
    std::lock_guard lock(mutex_);
    return line_;
}

bool Port::SetDTR(bool on)
{
    Operation op(*this);
    if (op.ok && op.isTty && !applyModemLine(op.fd, TIOCM_DTR, on))
        return false;
    std::lock_guard lock(mutex_);
    // Recorded only after the device took the change, so a failure leaves the old state. The link
    // is given both lines together.
    dtr_ = on;
    if (op.ok && link_)
        link_->ModemLinesChanged(dtr_, rts_);
    return true;
}

bool Port::SetRTS(bool on)
{
    Operation op(*this);
    if (op.ok && op.isTty && !applyModemLine(op.fd, TIOCM_RTS, on))
        return false;
    std::lock_guard lock(mutex_);
    rts_ = on;
    if (op.ok && link_)
        link_->ModemLinesChanged(dtr_, rts_);
    return true;
}

bool Port::DTR() const
{
    std::lock_guard lock(mutex_);
    return dtr_;
}

bool Port::RTS() const
{
    std::lock_guard lock(mutex_);
    return rts_;
}

// Each round reads until the buffer is full or nothing is left, and only then decides whether to
// wait. Read and ReadFull differ just in the last argument.
int Port::readLoop(void *buffer, int count, milliseconds timeout, bool returnWithWhatIsThere)
{
    Operation op(*this);
    if (!op.ok || count <= 0)
        return 0;
    auto *bytes = static_cast<char *>(buffer);
    int got = 0;
    bool first = true;
    waitUpTo(clock_, timeout, [&](nanoseconds maxBlock) {
        for (;;) {
            const ssize_t r = ::read(op.fd, bytes + got, static_cast<std::size_t>(count - got));
            if (r > 0) {
                got += static_cast<int>(r);
                if (got == count)
                    return true;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno == EAGAIN)
                break;
            // Bytes read before the hang-up are still returned.
            markHungUp(); // end of file or EIO
            return true;
        }
        // Holds only in the first round. With count 10, 4 bytes already waiting are returned at
        // once; if none were waiting and 4 come later, the loop goes on for all 10 or the timeout.
        if (first && returnWithWhatIsThere && got > 0)
            return true;
        first = false;
        // Looked at after reading, so a woken read still hands over what it has got.
        if (op.woken())
            return true;
        if (maxBlock > nanoseconds::zero())
            op.pollFor(POLLIN, maxBlock);
        return false;
    });
    return got;
}

int Port::Read(void *buffer, int count, milliseconds timeout)
{
    return readLoop(buffer, count, timeout, true);
}

int Port::ReadFull(void *buffer, int count, milliseconds timeout)
{
    return readLoop(buffer, count, timeout, false);
}

int Port::BytesWaiting()
{
    Operation op(*this);
    if (!op.ok)
        return 0;
    // A poll first lets a pseudo-terminal hand over what its far end has just written.
    pollfd p{op.fd, POLLIN, 0};
    ::poll(&p, 1, 0);
    int n = 0;
    if (::ioctl(op.fd, FIONREAD, &n) != 0) {
        if (errno == EIO)
            markHungUp();
        return 0;
    }
    return n;
}

bool Port::Write(const void *buffer, int count, milliseconds timeout)
{
    // Taken before the Operation: a writer waiting its turn isn't counted in busy_, so Purge and
    // Close don't wait for it, and a purge ends only the write under way.
    std::lock_guard whole(writeMutex_);
    Operation op(*this);
    if (!op.ok)
        return fail(EBADF);
    if (count <= 0)
        return true;
    const auto *bytes = static_cast<const char *>(buffer);
    int sent = 0;
    bool failed = false;
    const bool done = waitUpTo(clock_, timeout, [&](nanoseconds maxBlock) {
        for (;;) {
            const std::size_t left = static_cast<std::size_t>(count - sent);
            // MSG_NOSIGNAL turns a closed far end into an error instead of a SIGPIPE that could
            // end the process.
            const ssize_t r = op.isTty ? ::write(op.fd, bytes + sent, left)
                                       : ::send(op.fd, bytes + sent, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r > 0) {
                // A partial write moves the start on, and the next try sends only the rest.
                sent += static_cast<int>(r);
                if (sent == count)
                    return true;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno == EAGAIN)
                break;
            markHungUp();
            failed = true;
            return true;
        }
        if (op.woken()) {
            failed = true;
            return true;
        }
        if (maxBlock > nanoseconds::zero())
            op.pollFor(POLLOUT, maxBlock);
        return false;
    });
    if (done && !failed && sent == count)
        return true;
    // A hang-up has already stored EIO, and a woken write leaves the last error as it was; only
    // running out of time is recorded here.
    if (!failed)
        lastError_ = ETIMEDOUT;
    return false;
}

bool Port::Drain(milliseconds timeout)
{
    Operation op(*this);
    if (!op.ok)
        return fail(EBADF);
    if (!op.isTty)
        return true; // a simulated device has what was sent at once
    bool failed = false;
    const bool done = waitUpTo(clock_, timeout, [&](nanoseconds maxBlock) {
        int queued = 0;
        if (::ioctl(op.fd, TIOCOUTQ, &queued) != 0) {
            markHungUp();
            failed = true;
            return true;
        }
        if (queued == 0)
            return true;
        if (op.woken()) {
            failed = true;
            return true;
        }
        // No poll event tells that the output queue is empty, so the queue is asked again at least
        // every millisecond; the poll mainly lets a wake cut the pause short.
        if (maxBlock > nanoseconds::zero())
            op.pollFor(0, std::min<nanoseconds>(maxBlock, milliseconds(1)));
        return false;
    });
    if (!done || failed)
        return fail(failed ? lastError_.load() : ETIMEDOUT);
    // The driver's queue is empty: what is left is the last character on the wire.
    if (::tcdrain(op.fd) != 0)
        return fail(errno);
    return true;
}

bool Port::Purge(bool receive, bool transmit)
{
    std::unique_lock lock(mutex_);
    if (fd_ < 0)
        return true;
    idle_.wait(lock, [&] { return !purging_; });
    // Checked again because the wait released the lock and the port may have been closed
    // meanwhile.
    if (fd_ < 0 || closing_)
        return true;
    // Holds new operations back in their constructor, while the new generation tells those under
    // way to end.
    purging_ = true;
    ++generation_;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    idle_.wait(lock, [&] { return busy_ == 0; });
    bool ok = true;
    // Close has begun, so its signal is left unread and the flush is skipped; Close is waiting for
    // purging_ to fall.
    if (closing_) {
        purging_ = false;
        idle_.notify_all();
        return true;
    }
    if (isTty_) {
        // With neither queue asked for this picks TCOFLUSH, but the next test then skips the
        // flush.
        const int which = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
        if ((receive || transmit) && ::tcflush(fd_, which) != 0) {
            ok = fail(errno);
            if (errno == EIO)
                markHungUp();
        }
    } else if (receive) {
        // Only the receive side is emptied here, as a simulated device already has what was sent.
        char discard[4096];
        while (::recv(fd_, discard, sizeof discard, MSG_DONTWAIT) > 0) {
        }
    }
    // Resets the eventfd; left readable, it would make later polls return at once and the waits
    // spin. No operation is polling it now, because busy_ is zero and new ones are held back.
    std::uint64_t value = 0;
    (void)!::read(wake_, &value, sizeof value);
    purging_ = false;
    idle_.notify_all();
    return ok;
}

int Port::Handle() const
{
    std::lock_guard lock(mutex_);
    return fd_;
}

} // namespace platform::serial
