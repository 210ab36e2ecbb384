// The Bluetooth unit: its frame parser driven pass by pass with byte strings, its hand-shake and
// reconnection over a scripted transport, and the parser against the unit's simulator.
#include "tests/devices/BluetoothTeste.h"
#include "tests/devices/EletroTeste.h"

#include "platform/ui/MessageNumbers.h"
#include "tools/ecg/Pontuacao.h"
#include "tools/ecg/Wfdb.h"
#include "tools/sim/BluetoothModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>

using namespace testebluetooth;
using testedevices::EletroTest;

namespace {

// Each ten-set frame adds 90 to the number and the start value closes the cycle: 2912 * 90 =
// 262080 = 0x3FFC0, after which the next frame is 90 again.
constexpr int Inicio = TEletroBluetooth::SequenciaInicial;

// Both ends are included, so DeAte(1, 12) gives twelve numbers. The last may be at most one below
// the first, which gives an empty list; anything lower would wrap to a huge size in the
// conversion.
std::vector<int> DeAte(int primeiro, int ultimo)
{
    std::vector<int> r(std::size_t(ultimo - primeiro + 1));
    std::iota(r.begin(), r.end(), primeiro);
    return r;
}

// The first list is taken by value, so the append works on a copy. The stop-request case uses it
// to leave a gap: 1 to 10, then 21 to 30.
std::vector<int> Junta(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fixture for feeding the parser by hand. A test either asks Unidade() for the shared unit, whose
// sets go to ritmo, or builds its own unit and registers its own recorder over this one.
class BluetoothParser : public EletroTest {
protected:
    void SetUp() override
    {
        EletroTest::SetUp();
        IRitmoOnLine::Registra(&ritmo);
    }
    void TearDown() override
    {
        // The unit goes before the base class tears down; left to the fixture's destructor it
        // would outlive that step.
        unidade.reset();
        EletroTest::TearDown();
    }
    // The unit is built at the first call, so the table tests that make one per row never have a
    // second unit beside theirs.
    TEletroBluetoothTeste &Unidade()
    {
        if (!unidade)
            unidade = std::make_unique<TEletroBluetoothTeste>(relogio.relogio);
        return *unidade;
    }

    TRitmoGravador ritmo{12};
    RelogioConduzido relogio;
    // Declared last, hence destroyed first: the unit is built on the clock above and must not
    // outlive it.
    std::unique_ptr<TEletroBluetoothTeste> unidade;
};

// One row of the parser table: the script runs on a fresh unit, then the bytes written, the sets
// delivered and the status are compared. Rows that expect status 0 can leave the last field out.
struct CasoParser {
    const char *nome;
    std::function<void(TEletroBluetoothTeste &)> roteiro;
    std::string escrito;           // what the parser sent to the unit
    std::vector<int> entregues;    // the numbered sets that reached the pipeline, in order
    int erro = 0;
};

// Ten sets advance the number by 90, so each set counts 9. Every script is a list of loop passes,
// and the number of passes matters as much as the frames: a pending request or a poll goes out on
// the eleventh pass.
TEST_F(BluetoothParser, EdgeCasesOfSequenceChecksumResendAndSilence)
{
    const std::vector<CasoParser> casos = {
        {"after O, number 5 is dropped and 0x3FFC0 starts the chain at half its length",
         [](auto &u) {
             // The number 5 cannot open a chain, so its sets of 100 and up must be absent from the
             // result. The two sets sent under the start value count 2 * 9 = 18, which is why the
             // next frame is numbered 18.
             u.Passo(Quadro(5, Dez(100)));
             u.Passo(Quadro(Inicio, {1, 2}));
             u.Passo(Quadro(18, Dez(3)));
         },
         "", DeAte(1, 12)},
        {"180 bytes carry ten sets and advance the number by 90",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             u.Passo(Quadro(90, Dez(11)));
             u.Passo(Quadro(180, Dez(21)));
         },
         "", DeAte(1, 30)},
        {"frames read in odd pieces",
         [](auto &u) {
             Bytes b = Quadro(Inicio, Dez(1));
             const Bytes b2 = Quadro(90, Dez(11));
             b.insert(b.end(), b2.begin(), b2.end());
             // Seven does not divide a 190-byte frame: the piece from byte 189 holds the last byte
             // of one frame and the first six of the next. The min keeps the final piece inside
             // the buffer.
             for (std::size_t p = 0; p < b.size(); p += 7)
                 u.Passo(Bytes(b.begin() + long(p), b.begin() + long(std::min(p + 7, b.size()))));
         },
         "", DeAte(1, 20)},
        {"a frame ending in 0x55 does not hide the next header",
         [](auto &u) {
             // These words run from 0x5501 to 0x550A, so their high byte equals the byte that
             // opens a header. A parser that took it for a header start and lost its place would
             // miss the frame numbered 90.
             u.Passo(Quadro(Inicio, Dez(0x5501)));
             u.Passo(Quadro(90, Dez(0x550B)));
         },
         "", DeAte(0x5501, 0x5514)},
        {"a frame ahead sends N with the expected number ten idle passes later; others dropped till it",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             // 90 is expected here, so 180 is ahead of its turn. Its sets are not kept: they are
             // delivered only when 180 comes again after 90, which keeps 21 to 30 from appearing
             // twice or early.
             u.Passo(Quadro(180, Dez(21)));
             u.Ociosos(10);
             EXPECT_EQ(u.Transporte().Escrito(), "");
             // The eleventh pass since the frame ahead; the check just before shows that ten are
             // not enough for the request.
             u.Passo();
             u.Passo(Quadro(270, Dez(31)));
             u.Passo(Quadro(90, Dez(11)));
             u.Passo(Quadro(180, Dez(21)));
         },
         Pedido(90), DeAte(1, 30)},
        {"a resend that never comes is asked for again after a second of frames",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             u.Passo(Quadro(180, Dez(1000)));
             u.Ociosos(11);
             // Sixty frames of ten sets are 600 sets, one second of signal. They carry values from
             // 1000 up so that any frame wrongly accepted during the wait would show in the
             // delivered list.
             for (int k = 0; k < 60; ++k)
                 u.Passo(Quadro(270 + 90 * k, Dez(1000)));
             u.Ociosos(11);
             u.Passo(Quadro(90, Dez(11)));
         },
         Pedido(90) + Pedido(90), DeAte(1, 20)},
        {"a lost first frame after O is asked for after a second of frames",
         [](auto &u) {
             // The start frame never arrives, so nothing may be delivered although the numbers 90
             // to 5400 follow each other without a gap. The request must name the start value, not
             // 90.
             for (int k = 1; k <= 60; ++k)
                 u.Passo(Quadro(90 * k, Dez(1000)));
             u.Ociosos(11);
             u.Passo(Quadro(Inicio, Dez(1)));
             u.Passo(Quadro(90, Dez(11)));
         },
         Pedido(Inicio), DeAte(1, 20)},
        {"a read while the request waits is dropped",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             u.Passo(Quadro(180, Dez(21)));
             // This is the very frame that is missing, yet it comes before the request has gone
             // out and is lost with the read. Its pass still counts towards the wait: with the ten
             // idle ones it makes eleven, so the next copy is accepted.
             u.Passo(Quadro(90, Dez(11)));
             u.Ociosos(10);
             u.Passo(Quadro(90, Dez(11)));
         },
         Pedido(90), DeAte(1, 20)},
        {"with SemReenvio, frames out of sequence and bad checksums are taken without a request",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             // The second byte 0xC0 is the usual 0x80 plus bit 0x40, which turns SemReenvio on.
             // From then on the jump from 90 to 270 and the spoiled checksum of the frame 360 are
             // both let through.
             u.Passo(Evento(50, 0xC0));
             u.Passo(Quadro(270, Dez(11)));
             u.Passo(Quadro(360, Dez(21), 7));
             u.Ociosos(10);
         },
         "", DeAte(1, 30)},
        {"a bad checksum delivers nothing and asks for the frame by its own number",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             // A non-zero third argument spoils the checksum. The number itself is the expected
             // one, so the request repeats 90 and the chain has not moved on.
             u.Passo(Quadro(90, Dez(11), 1));
             u.Ociosos(11);
             u.Passo(Quadro(90, Dez(11)));
             u.Passo(Quadro(180, Dez(21)));
         },
         Pedido(90), DeAte(1, 30)},
        {"thirty R polls unanswered, then the next silent spell loses the link",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             u.Ociosos(11 * 30);
             EXPECT_EQ(u.Erro.load(), 0);
         },
         std::string(30, 'R'), DeAte(1, 10), 0},
        {"an answer restarts the poll count",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             // Twenty-nine polls, an answer, then two more make 31 in all. Without the restart the
             // last of them would be the spell that follows thirty polls, and the status would be
             // 70 instead of 0.
             u.Ociosos(11 * 29);
             u.Passo(Quadro(90, Dez(11)));
             u.Ociosos(11 * 2);
         },
         std::string(31, 'R'), DeAte(1, 20)},
        {"the unit asks to be stopped: P at once, O after a silent spell, then only 0x3FFC0 starts",
         [](auto &u) {
             u.Passo(Quadro(Inicio, Dez(1)));
             // Bit 0x20 in the second byte is the unit's wish to be stopped. After the restart the
             // chain is closed, so the frame 90, which would have been next before the stop, is
             // dropped.
             u.Passo(Evento(50, 0xA0));
             u.Ociosos(11);
             u.Passo(Quadro(90, Dez(11)));
             u.Passo(Quadro(Inicio, Dez(21)));
         },
         "PO", Junta(DeAte(1, 10), DeAte(21, 30))},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each row has its own recorder, registered before its unit exists, so no sets or chain
        // state pass from one row to the next. Only the clock is shared.
        TRitmoGravador gravador(12);
        IRitmoOnLine::Registra(&gravador);
        TEletroBluetoothTeste u(relogio.relogio);
        caso.roteiro(u);
        u.Esvazia();
        EXPECT_EQ(u.Transporte().Escrito(), caso.escrito);
        EXPECT_EQ(gravador.Numeros(), caso.entregues);
        EXPECT_EQ(u.Erro.load(), caso.erro);
        // The recorder dies at the end of this pass of the loop; leaving it registered would keep
        // a pointer to a dead object.
        IRitmoOnLine::Registra(nullptr);
    }
}

TEST_F(BluetoothParser, SilentLinkIsLostAfterThirtyPolls)
{
    auto &u = Unidade();
    u.Passo(Quadro(Inicio, Dez(1)));
    // Thirty spells of eleven passes, then ten more: one pass short of the spell that ends the
    // link. The single pass below completes it, and no 31st poll is written.
    u.Ociosos(11 * 30 + 10);
    EXPECT_EQ(u.Erro.load(), 0);
    u.Passo();
    EXPECT_EQ(u.Erro.load(), 70);
    EXPECT_EQ(u.Transporte().Escrito(), std::string(30, 'R'));
}

TEST_F(BluetoothParser, NothingHappensOnSilenceBeforeAnyByte)
{
    auto &u = Unidade();
    // 440 idle passes would be enough for forty polls. Polling and the loss of the link start only
    // after the unit has sent something.
    u.Ociosos(11 * 40);
    EXPECT_EQ(u.Transporte().Escrito(), "");
    EXPECT_EQ(u.Erro.load(), 0);
}

TEST_F(BluetoothParser, EventFramesCarryBatteryAndLinkQuality)
{
    auto &u = Unidade();
    u.Passo(Quadro(Inicio, Dez(1)));
    u.Passo(Quadro(90, Dez(11)));
    // Bit 0x10 of 0x93 marks a time left: its low bits, 3, go above 0x2C to give 0x32C = 812
    // minutes, or 13 h 32 min. The quality count is 20 because two frames of ten sets came before
    // this event.
    u.Passo(Evento(0x2C, 0x93));
    EXPECT_EQ(u.HorasBateria.load(), 13);
    EXPECT_EQ(u.MinutosBateria.load(), 32);
    EXPECT_EQ(u.ContadorQualidade.load(), 20);
    // Without bit 0x10 the first byte is a level: 0xD5 is 0x55 = 85 with the top bit set, which
    // reports the faulty battery. No sets came since the last event, so the quality count is 0.
    u.Passo(Evento(0xD5, 0x80));
    EXPECT_EQ(u.NivelBateria.load(), 85);
    EXPECT_TRUE(u.BateriaDefeituosa.load());
    EXPECT_EQ(u.ContadorQualidade.load(), 0);
}

TEST_F(BluetoothParser, ElectrodeWordSetsSaturationByChannelMode)
{
    struct Caso {
        int canais;
        std::uint16_t palavra;
        int status;
        bool saturado, solto;
    };
    // Thirteen channels keep the word as it came. Twelve drop bit 15 and put bit 14 there: 0x4000
    // becomes 0x8000. Three take it from bit 13 or 12: 0x1010 becomes 0x8010. Bit 15 and bit 1 do
    // not count as a loose electrode, bits 2 and 4 do.
    const Caso casos[] = {
        {13, 0x8002, 0x8002, false, false}, {12, 0x8002, 0x0002, false, false},
        {12, 0x4000, 0x8000, false, false}, {3, 0x4000, 0x0000, false, false},
        {3, 0x2000, 0x8000, false, false},  {3, 0x1010, 0x8010, false, true},
        {13, 0x0FF0, 0x0FF0, true, true},   {13, 0x0004, 0x0004, false, true},
    };
    // One unit serves all rows, so the flags must be worked out afresh for each event: the last
    // row expects no saturation straight after a saturated one.
    auto &u = Unidade();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.palavra);
        // The channel count is stored before the event is parsed, since it decides how the word is
        // read.
        u.NumeroCanais.store(c.canais);
        u.eventos.clear();
        u.Passo(Evento(50, 0x80, c.palavra));
        EXPECT_EQ(u.StatusEletrodos.load(), c.status);
        EXPECT_EQ(u.Saturado.load(), c.saturado);
        EXPECT_EQ(u.EletrodoSolto.load(), c.solto);
        ASSERT_EQ(u.eventos.size(), 1u);
        EXPECT_EQ(u.eventos[0], std::make_pair(platform::ui::EV_ELETRODOS, qintptr(c.status)));
    }
    // In this mode the same word that saturated above gives no saturation, and the event is still
    // posted, with status 0.
    u.ModoBase.store(true);
    u.eventos.clear();
    u.Passo(Evento(50, 0x80, 0x0FF0));
    EXPECT_FALSE(u.Saturado.load());
    EXPECT_EQ(u.eventos.at(0).second, 0);
}

TEST_F(BluetoothParser, SamplesAreScaledByTheGainTruncatedTowardZero)
{
    struct Caso {
        int ganho, palavra, valor;
    };
    // The gain has 16 fraction bits: 65536 is 1 and 98304 is 1.5. -3 * 1.5 = -4.5 must give -4,
    // where a plain right shift would give -5. 1048576 is 16, and 3000 * 16 = 48000 is held at
    // 32767.
    const Caso casos[] = {{65536, -3, -3}, {98304, -3, -4}, {98304, 3, 4}, {1048576, 3000, 32767}, {1048576, -3000, -32768}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ganho * 100000 + c.palavra);
        TRitmoGravador gravador(12);
        IRitmoOnLine::Registra(&gravador);
        TEletroBluetoothTeste u(relogio.relogio);
        u.Ganho.fill(c.ganho);
        // Three hundred equal sets outlast the mains filter's delay of 250, so the last value
        // recorded is the settled one.
        u.Passo(Quadro(Inicio, std::vector<int>(300, c.palavra)));
        const auto v = gravador.Valores();
        ASSERT_EQ(v.size(), 300u);
        EXPECT_EQ(v.back(), c.valor);
        IRitmoOnLine::Registra(nullptr);
    }
}

// --- hand-shake and reconnection over a scripted transport, in virtual time ---------------

class BluetoothMaoDupla : public EletroTest {
protected:
    // Calibration answer: nine zero levels and the nine raw amplitudes, low byte first.
    static std::string Calibracao(const std::vector<int> &brutos, int extra = 0)
    {
        std::string r;
        // Appends one 16-bit word, low byte first: 328 = 0x0148 becomes 0x48, 0x01.
        const auto palavra = [&](int w) {
            r.push_back(char(w & 0xFF));
            r.push_back(char((w >> 8) & 0xFF));
        };
        for (int k = 0; k < 9; ++k)
            palavra(0);
        for (int b : brutos)
            palavra(b);
        for (int k = 0; k < extra; ++k)
            palavra(1);
        return r;
    }
    RelogioConduzido relogio;
};

// Twenty answers of "i" are needed to pass. A charging unit gives 110 but still has its serial
// number read, while the version stays empty. Without a serial answer the number is "0" and the
// version is not read either.
TEST_F(BluetoothMaoDupla, IdentificationAnswers)
{
    struct Caso {
        const char *nome;
        std::vector<std::string> respostasI;
        std::vector<std::string> serie; // chunks of the "W" answer
        int erro;
        std::string numeroSerie, versao;
    };
    const std::vector<std::string> vinte(20, "i");
    const Caso casos[] = {
        {"twenty i pass", vinte, {"B1234567"}, 0, "B1234567", "V01.19"},
        {"n first: charging, serial number still read", {"n"}, {"B1234567"}, 110, "B1234567", ""},
        {"i then n twice: charging", {"i", "n", "n"}, {"B1234567"}, 110, "B1234567", ""},
        {"late i bytes skipped, answer split", vinte, {"iiC76", "54321x"}, 0, "C7654321", "V01.19"},
        {"no answer in 2500 ms", {}, {"B1234567"}, 60, "", ""},
        {"no serial number in 1500 ms", vinte, {}, 60, "0", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TEletroBluetoothTeste u(relogio.relogio);
        auto &t = u.Transporte();
        for (const auto &r : c.respostasI)
            t.Responde('I', {r});
        // With no script for "W" the transport stays silent, which is how a row asks for the
        // time-out.
        if (!c.serie.empty())
            t.Responde('W', c.serie);
        // The length is given because the text has a zero byte inside; a plain literal would stop
        // there. The version must end at that byte, without the "xx" behind it.
        t.Responde('V', {std::string("V01.19\0xx", 9)});
        const auto inicio = relogio.relogio.now();
        u.Identifica();
        EXPECT_EQ(u.Erro.load(), c.erro);
        EXPECT_EQ(u.GetNumeroSerie(), c.numeroSerie);
        EXPECT_EQ(u.GetVersaoFirmware(), c.versao);
        EXPECT_FALSE(u.Identificando.load());
        if (c.respostasI.empty()) {
            EXPECT_GE(relogio.relogio.now() - inicio, std::chrono::milliseconds(2500));
        }
        // Status 70 makes the destructor skip the stop command and its pause.
        u.Erro.store(70);
    }
}

TEST_F(BluetoothMaoDupla, EchoAndCalibration)
{
    struct Caso {
        const char *nome;
        char pedido;
        std::vector<std::string> resposta;
        int erro;
        int ganho; // of channel 12 after a calibration
    };
    // Eighteen words, 36 bytes: a cut at byte 17 falls inside the ninth word, and the one at byte
    // 30 between two words.
    const std::string bom = Calibracao(std::vector<int>(9, 328));
    // Raw 328 stands for unit gain, 65536. A raw 0 cannot be divided by, so the channel ends at
    // 1048576, sixteen times unit gain, with status 90. A nineteenth word also gives 90, though
    // the gains before it are already set.
    const Caso casos[] = {
        {"echo answered", 'E', {"e"}, 0, 0},
        {"echo answered wrongly", 'E', {"x"}, 60, 0},
        {"echo not answered", 'E', {}, 60, 0},
        {"raw 328 gives unit gain", 'T', {bom}, 0, 65536},
        {"a word split between reads is joined", 'T', {bom.substr(0, 17), bom.substr(17)}, 0, 65536},
        {"raw 0 gives 90", 'T', {Calibracao({328, 328, 328, 0, 328, 328, 328, 328, 328})}, 90, 1048576},
        {"a word past the eighteenth gives 90", 'T', {bom.substr(0, 30), bom.substr(30) + std::string("\x01\x00", 2)}, 90, 65536},
        {"20 s of silence gives 60", 'T', {}, 60, 1048576},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TEletroBluetoothTeste u(relogio.relogio);
        if (!c.resposta.empty())
            u.Transporte().Responde(c.pedido, c.resposta);
        const auto inicio = relogio.relogio.now();
        if (c.pedido == 'E') {
            u.VerificaEco();
        } else {
            u.Calibra();
            EXPECT_EQ(u.Ganho[12], c.ganho);
        }
        EXPECT_EQ(u.Erro.load(), c.erro);
        if (c.pedido == 'T' && c.resposta.empty()) {
            EXPECT_GE(relogio.relogio.now() - inicio, std::chrono::milliseconds(20000));
        }
        u.Erro.store(70);
    }
}

// A failed hand-shake alone gives 60, but after a lost link the status must be 70 in both
// failures. In the first row every answer is scripted, so only the reopening can be the cause.
TEST_F(BluetoothMaoDupla, ReconnectionLeaves70WhenTheReopenOrTheHandShakeFails)
{
    struct Caso {
        const char *nome;
        int reabertura;
        bool responde;
        int erro;
        bool conectado;
    };
    const Caso casos[] = {
        {"reopen fails", 100, true, 70, false},
        {"hand-shake fails", 0, false, 70, false},
        {"all answer", 0, true, 0, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TEletroBluetoothTeste u(relogio.relogio);
        auto &t = u.Transporte();
        t.resultadoReconecta = c.reabertura;
        if (c.responde) {
            t.Responde('I', {"i"}, 20);
            t.Responde('W', {"B1234567"});
            t.Responde('V', {std::string("V01.19\0", 7)});
            t.Responde('E', {"e"});
            t.Responde('T', {Calibracao(std::vector<int>(9, 328))});
        }
        u.Comando(130);
        EXPECT_EQ(u.Erro.load(), c.erro);
        EXPECT_EQ(u.Conectado.load(), c.conectado);
        if (c.conectado) {
            const std::string escrito = t.Escrito();
            // One "I" is written for each of the twenty answers; the rest is the hand-shake
            // followed by the start.
            EXPECT_EQ(escrito.substr(0, 20), std::string(20, 'I'));
            EXPECT_EQ(escrito.substr(20), "WVElTESO");
        }
        u.Erro.store(70);
    }
}

// --- the simulator by itself ----------------------------------------------------------------

sim::Bytes Envia(sim::BluetoothModel &m, const std::string &bytes, sim::Time t)
{
    m.Receive(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), t);
    std::vector<sim::Bytes> quadros;
    m.Advance(t, quadros);
    sim::Bytes r;
    for (auto &q : quadros)
        r.insert(r.end(), q.begin(), q.end());
    return r;
}

// The 18-bit number travels in three groups of six bits: high in byte 4, middle in byte 7, low in
// byte 6. For 90 they are 0, 1 and 26, and 1 * 64 + 26 = 90.
int SequenciaDe(const sim::Bytes &q) { return ((q[4] & 0x3F) << 12) | ((q[7] & 0x3F) << 6) | (q[6] & 0x3F); }

TEST(BluetoothModelo, AnswersTheHandShakeBytes)
{
    sim::BluetoothModel m;
    const auto t = sim::Time(0);
    EXPECT_EQ(Envia(m, "I", t), sim::Bytes{'i'});
    EXPECT_EQ(Envia(m, "W", t), sim::Bytes({'B', '1', '2', '3', '4', '5', '6', '7'}));
    EXPECT_EQ(Envia(m, "V", t), sim::Bytes({'V', '0', '1', '.', '1', '9', 0}));
    EXPECT_EQ(Envia(m, "E", t), sim::Bytes{'e'});
    const auto cal = Envia(m, "T", t);
    ASSERT_EQ(cal.size(), 36u);
    EXPECT_EQ(cal[0] | cal[1] << 8, 0);
    // Bytes 0 to 17 are the nine zero levels, so the first amplitude starts at byte 18.
    EXPECT_EQ(cal[18] | cal[19] << 8, 328);
    EXPECT_EQ(Envia(m, "lFdGJK", t), sim::Bytes{});
    EXPECT_EQ(m.Logged(), "lFdGJK");
    EXPECT_EQ(m.Command("charging on"), "ok");
    EXPECT_EQ(Envia(m, "I", t), sim::Bytes{'n'});
}

TEST(BluetoothModelo, StreamsNumberedFramesResendsAndStops)
{
    sim::BluetoothModel m;
    using std::chrono::milliseconds;
    EXPECT_TRUE(Envia(m, "O", milliseconds(0)).empty());
    std::vector<sim::Bytes> quadros;
    m.Advance(milliseconds(2000), quadros);
    // 120 data frames of 190 bytes, then the event frame of the 1,200th set.
    ASSERT_EQ(quadros.size(), 121u);
    EXPECT_EQ(quadros[0].size(), 190u);
    EXPECT_EQ(SequenciaDe(quadros[0]), 0x3FFC0);
    EXPECT_EQ(SequenciaDe(quadros[1]), 90);
    EXPECT_EQ(SequenciaDe(quadros[119]), 119 * 90);
    EXPECT_EQ(quadros[120], sim::Bytes({0x55, 0xAA, 85, 0x80, 0, 0}));
    // The frame index 2912 closes the cycle and gets the start value again, not 0.
    EXPECT_EQ(sim::BluetoothModel::SequenceOf(2912), 0x3FFC0);
    EXPECT_EQ(sim::BluetoothModel::SequenceOf(2913), 90);

    const auto n = TEletroBluetooth::CodificaSequencia(117 * 90);
    const auto reenvio = Envia(m, std::string{'N', char(n[0]), char(n[1]), char(n[2])}, milliseconds(2000));
    // A request brings back everything from the named frame on, here 117, 118 and 119. The parser
    // relies on this when it drops the frames after a gap.
    ASSERT_EQ(reenvio.size(), 3 * 190u);
    EXPECT_EQ(sim::Bytes(reenvio.begin(), reenvio.begin() + 190), quadros[117]);
    // A poll repeats the last data frame, not the event frame that was sent after it.
    EXPECT_EQ(Envia(m, "R", milliseconds(2000)), quadros[119]);

    Envia(m, "P", milliseconds(2000));
    quadros.clear();
    m.Advance(milliseconds(4000), quadros);
    EXPECT_TRUE(quadros.empty());
    EXPECT_TRUE(Envia(m, "R", milliseconds(4000)).empty());
    // Restarted: numbered from 0x3FFC0 again; event frames alternate with the time left
    // (812 minutes).
    Envia(m, "O", milliseconds(6000));
    // Four seconds are 2400 sets: 240 data frames and an event after each 1200, at the indexes 120
    // and 241. The first event now carries the time left because the alternation carries on over
    // the stop.
    m.Advance(milliseconds(10000), quadros);
    ASSERT_EQ(quadros.size(), 2 * 121u);
    EXPECT_EQ(SequenciaDe(quadros[0]), 0x3FFC0);
    EXPECT_EQ(quadros[120], sim::Bytes({0x55, 0xAA, 0x2C, 0x93, 0, 0}));
    EXPECT_EQ(quadros[241], sim::Bytes({0x55, 0xAA, 85, 0x80, 0, 0}));
}

// --- the unit against its simulator, in process, pass by pass in virtual time -------------

// Stands for the serial link: what the parser writes reaches the model at once; a read takes
// what the model has emitted up to now.
class TTransporteModelo : public TCommEletro {
public:
    TTransporteModelo(sim::BluetoothModel &modelo, platform::timer::Clock &relogio) : modelo(modelo), relogio(relogio) {}
    int Abre() override { return 0; }
    int Fecha() override { return 0; }
    int LimpaBuffers(bool, bool) override { return 0; }
    int Purga() override { return 0; }
    int Le(void *buffer, unsigned quantidade, unsigned *lidos, void *) override
    {
        Recebe();
        const unsigned n = std::min<unsigned>(quantidade, unsigned(fila.size()));
        std::copy_n(fila.begin(), n, static_cast<std::uint8_t *>(buffer));
        // Only what was handed over leaves the queue; a frame cut by a short read continues in the
        // next one.
        fila.erase(fila.begin(), fila.begin() + n);
        *lidos = n;
        return 0;
    }
    int Escreve(const void *buffer, unsigned quantidade, unsigned *escritos, void *) override
    {
        modelo.Receive(static_cast<const std::uint8_t *>(buffer), quantidade, relogio.now());
        escrito.append(static_cast<const char *>(buffer), quantidade);
        *escritos = quantidade;
        return 0;
    }
    int EnviaByte(char byte) override
    {
        unsigned e = 0;
        return Escreve(&byte, 1, &e, nullptr);
    }
    int Reconecta() override { return 0; }
    int BytesNaFila(unsigned *quantidade, unsigned *status) override
    {
        Recebe();
        *quantidade = unsigned(fila.size());
        *status = 0;
        return 0;
    }
    std::string escrito;

private:
    // Brings the model up to the present and joins its frames into a plain byte stream, so frame
    // borders are lost as on a serial line. Both the count and the read call it, so bytes due at
    // this instant are never missed.
    void Recebe()
    {
        std::vector<sim::Bytes> quadros;
        modelo.Advance(relogio.now(), quadros);
        for (auto &q : quadros)
            fila.insert(fila.end(), q.begin(), q.end());
    }
    sim::BluetoothModel &modelo;
    platform::timer::Clock &relogio;
    std::vector<std::uint8_t> fila;
};

class TEletroBluetoothModelo : public TEletroBluetoothTeste {
public:
    TEletroBluetoothModelo(platform::timer::VirtualClock &relogio, sim::BluetoothModel &modelo)
        : TEletroBluetoothTeste(relogio, std::make_unique<TTransporteModelo>(modelo, relogio)), relogio(relogio)
    {
    }
    // The stop command's pause would wait for a clock that only the test moves: none is sent.
    ~TEletroBluetoothModelo() override { Erro.store(70); }
    // The cast holds because the constructor always gives the base a TTransporteModelo.
    TTransporteModelo &Link() { return static_cast<TTransporteModelo &>(*Comunicacao); }
    // The loop's passes for `ms` of virtual time at the loop period: read, parse, sleep.
    void Executa(int ms, int periodo = 20)
    {
        for (int t = 0; t < ms; t += periodo) {
            unsigned n = 0, status = 0;
            Comunicacao->BytesNaFila(&n, &status);
            // What does not fit the buffer stays in the link's queue for the next pass.
            n = std::min<unsigned>(n, unsigned(BufferLeitura.size()));
            Comunicacao->Le(BufferLeitura.data(), n, &BytesLidos, nullptr);
            // Called with zero bytes too: those passes are what the parser counts as silence. At
            // 20 ms each, eleven of them make a poll every 220 ms.
            ProcessaDados();
            relogio.advance(std::chrono::milliseconds(periodo));
        }
    }
    platform::timer::VirtualClock &relogio;
};

class BluetoothSimulado : public EletroTest {
protected:
    void SetUp() override
    {
        EletroTest::SetUp();
        IRitmoOnLine::Registra(&ritmo);
    }
    // The counter of the model's CM5 channel as it reached the pipeline (past the filters'
    // delay): consecutive, so each set once and in order.
    static void EmOrdem(const std::vector<std::int16_t> &valores)
    {
        std::size_t i = 0;
        // The leading zeros are the filters' delay. If nothing but zeros came, or nothing at all,
        // the next check fails rather than passing an empty run.
        while (i < valores.size() && valores[i] == 0)
            ++i;
        ASSERT_LT(i, valores.size());
        // A repeated set gives 0 and a missing one gives 2. The mask lets the counter wrap: from
        // 32767 to 0 the difference is 0x8001, and without the top bit that is 1.
        for (std::size_t j = i + 1; j < valores.size(); ++j)
            ASSERT_EQ(std::uint16_t(valores[j] - valores[j - 1]) & 0x7FFF, 1) << "at set " << j;
    }
    TRitmoGravador ritmo{12};
    platform::timer::VirtualClock relogio;
};

TEST_F(BluetoothSimulado, SequenceCountRestartsAfter2912FramesWithoutARequest)
{
    sim::BluetoothOptions opcoes;
    opcoes.counterChannel = 8;
    sim::BluetoothModel modelo(opcoes);
    TEletroBluetoothModelo u(relogio, modelo);
    u.Link().EnviaByte('O');
    // 3000 frames at 60 a second take 50 s, and 100 ms are added: about 3006 frames, well past the
    // 2912 at which the numbers start over.
    u.Executa(3000 * 1000 / 60 + 100);
    EXPECT_GT(modelo.FramesSent(), 2912 + 50);
    EXPECT_EQ(u.Link().escrito, "O");
    EmOrdem(ritmo.Valores());
    EXPECT_EQ((long long)ritmo.Valores().size(), modelo.SetsMade());
}

TEST_F(BluetoothSimulado, LossesCorruptionAndShortSilencesDeliverEverySetOnceInOrder)
{
    sim::BluetoothOptions opcoes;
    opcoes.counterChannel = 8;
    opcoes.loss = 0.01;
    opcoes.corrupt = 0.005;
    // With a fixed seed and virtual time the same frames are lost on every run.
    opcoes.seed = 7;
    sim::BluetoothModel modelo(opcoes);
    TEletroBluetoothModelo u(relogio, modelo);
    u.Link().EnviaByte('O');
    u.Executa(20000);
    // One second of silence is about four polls, far from the thirty that end the link, and short
    // enough for the unit to go on streaming.
    modelo.Command("outofrange 1000");
    u.Executa(20000);
    EXPECT_GT(modelo.FramesLost(), 5);
    EXPECT_GT(modelo.FramesCorrupted(), 2);
    // Fewer requests than losses are normal, as one request recovers every frame from the gap on.
    EXPECT_GT(modelo.ResendRequests(), modelo.FramesLost() / 2);
    EXPECT_TRUE(modelo.Streaming());
    EXPECT_EQ(u.Erro.load(), 0);
    // Every set made up to the last frame the parser could see, once and in order.
    const auto v = ritmo.Valores();
    EmOrdem(v);
    // The allowance is thirty frames, half a second of sets that may still wait for a resend when
    // the run ends.
    EXPECT_GE((long long)v.size(), modelo.SetsMade() - 10 * 30);
}

TEST_F(BluetoothSimulado, AStopRequestIsAnsweredWithPThenOOnceSilent)
{
    sim::BluetoothOptions opcoes;
    opcoes.counterChannel = 8;
    sim::BluetoothModel modelo(opcoes);
    TEletroBluetoothModelo u(relogio, modelo);
    u.Link().EnviaByte('O');
    u.Executa(1000);
    modelo.Command("stopme");
    u.Executa(2000);
    // The first "O" is the test's own; the parser adds "P" and, after the silence, the second "O".
    // The counter must run on without a gap across the restart.
    EXPECT_EQ(u.Link().escrito, "OPO");
    EXPECT_TRUE(modelo.Streaming());
    EmOrdem(ritmo.Valores());
    EXPECT_EQ(u.Erro.load(), 0);
}

TEST_F(BluetoothSimulado, ALongSilenceStopsTheUnitAndTheLinkIsLost)
{
    sim::BluetoothModel modelo;
    TEletroBluetoothModelo u(relogio, modelo);
    u.Link().EnviaByte('O');
    u.Executa(1000);
    modelo.Command("outofrange 1500");
    // Thirty polls and the spell after them are 31 * 220 ms; the two extra seconds cover the time
    // out of range.
    u.Executa(31 * 220 + 2000);
    EXPECT_FALSE(modelo.Streaming());
    EXPECT_EQ(u.Erro.load(), 70);
}

// Records, for every set that completes, the counter channel's ring value and, when the set
// before it brought a beat, that set's number.
class TRitmoBatimentos : public IRitmoOnLine {
public:
    explicit TRitmoBatimentos(const std::atomic<long long> &batimentos) : batimentos(batimentos) {}
    // The beat total is compared with the one seen at the previous call, so a beat found while set
    // 499 was handled is noticed at set 500 and stored as 499. The first call has no set before it
    // and only takes note of the total.
    bool AdicionaAmostra(const std::int16_t *const *aneis, int indice) override
    {
        const long long total = batimentos.load();
        if (total != visto && conjuntos > 0)
            deteccoes.push_back(conjuntos - 1);
        visto = total;
        // Ring 12 is where the model's channel 8, the counter, arrives.
        contador.push_back(aneis[12][indice]);
        ++conjuntos;
        return false;
    }
    void DefineContextoBloco(const TContextoBlocoRitmo &) override {}
    bool Capturando() const override { return true; }
    int NumeroBlocos() const override { return 0; }

    const std::atomic<long long> &batimentos;
    long long visto = 0, conjuntos = 0;
    std::vector<long long> deteccoes;
    std::vector<std::int16_t> contador;
};

TEST_F(BluetoothSimulado, FiveMinutesOfRecord100OverALossyLinkKeepEverySetAndEveryBeat)
{
    const char *pasta = std::getenv("KINVEX_ECG_DIR");
    // The environment variable takes precedence over the folder set at build time; without the
    // record the test is skipped, not failed.
    const std::filesystem::path mitdb = std::filesystem::path(pasta ? pasta : KINVEX_ECG_DIR) / "mitdb";
    if (!std::filesystem::exists(mitdb / "100.hea"))
        GTEST_SKIP() << "no recorded ECG at " << mitdb;
    sim::BluetoothOptions opcoes;
    opcoes.record = (mitdb / "100.hea").string();
    opcoes.counterChannel = 8;
    opcoes.loss = 0.01;
    opcoes.corrupt = 0.005;
    opcoes.seed = 100;
    sim::BluetoothModel modelo(opcoes);
    TEletroBluetoothModelo u(relogio, modelo);
    TRitmoBatimentos gravador(u.BatimentosTotais);
    IRitmoOnLine::Registra(&gravador);

    u.Link().EnviaByte('O');
    u.Executa(100'000);
    modelo.Command("outofrange 1000");
    u.Executa(100'000);
    modelo.Command("outofrange 1000");
    u.Executa(101'000);
    // Unregistered before the checks, since a failed ASSERT leaves the test at once and the
    // recorder with it.
    IRitmoOnLine::Registra(nullptr);

    EXPECT_EQ(u.Erro.load(), 0);
    EXPECT_GT(modelo.FramesLost(), 100);
    EXPECT_GT(modelo.FramesCorrupted(), 50);
    EmOrdem(gravador.contador);
    // Every set made reached the pipeline, but for the last frames still on their way.
    EXPECT_GE(gravador.conjuntos, modelo.SetsMade() - 10 * 30);
    ASSERT_GE(gravador.conjuntos, 300 * 600);

    // Beats at the record's 360 Hz, the mains filter's delay (250 sets) removed; the reference
    // up to half a second before the last set that could show its beat.
    const double limite = double(gravador.conjuntos - 250 - 300) * 0.6;
    std::vector<long> deteccoes, referencia;
    // The record has 360 samples a second and the unit 600 sets, hence the factor 0.6: a beat at
    // set 850 is (850 - 250) * 0.6 = sample 360, one second in. Sets before 250 would give
    // negative positions.
    for (long long k : gravador.deteccoes)
        if (k >= 250 && double(k - 250) * 0.6 < limite)
            deteccoes.push_back(std::lround(double(k - 250) * 0.6));
    // The reference is cut at the same limit as the detections; otherwise annotated beats the run
    // never reached would count as missed.
    for (long a : replay::LeBatimentosAnotados((mitdb / "100.atr").string()))
        if (double(a) < limite)
            referencia.push_back(a);
    ASSERT_GT(referencia.size(), 300u);
    const auto p = replay::Pontua(deteccoes, referencia, 360);
    // With 400 reference beats, two misses still give 99.5 and a third fails.
    EXPECT_GE(p.Sensibilidade(), 99.5) << p.verdadeiros << " " << p.falsosNegativos;
    EXPECT_GE(p.PredictividadePositiva(), 99.5) << p.verdadeiros << " " << p.falsosPositivos;
}

} // namespace
