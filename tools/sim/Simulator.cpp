#include "tools/sim/Simulator.h"

#include <cerrno>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sim {

Simulator::Simulator(std::unique_ptr<DeviceModel> model) : line_(std::make_shared<Line>()), model_(std::move(model)) {}

Simulator::~Simulator() = default;

void Simulator::programClosed(Line &line)
{
    ::close(line.fd);
    line.fd = -1;
}

void Simulator::unplug(Line &line)
{
    if (line.fd >= 0)
        ::close(line.fd);
    line.fd = -1;
    line.unplugged = true;
}

void Simulator::log(Time at, Direction direction, Bytes bytes)
{
    TrafficEntry entry{at, direction, std::move(bytes)};
    if (sink_)
        sink_(entry);
    if (keep_ == std::size_t{0})
        return;
    kept_.push_back(std::move(entry));
    if (keep_ && kept_.size() > *keep_)
        kept_.pop_front();
}

void Simulator::Service(Time now)
{
    std::lock_guard lock(mutex_);
    std::lock_guard lineLock(line_->mutex);
    Line &line = *line_;
    if (now < last_)
        now = last_;
    last_ = now;
    if (line.unplugged)
        return;
    // The program's bytes. The rate is read after them: a program sets its rate before it writes,
    // so a rate read before them may be older than the bytes (read first, it made a command
    // written right after the program opened the line count as noise).
    std::vector<Bytes> heard;
    while (line.fd >= 0) {
        std::uint8_t buffer[4096];
        const ssize_t r = ::read(line.fd, buffer, sizeof buffer);
        if (r > 0) {
            heard.emplace_back(buffer, buffer + r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            programClosed(line);
        break;
    }
    readBaud(line);
    const bool rateOk = line.baud == 0 || line.baud == model_->Baud();
    for (Bytes &bytes : heard) {
        if (rateOk)
            model_->Receive(bytes.data(), bytes.size(), now);
        log(now, Direction::ToDevice, std::move(bytes));
    }

    // The device's frames, through the faults.
    std::vector<Bytes> frames;
    model_->Advance(now, frames);
    const bool silent = silentUntil_ && now < *silentUntil_;
    if (silentUntil_ && !silent)
        silentUntil_.reset();
    for (Bytes &frame : frames) {
        if (!rateOk || silent || line.fd < 0)
            continue;
        if (drop_ > 0) {
            --drop_;
            continue;
        }
        if (corrupt_ && !frame.empty()) {
            frame[std::min(corrupt_->first, frame.size() - 1)] ^= corrupt_->second;
            corrupt_.reset();
        }
        pending_.push_back({now + delay_, std::move(frame)});
    }
    while (!toSend_.empty()) {
        pending_.push_front({now, std::move(toSend_.front())});
        toSend_.pop_front();
    }

    bool wrote = false;
    while (!pending_.empty() && pending_.front().due <= now) {
        Bytes bytes = std::move(pending_.front().bytes);
        pending_.pop_front();
        if (line.fd < 0 || bytes.empty())
            continue;
        std::size_t sent = 0;
        bool full = false;
        while (sent < bytes.size()) {
            ssize_t w = ::send(line.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && errno == ENOTSOCK)
                w = ::write(line.fd, bytes.data() + sent, bytes.size() - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
            } else if (!(w < 0 && errno == EINTR)) {
                full = true; // the program's queue is full: the rest is lost, as in an overrun
                break;
            }
        }
        if (full && holdWhenFull_) // unless it waits for the next step
            pending_.push_front({now, Bytes(bytes.begin() + long(sent), bytes.end())});
        if (sent > 0) {
            wrote = true;
            bytes.resize(sent);
            log(now, Direction::FromDevice, std::move(bytes));
        }
        if (full && holdWhenFull_)
            break;
    }
    if (wrote && line.fd >= 0)
        settle(line);
}

void Simulator::DropFrames(int count)
{
    std::lock_guard lock(mutex_);
    drop_ = count > 0 ? count : 0;
}

void Simulator::CorruptNextFrame(std::size_t index, std::uint8_t mask)
{
    std::lock_guard lock(mutex_);
    corrupt_ = std::make_pair(index, mask);
}

void Simulator::Delay(Time extra)
{
    std::lock_guard lock(mutex_);
    delay_ = extra > Time::zero() ? extra : Time::zero();
}

void Simulator::HoldWhenFull(bool on)
{
    std::lock_guard lock(mutex_);
    holdWhenFull_ = on;
}

void Simulator::Silence(std::optional<Time> duration)
{
    std::lock_guard lock(mutex_);
    silentUntil_ = duration ? last_ + *duration : Time::max();
}

void Simulator::Speak()
{
    std::lock_guard lock(mutex_);
    silentUntil_.reset();
}

void Simulator::Unplug()
{
    std::lock_guard lock(mutex_);
    std::lock_guard lineLock(line_->mutex);
    unplug(*line_);
    pending_.clear();
}

void Simulator::Send(const Bytes &bytes)
{
    std::lock_guard lock(mutex_);
    toSend_.push_back(bytes);
}

std::string Simulator::Command(const std::string &text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    const auto millis = [&](long long &ms) { return static_cast<bool>(in >> ms) && ms >= 0; };
    long long n = 0;
    if (word == "drop") {
        if (!(in >> n) || n < 0)
            return "error: drop N";
        DropFrames(static_cast<int>(n));
    } else if (word == "corrupt") {
        std::size_t index = 0;
        unsigned mask = 0xFF;
        if (!(in >> index))
            index = 0;
        else if (!(in >> std::hex >> mask))
            mask = 0xFF;
        if (mask == 0 || mask > 0xFF)
            return "error: corrupt [INDEX [HEXMASK]]";
        CorruptNextFrame(index, static_cast<std::uint8_t>(mask));
    } else if (word == "delay") {
        if (!millis(n))
            return "error: delay MS";
        Delay(std::chrono::milliseconds(n));
    } else if (word == "silence") {
        if (in >> n) {
            if (n < 0)
                return "error: silence [MS]";
            Silence(std::chrono::milliseconds(n));
        } else {
            Silence();
        }
    } else if (word == "speak") {
        Speak();
    } else if (word == "unplug") {
        Unplug();
    } else if (word == "send") {
        std::string rest;
        std::getline(in, rest);
        Bytes bytes;
        if (!FromHex(rest, bytes) || bytes.empty())
            return "error: send HEX";
        Send(bytes);
    } else {
        std::lock_guard lock(mutex_);
        const std::string answer = model_->Command(text);
        return answer.empty() ? "error: unknown command" : answer;
    }
    return "ok";
}

void Simulator::WithModel(const std::function<void(DeviceModel &)> &fn)
{
    std::lock_guard lock(mutex_);
    fn(*model_);
}

std::string Simulator::Name() const
{
    std::lock_guard lock(mutex_);
    return model_->Name();
}

TrafficLog Simulator::Log() const
{
    std::lock_guard lock(mutex_);
    return TrafficLog{{kept_.begin(), kept_.end()}};
}

void Simulator::ClearLog()
{
    std::lock_guard lock(mutex_);
    kept_.clear();
}

void Simulator::KeepTraffic(std::optional<std::size_t> entries)
{
    std::lock_guard lock(mutex_);
    keep_ = entries;
    if (keep_ && kept_.size() > *keep_)
        kept_.erase(kept_.begin(), kept_.end() - static_cast<std::ptrdiff_t>(*keep_));
}

bool Simulator::Unplugged() const
{
    std::lock_guard lineLock(line_->mutex);
    return line_->unplugged;
}

void Simulator::SetLogSink(std::function<void(const TrafficEntry &)> sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

} // namespace sim
