#include "tools/sim/HidSimulator.h"

#include "platform/hid/SimulatedHid.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace sim {

struct HidSimulator::State {
    std::mutex mutex;
    Identity identity;
    bool connected = false;
    std::atomic<bool> failReads{false};
    std::atomic<bool> stalled{false};
    std::atomic<bool> inRead{false}; // waiting in a read (set before the wait, cleared after it)
    std::atomic<long long> readsBegun{0};
    std::atomic<pid_t> reader{0}; // the thread that began the last read (0: none yet)
    std::atomic<long long> writesPending{0};
    long long gaveUpAt = -1; // harness thread: the reads begun when a step last stopped waiting
};

namespace {

// How long a step waits for a reader that begins no new read: inside a read with reports waiting
// (only a hang lasts that long); outside one while it runs or waits for a processor (handling a
// report) or before its first read; and asleep outside a read (a paused reader costs this once
// per pause).
constexpr std::chrono::steady_clock::duration kLimiteNaLeitura = std::chrono::seconds(30);
constexpr std::chrono::steady_clock::duration kLimiteForaDaLeitura = std::chrono::seconds(2);
constexpr std::chrono::steady_clock::duration kLimiteAdormecido = std::chrono::milliseconds(200);
// The most one turn of the wait counts, however long this thread was kept from running.
constexpr std::chrono::steady_clock::duration kPasso = std::chrono::milliseconds(5);

// Whether the thread `tid` of this process is asleep (blocked: a paused reader waits on its
// condition), as /proc says; one that is gone counts as asleep. False while it runs or waits for a
// processor.
bool Adormecida(pid_t tid)
{
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/self/task/%d/stat", static_cast<int>(tid));
    const int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char texto[256];
    const ssize_t n = ::read(fd, texto, sizeof texto - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    texto[n] = '\0';
    // "tid (name) S ...": the name may hold ") ", the state follows the last one.
    const char *fim = std::strrchr(texto, ')');
    return fim == nullptr || fim[1] != ' ' || fim[2] != 'R';
}

// The program's end: one report per message of a sequenced-packet socket pair.
class Conexao final : public platform::hid::Connection {
public:
    Conexao(int fd, std::shared_ptr<HidSimulator::State> state, std::optional<QString> manufacturer,
            std::optional<QString> product)
        : fd_(fd), state_(std::move(state)), manufacturer_(std::move(manufacturer)), product_(std::move(product))
    {
    }
    ~Conexao() override
    {
        ::close(fd_);
        std::lock_guard lock(state_->mutex);
        state_->connected = false;
    }

    int Read(std::uint8_t *buffer, std::size_t size, int timeoutMs) override
    {
        state_->reader = static_cast<pid_t>(::syscall(SYS_gettid));
        ++state_->readsBegun;
        if (state_->failReads)
            return -1;
        state_->inRead = true;
        pollfd p{fd_, POLLIN, 0};
        int r = 0;
        do
            r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        // Out of the wait before taking the report: a step that finds the queue empty and the
        // reader in a read knows the reader is in its next one, not about to return with the last.
        state_->inRead = false;
        int resultado = 0;
        if (r < 0) {
            resultado = -1;
        } else if (r > 0) {
            const ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
            if (n > 0)
                resultado = static_cast<int>(n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                resultado = -1; // the device went away
        }
        return resultado;
    }

    platform::hid::WriteResult Write(const std::uint8_t *data, std::size_t size, int timeoutMs) override
    {
        if (state_->stalled) {
            ++state_->writesPending;
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return platform::hid::WriteResult::Pending;
        }
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        return n == static_cast<ssize_t>(size) ? platform::hid::WriteResult::Done : platform::hid::WriteResult::Failed;
    }

    std::optional<QString> Manufacturer() override { return manufacturer_; }
    std::optional<QString> Product() override { return product_; }

private:
    int fd_;
    std::shared_ptr<HidSimulator::State> state_;
    std::optional<QString> manufacturer_, product_;
};

} // namespace

HidSimulator::HidSimulator(const std::string &name, Identity identity, std::unique_ptr<DeviceModel> model)
    : Simulator(std::move(model)), name_(name), state_(std::make_shared<State>())
{
    state_->identity = identity;
    const std::shared_ptr<Line> line = line_;
    const std::shared_ptr<State> state = state_;
    platform::hid::RegisterSimulatedDevice(
        name, identity.vendorId, identity.productId, [line, state]() -> std::unique_ptr<platform::hid::Connection> {
            std::lock_guard lineLock(line->mutex);
            std::lock_guard stateLock(state->mutex);
            if (line->unplugged || state->connected)
                return nullptr;
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
                return nullptr;
            if (line->fd >= 0)
                ::close(line->fd);
            line->fd = fds[1];
            state->connected = true;
            return std::make_unique<Conexao>(fds[0], state, state->identity.manufacturer, state->identity.product);
        });
}

HidSimulator::~HidSimulator()
{
    platform::hid::UnregisterSimulatedDevice(name_);
    std::lock_guard lineLock(line_->mutex);
    if (line_->fd >= 0)
        ::close(line_->fd);
    line_->fd = -1;
    line_->unplugged = true;
}

void HidSimulator::settle(Line &line)
{
    // Until the program has taken every report and is back in a read. A reader inside a read with
    // reports waiting returns with them as soon as it runs, however long a loaded machine keeps it
    // from running: it is waited for. Outside a read it is handling a report, yet to begin its
    // first read, or paused: a reader asleep there for a while is taken as paused, one that runs or
    // waits for a processor is waited for. Time counts only while this thread runs, so a spell in
    // which the machine ran neither thread does not count against the reader.
    State &s = *state_;
    long long leituras = s.readsBegun;
    if (leituras == s.gaveUpAt)
        return; // it has not read since a step last gave up on it (a paused reader)
    std::chrono::steady_clock::duration semProgresso{}, adormecido{};
    auto antes = std::chrono::steady_clock::now();
    for (;;) {
        int naFila = 0;
        if (line.fd < 0 || ::ioctl(line.fd, SIOCOUTQ, &naFila) != 0)
            return;
        const bool lendo = s.inRead;
        if (naFila == 0 && lendo)
            return;
        {
            std::lock_guard lock(s.mutex);
            if (!s.connected)
                return;
        }
        const auto agora = std::chrono::steady_clock::now();
        const auto passo = std::min<std::chrono::steady_clock::duration>(agora - antes, kPasso);
        antes = agora;
        semProgresso += passo;
        if (const long long l = s.readsBegun; l != leituras) {
            leituras = l;
            semProgresso = adormecido = {};
        } else if (lendo) {
            adormecido = {};
            if (semProgresso > kLimiteNaLeitura)
                break;
        } else {
            const pid_t leitor = s.reader;
            adormecido = leitor != 0 && Adormecida(leitor) ? adormecido + passo : decltype(adormecido){};
            if (adormecido > kLimiteAdormecido || semProgresso > kLimiteForaDaLeitura)
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    s.gaveUpAt = leituras;
}

bool HidSimulator::ProgramConnected() const
{
    std::lock_guard lock(state_->mutex);
    return state_->connected;
}

void HidSimulator::FailReads(bool on) { state_->failReads = on; }

void HidSimulator::Stall(bool on)
{
    state_->stalled = on;
    if (on)
        Silence();
    else
        Speak();
}

void HidSimulator::SetStrings(std::optional<QString> manufacturer, std::optional<QString> product)
{
    std::lock_guard lock(state_->mutex);
    state_->identity.manufacturer = std::move(manufacturer);
    state_->identity.product = std::move(product);
}

long long HidSimulator::ReadsBegun() const { return state_->readsBegun; }

long long HidSimulator::WritesPending() const { return state_->writesPending; }

std::string HidSimulator::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    if (word == "readerrors" && (arg == "on" || arg == "off")) {
        FailReads(arg == "on");
        return "ok";
    }
    if (word == "stall" && (arg == "on" || arg == "off")) {
        Stall(arg == "on");
        return "ok";
    }
    if (word == "strings" && arg == "none") {
        SetStrings(std::nullopt, std::nullopt);
        return "ok";
    }
    return Simulator::Command(line);
}

ScopedHidCatalog::ScopedHidCatalog() : previous_(platform::hid::SetCatalog(&platform::hid::SimulatedBackend())) {}

ScopedHidCatalog::~ScopedHidCatalog() { platform::hid::SetCatalog(previous_); }

} // namespace sim
