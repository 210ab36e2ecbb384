/*
 * Plays the monitor through due times. Receive gathers bytes into line_ and hands each non-empty
 * line to OnCommand, which records it and sets or clears due times. Advance builds the replies
 * whose time has passed, queues them in out_ and releases the frames that are due, so nothing is
 * sent between its calls; NextDue gives the earliest time it has work. Command changes options_ in
 * between, and MakePressureModel feeds the start options through it, so both keep the same ranges.
 */
#include "tools/sim/PressureModel.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::size_t LongestCommand = 16;

// Pads to three digits: status '0' and 80 give "00080". The min keeps the unsigned subtraction
// from wrapping for longer numbers, which come out unpadded and uncut.
std::string ValueLine(char status, int value)
{
    std::string line(1, status);
    line += '0';
    const std::string digits = std::to_string(value);
    line += std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
    return line + "\n\r";
}

// The whole text must be one number from low to high, so "12x" and an empty text fail; value is
// then left as it was.
bool ParseInt(const std::string &text, int low, int high, int &value)
{
    int v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool ParseStatus(const std::string &text, char &c)
{
    if (text.size() != 1 || static_cast<unsigned char>(text[0]) < 0x20)
        return false;
    c = text[0];
    return true;
}

} // namespace

PressureModel::PressureModel(PressureOptions options, std::uint32_t seed) : options_(options), random_(seed) {}

void PressureModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    now_ = std::max(now_, now);
    for (std::size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            const std::string command = std::move(line_);
            line_.clear();
            if (!command.empty())
                OnCommand(command, now);
        } else if (c != '\r' && line_.size() < LongestCommand) {
            // The CR after each LF is dropped, or it would start the next command. Bytes past the
            // sixteenth are dropped too, so an overlong line is still heard, cut short.
            line_.push_back(c);
        }
    }
}

// INIT also drops a measurement under way. A second STRT restarts the measuring time, and several
// DATA before the next Advance give one reply, as each kind has a single due time.
void PressureModel::OnCommand(const std::string &command, Time now)
{
    heard_.push_back(command);
    if (command == "INIT") {
        measureDue_.reset();
        initDue_ = now + options_.initDelay;
    } else if (command == "STRT") {
        measureDue_ = now + options_.measureTime;
    } else if (command == "DATA") {
        lastDue_ = now;
    } else if (command == "STOP" || command == "ENDD") {
        measureDue_.reset();
    }
    // CLRR and anything else: no answer.
}

Bytes PressureModel::Build(Reply reply)
{
    std::string text;
    switch (reply) {
    case Reply::Init:
        text = "INITR\n\r00000\n\r00000\n\r00000\n\r";
        break;
    case Reply::Measurement:
        // The values are read when the measurement ends, not at STRT, so a "values" command in
        // between still counts. They are stored for later DATA replies.
        lastValues_ = ValueLine(options_.statusSystolic, options_.systolic) +
                      ValueLine(options_.statusDiastolic, options_.diastolic) +
                      ValueLine(options_.statusHeartRate, options_.heartRate);
        text = "0000T\n\r" + lastValues_;
        break;
    case Reply::Last:
        text = "0000T\n\r" + lastValues_;
        break;
    }
    return Bytes(text.begin(), text.end());
}

// Keeps out_ in time order, which Advance and NextDue rely on when they look at the front alone.
// With a 10 ms gap and the last byte due at 500, a reply due at 505 starts at 510.
void PressureModel::Queue(Bytes bytes, Time due)
{
    // The line sends one thing after another: a reply starts after what is already queued.
    if (!out_.empty())
        due = std::max(due, out_.back().first + options_.byteGap);
    if (options_.byteGap == Time{0}) {
        out_.emplace_back(due, std::move(bytes));
        return;
    }
    for (std::uint8_t b : bytes) {
        out_.emplace_back(due, Bytes{b});
        due += options_.byteGap;
    }
}

void PressureModel::Advance(Time now, std::vector<Bytes> &frames)
{
    now_ = std::max(now_, now);
    // Replies falling due by now, oldest first.
    std::vector<std::pair<Time, Reply>> due;
    if (initDue_ && *initDue_ <= now) {
        due.emplace_back(*initDue_, Reply::Init);
        initDue_.reset();
    }
    if (measureDue_ && *measureDue_ <= now) {
        due.emplace_back(*measureDue_, Reply::Measurement);
        measureDue_.reset();
    }
    if (lastDue_ && *lastDue_ <= now) {
        due.emplace_back(*lastDue_, Reply::Last);
        lastDue_.reset();
    }
    // Order matters after a long pause: DATA due at 10 s must be built before a measurement due at
    // 40 s replaces lastValues_. On equal times the stable sort keeps the order of the checks
    // above, so DATA gets the fresh measurement.
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[time, reply] : due) {
        Bytes bytes = Build(reply); // a measurement is taken even when nobody hears it
        if (!options_.silent)
            Queue(std::move(bytes), time);
    }
    // Runs after queueing, so a reply due now leaves in this same call. Under silence due frames
    // are removed undelivered, so they do not turn up once it ends.
    while (!out_.empty() && out_.front().first <= now) {
        if (!options_.silent)
            frames.push_back(std::move(out_.front().second));
        out_.pop_front();
    }
}

std::optional<Time> PressureModel::NextDue() const
{
    std::optional<Time> next;
    for (const auto &t : {initDue_, measureDue_, lastDue_})
        if (t && (!next || *t < *next))
            next = t;
    if (!out_.empty() && (!next || out_.front().first < *next))
        next = out_.front().first;
    return next;
}

std::string PressureModel::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> args;
    for (std::string a; in >> a;)
        args.push_back(a);
    const auto bad = [&verb] { return "error: " + verb + ": bad arguments"; };

    if (verb == "values") {
        int v[3];
        if (args.size() != 3 || !ParseInt(args[0], 0, 999, v[0]) || !ParseInt(args[1], 0, 999, v[1]) ||
            !ParseInt(args[2], 0, 999, v[2]))
            return bad();
        // Set only after all three have parsed, so a bad command alters nothing.
        options_.systolic = v[0];
        options_.diastolic = v[1];
        options_.heartRate = v[2];
    } else if (verb == "status") {
        char c[3];
        if (args.size() != 3 || !ParseStatus(args[0], c[0]) || !ParseStatus(args[1], c[1]) ||
            !ParseStatus(args[2], c[2]))
            return bad();
        options_.statusSystolic = c[0];
        options_.statusDiastolic = c[1];
        options_.statusHeartRate = c[2];
    } else if (verb == "bytes" || verb == "init") {
        int ms = 0;
        if (args.size() != 1 || !ParseInt(args[0], 0, 60'000, ms))
            return bad();
        (verb == "bytes" ? options_.byteGap : options_.initDelay) = std::chrono::milliseconds(ms);
    } else if (verb == "measure") {
        int s = 0;
        if (args.size() != 1 || !ParseInt(args[0], 0, 3600, s))
            return bad();
        options_.measureTime = std::chrono::seconds(s);
    } else if (verb == "silence") {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
            return bad();
        options_.silent = args[0] == "on";
    } else if (verb == "noise") {
        int n = 0;
        if (args.size() != 1 || !ParseInt(args[0], 1, 65'536, n))
            return bad();
        Bytes noise(std::size_t(n), 0);
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto &b : noise)
            b = static_cast<std::uint8_t>(byte(random_));
        // Command is given no time, so now_ stands in; a later last frame wins, to keep out_ in
        // order.
        out_.emplace_back(out_.empty() ? now_ : std::max(now_, out_.back().first), std::move(noise));
    } else {
        return {};
    }
    return "ok";
}

std::unique_ptr<PressureModel> MakePressureModel(const ModelOptions &options)
{
    auto model = std::make_unique<PressureModel>(PressureOptions{}, static_cast<std::uint32_t>(options.seed));
    // Each option is the device command of the same name.
    const auto apply = [&model](const std::string &option, std::string command) {
        if (model->Command(command) != "ok")
            throw std::invalid_argument("--" + option + ": bad value in \"" + command + "\"");
    };
    for (const auto &[key, value] : options.values) {
        if (key == "values") {
            std::string spaced = value;
            std::replace(spaced.begin(), spaced.end(), '/', ' ');
            apply(key, "values " + spaced);
        } else if (key == "status") {
            if (value.size() != 3)
                throw std::invalid_argument("--status needs three characters, as 000");
            // A space among the three characters is lost when Command splits the words, so "0 0"
            // fails there as two arguments.
            apply(key, std::string("status ") + value[0] + ' ' + value[1] + ' ' + value[2]);
        } else if (key == "measure" || key == "init" || key == "bytes") {
            apply(key, key + " " + value);
        } else if (key != "model") {
            throw std::invalid_argument("pressure has no option --" + key);
        }
    }
    return model;
}

} // namespace sim
