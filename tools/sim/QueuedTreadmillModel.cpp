/*
 * Decodes the driver's frames, applies them to belt_ and puts delayed answers in pending_. Receive
 * drops a stale partial frame, then passes each byte to ByteD for model 8 or ByteE for model 9,
 * which gather frame_ and call FrameD or FrameE once it is complete. Replies go through Answer,
 * where the harness's faults are applied, while Bad counts and notes refused frames. Answers leave
 * through Advance, so the belt changes before its answer is out.
 */
#include "tools/sim/QueuedTreadmillModel.h"

#include "devices/ModelosEsteira.h"
#include "devices/QuadrosEsteiraDE.h"
#include "tools/sim/TreadmillCommand.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// A frame whose bytes stop for longer than this is abandoned.
constexpr auto MaxByteGap = std::chrono::milliseconds(100);
constexpr std::size_t MaxFrame = 16;

std::int64_t Ms(Time t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }

std::string Text(const std::uint8_t *b, std::size_t n) { return std::string(b, b + n); }

} // namespace

QueuedTreadmillModel::QueuedTreadmillModel(Options options) : options_(options)
{
    // Also keeps Baud's index into Modelos to 8 or 9.
    if (options_.model != 8 && options_.model != 9)
        throw std::invalid_argument("treadmill model " + std::to_string(options_.model) +
                                    " is not a queued model (8 or 9)");
    if (options_.ackDelay < Time::zero())
        throw std::invalid_argument("treadmill times must not be negative");
}

int QueuedTreadmillModel::Baud() const { return esteira::Modelos[std::size_t(options_.model)].Baud; }

void QueuedTreadmillModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Looked at only when the next byte arrives, so a cut frame is noted late and gets no
        // answer. A gap of exactly 100 ms is still accepted, and bytes of one delivery share one
        // time.
        if (!frame_.empty() && now - lastByte_ > MaxByteGap) {
            Bad("frame cut short", now);
            frame_.clear();
        }
        lastByte_ = now;
        if (options_.model == 8)
            ByteD(data[i], now);
        else
            ByteE(data[i], now);
    }
}

void QueuedTreadmillModel::Bad(const std::string &why, Time now)
{
    ++belt_.badFrames;
    notes_.push_back(why + " at " + std::to_string(Ms(now)) + " ms");
}

// A withheld answer does not undo what the frame did to the belt. noAck_ is tested first, so a
// withheld answer does not use up a wrong_ count.
void QueuedTreadmillModel::Answer(Bytes reply, Time now)
{
    if (noAck_ > 0) {
        --noAck_;
        return;
    }
    if (wrong_ > 0) {
        --wrong_;
        // The checksum byte(s) just before the end (model 9) or the last byte (model 8).
        reply[reply.size() - (options_.model == 8 ? 1 : 2)] ^= 0x01;
    }
    pending_.Add(now + options_.ackDelay, std::move(reply));
}

// --- model 8 ---

void QueuedTreadmillModel::ByteD(std::uint8_t b, Time now)
{
    if (frame_.empty() && b != esteira::InicioD)
        return; // noise between frames
    frame_.push_back(b);
    if (frame_.size() < 4)
        return;
    // Checked as soon as the length is in, or a corrupted one could keep the frame waiting for up
    // to 255 data bytes.
    if (frame_[3] > MaxFrame) {
        Bad("length " + std::to_string(frame_[3]), now);
        Answer(esteira::QuadroD(esteira::EnderecoRespostaD, esteira::NakD, {2}), now);
        frame_.clear();
        return;
    }
    // Four leading bytes, n data bytes and the xor: a speed frame with n = 2 is complete at 7
    // bytes, a stop with n = 0 at 5.
    if (frame_.size() == std::size_t(frame_[3]) + 5) {
        FrameD(now);
        frame_.clear();
    }
}

void QueuedTreadmillModel::FrameD(Time now)
{
    const auto nak = [&](std::uint8_t e, const std::string &why) {
        Bad(why, now);
        Answer(esteira::QuadroD(esteira::EnderecoRespostaD, esteira::NakD, {e}), now);
    };
    if (esteira::XorD(frame_.data(), frame_.size() - 1) != frame_.back())
        return nak(1, "bad checksum");
    const std::uint8_t cmd = frame_[2];
    const std::size_t n = frame_[3];
    const bool shape = frame_[1] == esteira::EnderecoEsteiraD &&
                       ((cmd == esteira::VelocidadeInclinacaoD && n == 2) ||
                        ((cmd == esteira::ParadaD || cmd == esteira::ResetD) && n == 0));
    if (!shape)
        return nak(2, "bad shape");
    // Comes after the checks, so only good frames use up nak_. This refusal is neither counted in
    // badFrames nor noted, and the belt stays as it was.
    if (nak_ > 0) {
        --nak_;
        Answer(esteira::QuadroD(esteira::EnderecoRespostaD, esteira::NakD, {3}), now);
        return;
    }
    std::uint8_t s = 0;
    std::uint8_t g = std::uint8_t(belt_.gradePct);
    char text[16];
    if (cmd == esteira::VelocidadeInclinacaoD) {
        s = frame_[4];
        g = frame_[5];
        // Code 1 gives 1.5 km/h and code 11 gives 2.5.
        belt_.speedKmh = s == 0 ? 0 : 1.5 + (s - 1) / 10.0;
        belt_.gradePct = g;
        std::snprintf(text, sizeof text, "70 %u %u", unsigned(s), unsigned(g));
    } else if (cmd == esteira::ParadaD) {
        // A stop keeps the grade, and the answer still reports it in g.
        belt_.speedKmh = 0;
        std::snprintf(text, sizeof text, "80");
    } else {
        ++belt_.resets;
        belt_.speedKmh = belt_.gradePct = 0;
        g = 0;
        std::snprintf(text, sizeof text, "10");
    }
    belt_.moving = belt_.speedKmh > 0;
    ++belt_.frames;
    belt_.applied.emplace_back(text);
    Answer(esteira::QuadroD(esteira::EnderecoRespostaD, esteira::AckD, {s, g}), now);
}

// --- model 9 ---

void QueuedTreadmillModel::ByteE(std::uint8_t b, Time now)
{
    if (frame_.empty()) {
        // The byte after a frame's end should be 0x00. Another one is noted but not thrown away,
        // as it may start the next frame.
        if (zeroDue_) {
            zeroDue_ = false;
            if (b == 0x00)
                return;
            notes_.push_back("no 0x00 after the frame at " + std::to_string(Ms(now)) + " ms");
        }
        if (b != esteira::InicioE)
            return; // noise between frames
    }
    frame_.push_back(b);
    if (b == esteira::FimE) {
        FrameE(now);
        frame_.clear();
        zeroDue_ = true;
    } else if (frame_.size() > MaxFrame) {
        Bad("frame too long", now);
        frame_.clear();
    }
}

void QueuedTreadmillModel::FrameE(Time now)
{
    const std::size_t n = frame_.size();
    // Seven bytes is the shortest frame: start, address, two command characters, two checksum
    // bytes and end. Testing n first also keeps n - 5 from wrapping.
    if (n < 7 || frame_[1] != esteira::EnderecoE || !esteira::RespostaValidaE(frame_.data(), n))
        return Bad("bad frame", now);
    const std::string body = Text(frame_.data() + 2, n - 5); // command and payload
    int value = -1;
    if (body.size() == 5 && (body[0] == 'V' || body[0] == 'E'))
        value = esteira::ValorDigitos(reinterpret_cast<const std::uint8_t *>(body.data()) + 1);
    std::string answer;
    if (body == "GO") {
        belt_.moving = true;
        answer = body;
    } else if (body == "ST") {
        belt_.moving = false;
        belt_.speedKmh = 0;
        answer = body;
    } else if (body.size() == 5 && body[0] == 'V' && value >= 0 && value <= 2999) {
        // V0125 gives 12.5 km/h. The speed alone does not start the belt: GO sets moving, and ST
        // clears both.
        belt_.speedKmh = value / 10.0;
        answer = body;
    } else if (body.size() == 5 && body[0] == 'E' && value >= 0 && value <= 2999) {
        // Value 123 (12.3 %) gives 251 / 10 = 25 half steps, so 12.5 % is applied and the answer
        // carries 125; 122 gives 24, so 12.0 %.
        const int halfSteps = (value * 2 + 5) / 10; // to the nearest 0.5 %
        belt_.gradePct = halfSteps / 2.0;
        const auto d = esteira::QuatroDigitos(halfSteps * 5);
        answer = "E" + Text(d.data(), d.size());
    } else {
        return Bad("unknown command " + body, now);
    }
    ++belt_.frames;
    belt_.applied.push_back(body);
    Answer(esteira::QuadroE(answer), now);
}

// --- harness ---

void QueuedTreadmillModel::Advance(Time now, std::vector<Bytes> &frames)
{
    pending_.Release(now, frames);
}

std::optional<Time> QueuedTreadmillModel::NextDue() const
{
    return pending_.NextDue();
}

std::string QueuedTreadmillModel::StateText() const
{
    char text[160];
    std::snprintf(text, sizeof text, "model %d speed %.2f grade %.1f moving %d frames %d resets %d bad %d",
                  options_.model, belt_.speedKmh, belt_.gradePct, belt_.moving ? 1 : 0, belt_.frames,
                  belt_.resets, belt_.badFrames);
    return text;
}

std::string QueuedTreadmillModel::Command(const std::string &line)
{
    // Each new count replaces the one before it rather than adding to it.
    return TreadmillCommand(line, [this] { return StateText(); }, notes_,
                            {{"noack", [this](long long n) { noAck_ = int(n); }},
                             {options_.model == 8 ? "nak" : nullptr, [this](long long n) { nak_ = int(n); }},
                             {"wrong", [this](long long n) { wrong_ = int(n); }},
                             {"ackdelay", [this](long long n) { options_.ackDelay = std::chrono::milliseconds(n); }}});
}

} // namespace sim
