#include "platform/serial/TVaComm.h"

#include "platform/serial/Port.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace platform::serial {

struct TVaComm::Impl {
    explicit Impl(TVaComm *owner) : q(owner) {}

    // Window thread. Announces the bytes that arrived since the last announcement and decides
    // how to learn of the next: the descriptor's notifier while nothing waits unread, else a
    // short poll (the notifier would fire again and again for bytes the handler leaves waiting).
    void check();
    void stopWatching();
    LineSettings line() const { return {baud, databits, parity, stopbits, false}; }
    void applyLine();

    TVaComm *q;
    Port port;
    int portNum = 1;
    int baud = 9600;
    int databits = 8;
    serial::Parity parity = serial::Parity::None;
    int stopbits = 1;
    bool dtrControl = true;
    bool rtsControl = true;
    int readSize = 4096;
    int writeSize = 4096;
    std::atomic<int> readMs{0};
    std::atomic<int> writeMs{0};
    std::atomic<bool> active{false};
    TRxCharEvent handler;
    QSocketNotifier *notifier = nullptr;
    QTimer *poll = nullptr;
    int leftUnread = 0;                // bytes already announced and not read yet
    std::atomic<long long> readTotal{0}; // bytes ReadBuf has read
};

void TVaComm::Impl::stopWatching()
{
    // Later: this may run inside the notifier's own signal (a handler that closes the port).
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    notifier = nullptr;
    if (poll)
        poll->stop();
}

void TVaComm::Impl::check()
{
    if (!notifier)
        return;
    const int waiting = port.BytesWaiting();
    if (waiting == 0 && !port.Usable()) {
        stopWatching(); // hung up: nothing more will come
        return;
    }
    leftUnread = std::min(leftUnread, waiting);
    if (waiting > leftUnread) {
        if (handler) {
            const long long before = readTotal;
            const TRxCharEvent call = handler; // the handler may replace itself
            call(q, waiting);
            if (!notifier)
                return; // closed by the handler
            leftUnread = std::max(0, waiting - static_cast<int>(readTotal - before));
        } else {
            leftUnread = waiting; // they wait, unannounced, for a handler
        }
    }
    // Bytes that came meanwhile make the notifier fire again at once.
    notifier->setEnabled(leftUnread == 0);
    if (leftUnread == 0)
        poll->stop();
    else if (!poll->isActive())
        poll->start();
}

void TVaComm::Impl::applyLine()
{
    if (active && !port.SetLine(line()))
        throw EVaCommError("COM" + std::to_string(portNum) + ": " + port.LastErrorText().toStdString());
}

TVaComm::TVaComm(QObject *owner) : QObject(owner), d(std::make_unique<Impl>(this))
{
    d->poll = new QTimer(this);
    d->poll->setInterval(10);
    connect(d->poll, &QTimer::timeout, this, [this] { d->check(); });
}

TVaComm::~TVaComm() { Close(); }

int TVaComm::PortNum() const { return d->portNum; }
void TVaComm::SetPortNum(int value) { d->portNum = value; }
int TVaComm::Baudrate() const { return d->baud; }
void TVaComm::SetBaudrate(int value)
{
    d->baud = value;
    d->applyLine();
}
TVaParity TVaComm::Parity() const
{
    switch (d->parity) {
    case serial::Parity::Odd: return TVaParity::Odd;
    case serial::Parity::Even: return TVaParity::Even;
    default: return TVaParity::None;
    }
}
void TVaComm::SetParity(TVaParity value)
{
    d->parity = value == TVaParity::Odd    ? serial::Parity::Odd
                : value == TVaParity::Even ? serial::Parity::Even
                                           : serial::Parity::None;
    d->applyLine();
}
int TVaComm::Databits() const { return d->databits; }
void TVaComm::SetDatabits(int value)
{
    d->databits = value;
    d->applyLine();
}
int TVaComm::Stopbits() const { return d->stopbits; }
void TVaComm::SetStopbits(int value)
{
    d->stopbits = value;
    d->applyLine();
}
bool TVaComm::DtrControl() const { return d->dtrControl; }
void TVaComm::SetDtrControl(bool enabled) { d->dtrControl = enabled; }
bool TVaComm::RtsControl() const { return d->rtsControl; }
void TVaComm::SetRtsControl(bool enabled) { d->rtsControl = enabled; }

void TVaComm::SetBufferSizes(int readSize, int writeSize)
{
    d->readSize = readSize;
    d->writeSize = writeSize;
}

void TVaComm::SetTimeouts(int readMs, int writeMs)
{
    // Guarded where used: a negative time-out from a setting waits nothing.
    d->readMs = readMs < 0 ? 0 : readMs;
    d->writeMs = writeMs < 0 ? 0 : writeMs;
}

void TVaComm::SetClock(platform::timer::Clock *clock) { d->port.SetClock(clock); }

void TVaComm::Open()
{
    Close();
    const QString name = QStringLiteral("COM%1").arg(d->portNum);
    if (!d->port.Open(name, d->line(), d->dtrControl, d->rtsControl))
        throw EVaCommError(name.toStdString() + ": " + d->port.LastErrorText().toStdString());
    d->active = true;
    d->leftUnread = 0;
    d->notifier = new QSocketNotifier(d->port.Handle(), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] { d->check(); });
}

void TVaComm::Close()
{
    d->stopWatching();
    d->active = false;
    d->port.Close();
}

bool TVaComm::Active() const { return d->active; }

bool TVaComm::DeviceUsable() const { return d->active && d->port.Usable(); }

bool TVaComm::WriteBuf(const void *buffer, int count)
{
    if (!d->active || count < 0)
        return false;
    return d->port.Write(buffer, count, std::chrono::milliseconds(d->writeMs.load()));
}

bool TVaComm::WriteChar(char c) { return WriteBuf(&c, 1); }

int TVaComm::ReadBuf(void *buffer, int count)
{
    if (!d->active || count <= 0)
        return 0;
    const int n = d->port.Read(buffer, count, std::chrono::milliseconds(d->readMs.load()));
    d->readTotal += n;
    return n;
}

int TVaComm::ReadBufUsed() const { return d->active ? d->port.BytesWaiting() : 0; }

void TVaComm::PurgeRead()
{
    if (!d->active)
        return;
    if (!d->port.Usable() || !d->port.Purge(true, false))
        throw EVaCommError("COM" + std::to_string(d->portNum) + ": the device does not answer");
}

void TVaComm::PurgeWrite()
{
    if (!d->active)
        return;
    if (!d->port.Usable() || !d->port.Purge(false, true))
        throw EVaCommError("COM" + std::to_string(d->portNum) + ": the device does not answer");
}

void TVaComm::SetDTR(bool on) { d->port.SetDTR(on); }
void TVaComm::SetRTS(bool on) { d->port.SetRTS(on); }
bool TVaComm::DTR() const { return d->port.DTR(); }
bool TVaComm::RTS() const { return d->port.RTS(); }

void TVaComm::SetOnRxChar(TRxCharEvent handler)
{
    d->handler = std::move(handler);
    // Bytes that waited unannounced are announced with the next look.
    d->leftUnread = 0;
    if (d->notifier && d->handler)
        QTimer::singleShot(0, this, [this] { d->check(); });
}

bool TVaComm::HasOnRxChar() const { return static_cast<bool>(d->handler); }

} // namespace platform::serial
