#pragma once
// TVaComm: the serial-port component the treadmill and the blood-pressure monitor drive. The
// owner sets the port number and the line, opens it, writes frames and is told of received
// bytes through OnRxChar, on the thread that created the component, in arrival order.
//
// The port "COM" + PortNum is resolved through the port catalog at every Open, so a simulator's
// alias or a test catalog's in-process device ("sim:<name>") opens like a machine port.
//
// Threads: the creating thread (the window thread) owns the component, sets it up, opens and
// closes it and receives OnRxChar. WriteBuf, WriteChar, ReadBuf, the purges, the modem lines
// and Active/DeviceUsable may also be called from a timer thread; a frame written by one call
// is never interleaved with another thread's frame.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform::timer {
class Clock;
}

namespace platform::serial {

class Port;

// Raised by Open when the device cannot be opened or set up, and by the purges when the port
// cannot be reached any more.
class EVaCommError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TVaParity { None, Odd, Even };

class TVaComm : public QObject {
public:
    // The OnRxChar notification: `count` bytes are waiting to be read with ReadBuf.
    using TRxCharEvent = std::function<void(TVaComm *Sender, int count)>;

    // Window thread. Closed, port 1, 9600 baud, 8 data bits, no parity, 1 stop bit, DTR and
    // RTS enabled, 4096-byte buffers, no handler. The owner (may be null) deletes it.
    explicit TVaComm(QObject *owner = nullptr);
    // Closes the port.
    ~TVaComm() override;

    // Line set-up; a change while open applies to the open port at once (a failure to apply
    // raises EVaCommError).
    int PortNum() const;
    void SetPortNum(int value);
    int Baudrate() const;
    void SetBaudrate(int value);          // 2400..460800
    TVaParity Parity() const;
    void SetParity(TVaParity value);
    int Databits() const;
    void SetDatabits(int value);          // 5..8
    int Stopbits() const;
    void SetStopbits(int value);          // 1 or 2
    // The state DTR and RTS are put in when the port opens ("enabled" raises them).
    bool DtrControl() const;
    void SetDtrControl(bool enabled);
    bool RtsControl() const;
    void SetRtsControl(bool enabled);
    // Driver queue sizes: kept for the owner, not used by the port.
    void SetBufferSizes(int readSize, int writeSize);
    // Time-outs in milliseconds: ReadBuf waits up to readMs for the bytes it asks for when none
    // are there; a write that cannot be completed within writeMs (held by XOFF, a stuck line)
    // fails.
    void SetTimeouts(int readMs, int writeMs);
    // The clock the time-outs are measured on (null, the default: real time); a test gives its
    // VirtualClock. Set while closed; not owned.
    void SetClock(platform::timer::Clock *clock);

    // Opens "COM" + PortNum with the line above and the modem lines by their control; raises
    // EVaCommError when the port is not in the catalog, cannot be opened (absent, in use) or
    // cannot be set up. Opening an open port reopens it.
    void Open();
    // Closes the port; nothing when closed. Never raises.
    void Close();
    // The port is open.
    bool Active() const;
    // The port is open and its device still answers (not unplugged or hung up).
    bool DeviceUsable() const;

    // Writes the bytes whole; returns false when the port is closed or not usable, or the write
    // did not complete within the write time-out.
    bool WriteBuf(const void *buffer, int count);
    bool WriteChar(char c);
    // Reads up to `count` bytes into `buffer`: what is waiting, at once; when nothing is, waits
    // up to the read time-out. Returns the count read (0 when closed, not usable or timed out).
    int ReadBuf(void *buffer, int count);
    // Bytes waiting to be read.
    int ReadBufUsed() const;
    // Discard what waits in the receive or transmit queue. Raise EVaCommError when the port is
    // open but its device cannot be reached; nothing when closed.
    void PurgeRead();
    void PurgeWrite();
    // Raise or drop a modem line now (a pseudo-terminal has none: the state is still kept).
    void SetDTR(bool on);
    void SetRTS(bool on);
    bool DTR() const;
    bool RTS() const;

    // Received bytes are announced here on the creating thread, in order; the handler usually
    // calls ReadBuf with the count. Unassigned: the bytes wait.
    void SetOnRxChar(TRxCharEvent handler);
    bool HasOnRxChar() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform::serial
