#pragma once
// A serial port as the device drivers use it: what a Windows port handle does for them, on
// termios. The port is named as the settings store it ("COM7", "COM7:" or "\\.\COM7") and
// resolved through the port catalog at every Open, so an alias (a simulator's pseudo-terminal)
// or a test catalog's in-process device ("sim:<name>", SimulatedPorts.h) opens like a machine
// port. The port is opened exclusively (TIOCEXCL and an advisory lock), raw, with no hardware
// flow control.
//
// Time-outs: the two read forms stand for the drivers' read time-outs, Write's for their write
// time-out; "flush file buffers" is Drain (nothing is discarded), "purge" is Purge. Time-outs
// are measured on the port's clock (SetClock; real time by default), so on a VirtualClock a
// read waits until the clock reaches its deadline (see platform/timer/ClockWait.h).
//
// A hang-up (the device unplugged, a simulator's pseudo-terminal closed) makes reads end at once
// and writes fail; the port then reports itself not usable until it is opened again.
//
// Threads: the owner opens, sets up and closes the port; one thread at a time reads; any
// thread may write (each Write goes out whole, never interleaved with another), purge, query
// and change the modem lines, and Close from any thread wakes the blocked reads and writes
// first. Nothing returned is shared.

#include "platform/serial/LineSettings.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

struct termios;

namespace platform::timer {
class Clock;
}

namespace platform::serial {

class SimulatedLink;

class Port {
public:
    Port();
    // Closes the port.
    ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    // Any thread. The number of a port name: "COM7", "COM7:" and "\\.\COM7" (any letter case)
    // are port 7; none for anything else.
    static std::optional<int> NumberOf(const QString &portName);

    // Any thread. Puts `line` into `t` as Open and SetLine do: raw, the rate, size, parity and
    // stop bits, no hardware flow control, XON/XOFF on output only when asked, receiver on,
    // modem status ignored. False for a line this layer cannot set.
    static bool MakeTermios(const LineSettings &line, termios &t);

    // Owner, while closed. The clock the time-outs are measured on (null: real time). The clock
    // must outlive the port's use of it.
    void SetClock(platform::timer::Clock *clock);

    // Owner. Opens the port, applies `line` and puts DTR and RTS in the given state. False (the
    // reason in LastError) when the name is not a port, the catalog does not list it, the device
    // cannot be opened (EBUSY: in use) or set up. Opening an open port closes it first.
    bool Open(const QString &portName, const LineSettings &line, bool dtr = true, bool rts = true);
    // Any thread. Wakes the blocked reads and writes, waits for them to end, and closes.
    void Close();
    bool IsOpen() const;
    // Any thread. Open and its device still answers; checks the line now.
    bool Usable();
    // Any thread. The errno value of the last failure, and its text.
    int LastError() const;
    QString LastErrorText() const;
    // The device opened ("/dev/ttyUSB0", "sim:echo"); empty when closed.
    QString Device() const;

    // Owner. Applies a new line to the open port (or keeps it for the next Open when closed).
    bool SetLine(const LineSettings &line);
    LineSettings Line() const;

    // Any thread. Raises or drops a modem line now. A device without modem lines (a
    // pseudo-terminal, a simulated device) does not fail: the state is kept.
    bool SetDTR(bool on);
    bool SetRTS(bool on);
    bool DTR() const;
    bool RTS() const;

    // The reading thread. Returns at once with what is waiting (up to `count`); when nothing is,
    // waits up to `timeout` for `count` bytes and returns those that came. 0 when closed, not
    // usable, purged or closed meanwhile.
    int Read(void *buffer, int count, std::chrono::milliseconds timeout);
    // The reading thread. Waits up to `timeout` in all for `count` bytes; returns those that came.
    int ReadFull(void *buffer, int count, std::chrono::milliseconds timeout);
    // Any thread. The bytes waiting to be read (0 when closed or not usable).
    int BytesWaiting();

    // Any thread. Writes the bytes whole within `timeout` (zero: only what goes at once). False
    // when closed, not usable, purged or closed meanwhile, or not all went out in time (output
    // held by XOFF, a stuck line); then part of the bytes may have gone.
    bool Write(const void *buffer, int count, std::chrono::milliseconds timeout);
    // Any thread. Waits up to `timeout` until what was written has left; discards nothing.
    bool Drain(std::chrono::milliseconds timeout);
    // Any thread. Discards the bytes waiting in the receive and/or transmit queue and ends the
    // reads and writes blocked at this moment.
    bool Purge(bool receive, bool transmit);

    // Owner. The descriptor a notifier watches for arriving bytes; -1 when closed. It stays
    // valid until Close.
    int Handle() const;

private:
    class Operation;
    bool fail(int error);
    bool applyLine(int fd, const LineSettings &line);
    bool applyModemLine(int fd, int bit, bool on);
    void markHungUp();
    int readLoop(void *buffer, int count, std::chrono::milliseconds timeout, bool returnWithWhatIsThere);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::mutex writeMutex_;
    platform::timer::Clock *clock_ = nullptr;
    int fd_ = -1;
    int wake_ = -1;
    bool isTty_ = false;
    std::unique_ptr<SimulatedLink> link_;
    QString device_;
    LineSettings line_;
    bool dtr_ = true;
    bool rts_ = true;
    std::atomic<int> busy_{0}; // changed under mutex_; atomic so waits may read it plainly
    bool purging_ = false;
    std::atomic<bool> closing_{false};
    std::atomic<unsigned> generation_{0};
    std::atomic<bool> usable_{false};
    std::atomic<int> lastError_{0};
};

} // namespace platform::serial
